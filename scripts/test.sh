#!/usr/bin/env bash
# All tests: the normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer
# (both replay the fuzz targets' regression files), then each fuzz target for 20 seconds and
# their build as a fuzzing service makes it, then the Windows DLL, cross-built, with the whole
# suite run under Wine and tgahost.exe checked against the Linux tgahost.
set -euo pipefail
cd "$(dirname "$0")/.."

# ctest runs CMAKE_BUILD_PARALLEL_LEVEL tests at once when that is set, otherwise one a core, as
# the builds of scripts/build.sh and scripts/fuzz.sh do.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Prints ctest's summary, or everything it said when a test failed.
run_tests() {
    local log
    log=$(mktemp)
    if ! ctest --preset "$1" -j"$jobs" --output-on-failure >"$log" 2>&1; then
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
        build/default/bin/tgahost convert -q "$2" "$3"
    else
        cmake/toolchains/wine-run.sh build/windows/bin/tgahost.exe convert -q "$2" "$3"
    fi
}

# PNG files of the kinds that the programs' own PNG writer does not make, written by ImageMagick
# from the samples into $1: palette, grey in 2 bits, grey with alpha, 16 bits a sample, interlaced.
make_other_pngs() {
    local samples=build/default/tga-samples
    convert "$samples/rgb32.tga" PNG8:"$1/palette.png"
    convert "$samples/grey.tga" -define png:color-type=0 -define png:bit-depth=2 "$1/grey2.png"
    convert "$samples/rgb32.tga" -colorspace Gray -define png:color-type=4 "$1/grey-alpha.png"
    convert "$samples/rgb24.tga" -depth 16 PNG48:"$1/rgb48.png"
    convert "$samples/rgb32.tga" -interlace PNG "$1/interlaced.png"
}

