#!/usr/bin/env bash
# Builds the fuzz targets as a fuzzing service (OSS-Fuzz, ClusterFuzzLite) builds a project, from
# what the service sets in the environment: the compiler CXX with its flags CXXFLAGS (sanitizers
# and coverage; the sources are all C++, so CC and CFLAGS have nothing to build), the engine
# LIB_FUZZING_ENGINE (a flag such as -fsanitize=fuzzer, or a library) linked into each target,
# OUT for the results and WORK for the build, which stays there for the next build. Into OUT go,
# for each target NAME that fuzz/CMakeLists.txt lists:
#
#   NAME                    the program
#   NAME_seed_corpus.zip    its starting inputs: the committed ones in fuzz/TARGET/inputs and those
#                           the build makes (the samples, the property list, the layout script)
#   NAME.dict               its dictionary, where it has one
#   NAME.options            the longest input it takes
#
# A service runs it from the project's folder, as its build script ($SRC/build.sh) or in place.
# Its image needs cmake 3.25 or later, ninja, zip, libpng and zlib headers and the MinGW resource
# compiler, which turns the plug-in's resources into data (Debian's and Ubuntu's packages cmake,
# ninja-build, zip, libpng-dev, binutils-mingw-w64-x86-64).
set -euo pipefail

for variable in CXX LIB_FUZZING_ENGINE OUT WORK; do
    if [ -z "${!variable:-}" ]; then
        echo "fuzz/build.sh: $variable is not set; a fuzzing service sets CXX, CXXFLAGS," \
            "LIB_FUZZING_ENGINE, OUT and WORK" >&2
        exit 2
    fi
done
CXXFLAGS=${CXXFLAGS:-}

# In place, the project is the folder above this script's; copied elsewhere, the one it runs in.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -f "$here/GatherSeeds.cmake" ]; then
    project=$(cd "$here/.." && pwd)
else
    project=$PWD
fi
missing=()
for tool in cmake ninja zip x86_64-w64-mingw32-windres; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "fuzz/build.sh: missing ${missing[*]}" >&2
    exit 1
fi

# A build for other compilers, flags or engine starts afresh. Its path without links, as the
# loader names the libraries it finds there.
mkdir -p "$WORK" "$OUT"
build=$(cd "$WORK" && pwd -P)/targa-fuzz
settings="$CXX | $CXXFLAGS | $LIB_FUZZING_ENGINE | $project"
if [ -f "$build/settings" ] && [ "$(cat "$build/settings")" != "$settings" ]; then
    rm -rf "$build"
fi
mkdir -p "$build"
echo "$settings" >"$build/settings"
# No build type: the service's flags alone say how to compile. The targets find our shared
# libraries beside them in the build, and in OUT/lib where they run, which is all that a service
# keeps of the build ($ORIGIN is the loader's, not the shell's).
# shellcheck disable=SC2016
cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER="$CXX" \
    -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DTGA_FUZZ=ON -DTGA_FUZZ_ENGINE="$LIB_FUZZING_ENGINE" \
    -DTGA_BUILD_TESTS=OFF -DCMAKE_BUILD_RPATH_USE_ORIGIN=ON '-DCMAKE_BUILD_RPATH=$ORIGIN/lib' \
    >/dev/null
cmake --build "$build" --target fuzz_all -- -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The manifest's lines: name, longest input, starting inputs, shared corpus, dictionary. The
# shared corpus is not part of the project and stays out of the seed corpus.
while IFS=$'\t' read -r name length seeds _ dictionary; do
    program=fuzz_$name
    cp "$build/bin/$program" "$OUT/$program"
    mkdir -p "$OUT/lib"
    ldd "$build/bin/$program" | awk -v build="$build/" 'index($3, build) == 1 { print $3 }' |
        while read -r library; do cp "$library" "$OUT/lib/"; done
    rm -f "$OUT/${program}_seed_corpus.zip"
    if [ -n "$(ls -A "$seeds")" ]; then
        (cd "$seeds" && zip -q -r "$OUT/${program}_seed_corpus.zip" .)
    fi
    if [ -n "$dictionary" ]; then
        cp "$dictionary" "$OUT/$program.dict"
    fi
    printf '[libfuzzer]\nmax_len = %s\n' "$length" >"$OUT/$program.options"
    echo "fuzz/build.sh: $OUT/$program"
done <"$build/fuzz/targets.tsv"
