#!/usr/bin/env bash
# Configures and builds one preset quietly; prints only problems. default and sanitize build for
# Linux; windows cross-builds the DLL (build/windows/bin/targa_format.dll) and its tests, after
# "bash scripts/setup.sh windows" has installed its toolchain. A second argument builds
# that target alone, e.g. "bash scripts/build.sh windows targa_format" for the DLL only. It runs
# CMAKE_BUILD_PARALLEL_LEVEL jobs when that is set, otherwise one a core.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
# A windows build configured for the MinGW cross compiler that came before is made anew.
if [ "$preset" = windows ] && [ -f build/windows/CMakeCache.txt ] &&
    ! grep -q '^CMAKE_TOOLCHAIN_FILE:[A-Z]*=.*/clang-cl\.cmake$' build/windows/CMakeCache.txt; then
    rm -rf build/windows
fi
cmake --preset "$preset" -G Ninja >/dev/null
cmake --build --preset "$preset" ${2:+--target "$2"} -- -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" |
    { grep -E 'warning|error' || true; }
test "${PIPESTATUS[0]}" -eq 0