# tgahost.exe under Wine must give the same bytes as the Linux tgahost: each sample of the Linux
# build read to PAM, PNG and TGA, each side's PAM and PNG saved back to TGA, and PNG files of
# other kinds saved to TGA.
compare_programs() {
    local work sample name kind kinds side matched=0 differ=()
    work=$(mktemp -d)
    mkdir "$work/linux" "$work/windows" "$work/png"
    make_other_pngs "$work/png"
    for sample in build/default/tga-samples/*.tga "$work"/png/*.png; do
        name=$(basename "$sample")
        name=${name%.*}
        if [ "${sample##*.}" = png ]; then
            kinds=(tga)
        else
            kinds=(pam png tga from-pam.tga from-png.tga)
        fi
        for side in linux windows; do
            for kind in "${kinds[@]}"; do
                if [ "${kind#from-}" != "$kind" ]; then
                    kind=${kind#from-}
                    convert_on "$side" "$work/$side/$name.${kind%.tga}" \
                        "$work/$side/$name.from-$kind" || true
                else
                    convert_on "$side" "$sample" "$work/$side/$name.$kind" || true
                fi
            done
        done
        for kind in "${kinds[@]}"; do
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

# The shared corpus of real TGA files, where there is one, to PNG: the same bytes from both sides,
# or both refusing the file with the same exit code and writing nothing.
compare_corpus() {
    local corpus work file side number=0 matched=0 written=0 differ=() code
    corpus=$(sed -n 's/^TGA_CORPUS_DIR:PATH=//p' build/default/CMakeCache.txt)
    if [ ! -d "$corpus" ]; then
        echo "no corpus at '$corpus': the corpus comparison is skipped"
        return 0
    fi
    work=$(mktemp -d)
    while IFS= read -r -d '' file; do
        number=$((number + 1))
        for side in linux windows; do
            code=0
            convert_on "$side" "$file" "$work/$side.png" 2>/dev/null || code=$?
            echo "$code" >"$work/$side.code"
        done
        if cmp -s "$work/linux.code" "$work/windows.code" &&
            { cmp -s "$work/linux.png" "$work/windows.png" ||
                { [ ! -e "$work/linux.png" ] && [ ! -e "$work/windows.png" ]; }; }; then
            matched=$((matched + 1))
            [ -e "$work/linux.png" ] && written=$((written + 1))
        else
            differ+=("${file#"$corpus"/}")
        fi
        rm -f "$work"/*.png
    done < <(find "$corpus" -type f -iname '*.tga' -print0 | sort -z)
    rm -rf "$work"
    echo "the corpus to PNG: $matched of $number files the same from both sides" \
        "($written written, the others refused by both)"
    if [ ${#differ[@]} -gt 0 ]; then
        echo "different: ${differ[*]}"
        return 1
    fi
}

# tgahost.exe's progress bar on a console under Wine (util-linux's script gives it a terminal):
# Wine's console shows an escape of the program's as text, so the bar's line must be drawn and
# cleared without any. The console's own escapes are taken out first; an escape left over is
# one that the program wrote.
check_console_progress() {
    local work
    work=$(mktemp -d)
    { printf '\0\0\2\0\0\0\0\0\0\0\0\0\x2c\x01\x2c\x01\x18\0' && head -c 270000 /dev/zero; } >"$work/in.tga"
    script -qfec "cmake/toolchains/wine-run.sh build/windows/bin/tgahost.exe convert $work/in.tga $work/out.png" \
        "$work/screen" >/dev/null
    if ! /usr/bin/python3 - "$work/screen" <<'PY'; then
import re, sys
screen = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", open(sys.argv[1], "rb").read())
sys.exit(0 if b"] 100%" in screen and b"\x1b" not in screen else 1)
PY
        echo "tgahost.exe's progress bar under Wine: no bar, or an escape shown as text:"
        cat -v "$work/screen"
        rm -rf "$work"
        return 1
    fi
    rm -rf "$work"
    echo "tgahost.exe's progress bar under Wine: drawn and cleared without escapes"
}

# fuzz/build.sh as an OSS-Fuzz or ClusterFuzzLite runner calls it for an AddressSanitizer build
# with libFuzzer: the script copied to $SRC/build.sh and run in the project's folder, with the
# runner's variables. OUT must then hold each target that fuzz/CMakeLists.txt lists, its
# seed corpus, its options and its dictionary where it has one; and the reader's target, run
# from OUT with the build moved away, must take its unzipped seeds and fuzz on. The build stays
# in build/fuzz-service/work for the next run.
check_fuzz_service_build() {
    local service=$PWD/build/fuzz-service out log name listed=0 missing=() seeds
    out=$(mktemp -d)
    log=$service/build.log
    mkdir -p "$service/src" "$service/work"
    cp fuzz/build.sh "$service/src/build.sh"
    local flags="-O1 -fno-omit-frame-pointer -gline-tables-only -fsanitize=address"
    flags+=" -fsanitize-address-use-after-scope -fsanitize=fuzzer-no-link"
    if ! (env CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" \
        LIB_FUZZING_ENGINE=-fsanitize=fuzzer FUZZING_ENGINE=libfuzzer SANITIZER=address \
        ARCHITECTURE=x86_64 SRC="$service/src" WORK="$service/work" OUT="$out" \
        bash -eu "$service/src/build.sh") >"$log" 2>&1; then
        cat "$log"
        echo "fuzz/build.sh failed (log: $log)"
        rm -rf "$out"
        return 1
    fi
    while IFS=$'\t' read -r name _; do
        listed=$((listed + 1))
        for file in "fuzz_$name" "fuzz_${name}_seed_corpus.zip" "fuzz_$name.options"; do
            [ -s "$out/$file" ] || missing+=("$file")
        done
        if [ -f "fuzz/$name/$name.dict" ]; then
            cmp -s "fuzz/$name/$name.dict" "$out/fuzz_$name.dict" || missing+=("fuzz_$name.dict")
        fi
    done <"$service/work/targa-fuzz/fuzz/targets.tsv"
    if [ "$listed" -eq 0 ] || [ ${#missing[@]} -gt 0 ]; then
        echo "fuzz/build.sh: $listed targets listed; missing or wrong in OUT: ${missing[*]}"
        rm -rf "$out"
        return 1
    fi
    seeds=$(mktemp -d)
    unzip -q "$out/fuzz_read_seed_corpus.zip" -d "$seeds"
    local count runs=3000 status=0
    count=$(find "$seeds" -type f | wc -l)
    mv "$service/work/targa-fuzz" "$service/work/targa-fuzz.away"
    "$out/fuzz_read" -runs=$runs -dict="$out/fuzz_read.dict" \
        -max_len="$(sed -n 's/^max_len = //p' "$out/fuzz_read.options")" "$seeds" \
        >"$service/run.log" 2>&1 || status=$?
    mv "$service/work/targa-fuzz.away" "$service/work/targa-fuzz"
    rm -rf "$out" "$seeds"
    if [ "$status" -ne 0 ] || ! grep -q "seed corpus: files: $count " "$service/run.log" ||
        ! grep -q "^Done $runs runs" "$service/run.log"; then
        cat "$service/run.log"
        echo "fuzz_read from OUT did not take its $count seeds and run $runs inputs"
        return 1
    fi
    echo "fuzz/build.sh: $listed targets in OUT; fuzz_read from OUT ran its $count seeds and" \
        "$runs inputs in all"
}

# tgahost.exe under Wine with a wildcard, which the shells of Windows leave to the program, and a
# name outside the ANSI code page: "convert --to png -o out *.tga" given the "*.tga" itself must
# write every PNG under its own name (a .TGA too, as Windows matches without regard to case) with
# the same bytes as the Linux program; that PNG must come back to TGA as on Linux; "info *.tga"
# must list the files sorted by name, the name in UTF-8 through a pipe; and on Wine's console,
# whose cells hold no character beyond 16 bits, the name's Japanese and accent must show. The
# program in a directory of that name must load the plug-in beside it.
check_wide_names() {
    local work name=$'\u65e5\u672c\u8a9e-\u00e9-\U0001f642' wine exe listed said png problems=()
    wine="$PWD/cmake/toolchains/wine-run.sh"
    exe="$PWD/build/windows/bin/tgahost.exe"
    work=$(mktemp -d)
    mkdir "$work/in" "$work/linux" "$work/back"
    cp build/default/tga-samples/grey.tga "$work/in/grey.tga"
    cp build/default/tga-samples/rgb24-right-left.tga "$work/in/$name.tga"
    cp build/default/tga-samples/rgb32.tga "$work/in/Zeta.TGA"
    echo "not a picture" >"$work/in/notes.txt"
    build/default/bin/tgahost convert -q --to png -o "$work/linux" \
        "$work/in/grey.tga" "$work/in/$name.tga" "$work/in/Zeta.TGA"
    (cd "$work/in" && "$wine" "$exe" convert -q --to png -o out '*.tga') ||
        problems+=("convert --to png -o out '*.tga' failed")
    listed=$(cd "$work/in/out" 2>/dev/null && printf '%s\n' * | sort | tr '\n' ' ') || true
    [ "$listed" = "$(printf '%s\n' grey.png "$name.png" Zeta.png | sort | tr '\n' ' ')" ] ||
        problems+=("out/ holds: $listed")
    for png in grey.png "$name.png" Zeta.png; do
        cmp -s "$work/linux/$png" "$work/in/out/$png" || problems+=("$png differs from Linux's")
    done
    build/default/bin/tgahost convert -q "$work/linux/$name.png" "$work/back/linux.tga"
    (cd "$work/in" && "$wine" "$exe" convert -q "out/$name.png" "../back/$name.tga") ||
        problems+=("out/$name.png back to TGA failed")
    cmp -s "$work/back/linux.tga" "$work/back/$name.tga" ||
        problems+=("$name.png back to TGA differs from Linux's")
    listed=$(cd "$work/in" && "$wine" "$exe" info '*.tga' | awk 'NR > 1 { printf "%s ", $1 }') ||
        true
    [ "$listed" = "grey.tga Zeta.TGA $name.tga " ] || problems+=("info '*.tga' listed: $listed")
    (cd "$work/in" && script -qfec "'$wine' '$exe' info '$name.tga'" "$work/screen" >/dev/null) ||
        true
    # The program in a directory of that name finds the plug-in beside it.
    mkdir "$work/$name"
    cp build/windows/bin/tgahost.exe build/windows/bin/*.dll "$work/$name/"
    said=$("$wine" "$work/$name/tgahost.exe" --version 2>&1) ||
        problems+=("tgahost.exe in $name/ does not load the plug-in: $said")
    # The typescript's own first and last lines name the command, and so the file; the console's
    # escapes come between the characters that it draws.
    if ! /usr/bin/python3 - "$work/screen" <<'PY'; then
import re, sys
lines = open(sys.argv[1], "rb").read().split(b"\n")
screen = b"\n".join(line for line in lines if not line.startswith(b"Script "))
screen = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", screen)
if "\u65e5\u672c\u8a9e-\u00e9-".encode() not in screen:
    sys.stderr.buffer.write(screen[-400:] + b"\n")
    sys.exit(1)
PY
        problems+=("info on the console did not show the name (its last bytes above)")
    fi
    rm -rf "$work"
    if [ ${#problems[@]} -gt 0 ]; then
        printf 'tgahost.exe with a wildcard and a non-ANSI name: %s\n' "${problems[@]}"
        return 1
    fi
    echo "tgahost.exe with a wildcard and a non-ANSI name: 3 files to PNG as on Linux, back to" \
        "TGA, listed in order, the name shown in a pipe and on the console, the plug-in loaded" \
        "from a directory of that name"
}

# A user's own files whose names begin as the program's working files do, made in $1: old,
# read-only, a link, a folder.
make_their_files() {
    mkdir -p "$1/.tgahost-folder"
    echo '{"theme": "dark"}' >"$1/.tgahost-settings.json"
    echo old >"$1/.tgahost-old"
    echo ro >"$1/.tgahost-readonly"
    touch -d '3 days ago' "$1/.tgahost-old" "$1/.tgahost-readonly"
    chmod 444 "$1/.tgahost-readonly"
    echo in >"$1/.tgahost-folder/inside"
    ln -s .tgahost-old "$1/.tgahost-link"
}

# Those files in $1 with what each holds and its mode, time and link: one line each.
their_files() {
    (cd "$1" && find . -path './.tgahost-*' -printf '%p %m %TY-%Tm-%Td %l ' -exec sh -c \
        '[ -f "$1" ] && [ ! -L "$1" ] && cksum <"$1" || echo' _ {} \; | sort)
}

# Waits until the program holds a working file in $1 (a name of the prefix that is not the
# user's), for at most 60 s.
wait_for_working_file() {
    local tries names
    for tries in $(seq 1200); do
        names=$(ls -A "$1" 2>/dev/null || true)
        grep '^\.tgahost-' <<<"$names" |
            grep -qvxE '\.tgahost-(folder|settings\.json|old|readonly|link)' && return 0
        sleep 0.05
    done
    return 1
}

# tgahost.exe under Wine beside a user's files of the working files' prefix: a conversion, a
# batch stopped by three Ctrl-Cs (SIGINT, which Wine gives the program as Ctrl-C) and a batch
# killed by SIGKILL leave each of them as it was, and nothing else but finished outputs. The
# stopped batch ends as one Ctrl-C ends it: exit code 130 and the one line of what it kept.
check_working_files() {
    local work wine exe before problems=() pid code said left
    local summary='^tgahost convert: cancelled: [0-9]+ files? finished and kept, the unfinished one removed(, [0-9]+ not begun)?$'
    wine="$PWD/cmake/toolchains/wine-run.sh"
    exe="$PWD/build/windows/bin/tgahost.exe"
    work=$(mktemp -d)
    /usr/bin/python3 - "$work/noise.ppm" <<'PY'
import random, sys
side = 2000
noise = random.Random(7).randbytes(side * side * 3)
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (side, side) + noise)
PY
    build/default/bin/tgahost convert -q "$work/noise.ppm" "$work/in1.tga"
    for i in 2 3 4 5 6 7 8; do cp "$work/in1.tga" "$work/in$i.tga"; done
    for run in conversion stopped killed; do
        rm -rf "$work/out"
        mkdir "$work/out"
        make_their_files "$work/out"
        before=$(their_files "$work/out")
        code=0
        case $run in
        conversion)
            "$wine" "$exe" convert -q "$work/in1.tga" "$work/out/one.png" || code=$?
            [ "$code" = 0 ] || problems+=("the conversion failed: $code")
            ;;
        *)
            "$wine" "$exe" convert -j 1 --to png -o "$work/out" "$work"/in*.tga \
                2>"$work/said" &
            pid=$!
            wait_for_working_file "$work/out" || problems+=("$run: no working file was seen")
            if [ $run = stopped ]; then
                kill -INT $pid
                kill -INT $pid
                kill -INT $pid
            else
                kill -KILL $pid
            fi
            { wait $pid || code=$?; } 2>/dev/null
            said=$(tr -d '\r' <"$work/said")
            if [ $run = stopped ] && { [ "$code" != 130 ] || ! [[ $said =~ $summary ]]; }; then
                problems+=("three Ctrl-Cs: exit code $code, said: $said")
            fi
            ;;
        esac
        # Wine's server closes a killed program's files a moment after it ends.
        sleep 0.5
        [ "$(their_files "$work/out")" = "$before" ] ||
            problems+=("$run: the user's files changed: $(their_files "$work/out")")
        left=$(ls -A "$work/out" | grep -v '^\.tgahost-\(folder\|settings\.json\|old\|readonly\|link\)$' |
            grep -v '^in[0-9]\.png$\|^one\.png$' || true)
        [ -z "$left" ] || problems+=("$run left: $left")
    done
    chmod -R u+w "$work"
    rm -rf "$work"
    if [ ${#problems[@]} -gt 0 ]; then
        printf "tgahost.exe beside a user's .tgahost- files: %s\n" "${problems[@]}"
        return 1
    fi
    echo "tgahost.exe beside a user's .tgahost- files (old, read-only, a link, a folder): all" \
        "kept through a conversion, a batch stopped by three Ctrl-Cs and a killed one, and" \
        "nothing left but finished outputs"
}

bash scripts/setup.sh
for preset in default sanitize; do
    echo "== $preset build"
    bash scripts/build.sh "$preset"
    run_tests "$preset"
done

echo "== fuzz targets, 20 s each"
bash scripts/fuzz.sh all 20

echo "== fuzz targets as a fuzzing service builds them"
check_fuzz_service_build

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
compare_corpus
check_console_progress
check_wide_names
check_working_files
echo "== windows part took $(($(date +%s) - started)) s"
