#!/usr/bin/env bash
# All tests: the normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer
# (both replay the fuzz targets' regression files), then each fuzz target for 20 seconds, then
# the Windows DLL, cross-built, with the whole suite run under Wine and tgahost.exe checked
# against the Linux tgahost.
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

# One conversion by the program of one side: linux or windows.
convert_on() {
    if [ "$1" = linux ]; then
        build/default/bin/tgahost convert --no-progress "$2" "$3"
    else
        cmake/toolchains/wine-run.sh build/windows/bin/tgahost.exe convert --no-progress "$2" "$3"
    fi
}

# tgahost.exe under Wine must give the same bytes as the Linux tgahost: each sample of the Linux
# build read to PAM and saved to TGA, and each side's PAM saved back to TGA.
compare_programs() {
    local work sample name kind side matched=0 differ=()
    work=$(mktemp -d)
    mkdir "$work/linux" "$work/windows"
    for sample in build/default/tga-samples/*.tga; do
        name=$(basename "$sample" .tga)
        for side in linux windows; do
            convert_on "$side" "$sample" "$work/$side/$name.pam" || true
            convert_on "$side" "$sample" "$work/$side/$name.tga" || true
            convert_on "$side" "$work/$side/$name.pam" "$work/$side/$name.from-pam.tga" || true
        done
        for kind in pam tga from-pam.tga; do
            if cmp -s "$work/linux/$name.$kind" "$work/windows/$name.$kind" &&
                [ -s "$work/linux/$name.$kind" ]; then
                matched=$((matched + 1))
            else
                differ+=("$name.$kind")
            fi
        done
    done
    rm -rf "$work"
    echo "tgahost.exe under Wine and tgahost on Linux: $matched conversions gave the same bytes"
    if [ ${#differ[@]} -gt 0 ]; then
        echo "different or missing: ${differ[*]}"
        return 1
    fi
}

bash scripts/setup.sh
for preset in default sanitize; do
    echo "== $preset build"
    bash scripts/build.sh "$preset"
    run_tests "$preset"
done

echo "== fuzz targets, 20 s each"
bash scripts/fuzz.sh all 20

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
compare_programs
echo "== windows part took $(($(date +%s) - started)) s"
