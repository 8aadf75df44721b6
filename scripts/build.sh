#!/usr/bin/env bash
# Configures and builds one preset quietly; prints only problems. default and sanitize build for
# Linux; windows cross-builds the DLL (build/windows/bin/targa_format.dll) and its tests, after
# "bash scripts/setup.sh windows" has installed the cross compiler.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
cmake --preset "$preset" -G Ninja >/dev/null
cmake --build --preset "$preset" -- -j"$(nproc)" | { grep -E 'warning|error' || true; }
test "${PIPESTATUS[0]}" -eq 0
