#!/usr/bin/env bash
# All tests: the normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the Windows DLL, cross-built, with the whole suite run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

# Prints ctest's summary, or everything it said when a test failed.
run_tests() {
    local log
    log=$(mktemp)
    if ! ctest --preset "$1" -j"$(nproc)" --output-on-failure >"$log" 2>&1; then
        cat "$log"
        rm -f "$log"
        return 1
    fi
    sed -n '/% tests passed/,$p' "$log"
    rm -f "$log"
}

bash scripts/setup.sh
for preset in default sanitize; do
    echo "== $preset build"
    bash scripts/build.sh "$preset"
    run_tests "$preset"
done

echo "== windows build, tests under Wine"
started=$(date +%s)
bash scripts/setup.sh windows
bash scripts/build.sh windows
# A Wine prefix of this run's own, booted once and kept by one persistent server, so that each
# test program does not pay Wine's start-up.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wineserver -p
cmake/toolchains/wine-run.sh --boot
# The windows test preset runs a failed test once more: on a loaded machine Wine now and then
# fails to start a program at all. A test that really fails, fails twice.
run_tests windows
echo "== windows part took $(($(date +%s) - started)) s"
