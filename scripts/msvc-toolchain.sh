#!/usr/bin/env bash
# Builds what the Windows build links beside what Debian packages, into build/msvc-toolchain,
# where cmake/toolchains/clang-cl.cmake looks for it: import libraries made from the export
# tables of the system's DLLs as Wine provides them; compiler-rt's builtins and libc++ (static,
# over the platform's C++ run time vcruntime140.dll, with std::filesystem) from Debian's
# llvm-toolchain-14 source package; zlib and libpng from Debian's source packages. Run by
# "bash scripts/setup.sh windows". Each product is built once and kept: a second run returns at
# once, unless this script, the toolchain file or our C run-time headers have changed since (the
# sources stay).
set -euo pipefail
cd "$(dirname "$0")/.."

root=$PWD/build/msvc-toolchain
sources=$root/sources
work=$root/work
toolchain=$PWD/cmake/toolchains/clang-cl.cmake
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
llvm_subtrees=(libcxx libcxxabi/include runtimes cmake llvm/cmake llvm/utils/llvm-lit compiler-rt/CMakeLists.txt
    compiler-rt/cmake compiler-rt/include compiler-rt/lib/builtins)

say() { echo "setup: $*" >&2; }
fail() {
    say "$*"
    exit 1
}

# What each product was built from: a change to any of these builds them all again.
key=$(cat "$0" "$toolchain" cmake/zlib/CMakeLists.txt platform/msvc/include/* | sha256sum | cut -c1-16)

built() { [ "$(cat "$root/stamps/$1" 2>/dev/null)" = "$key" ]; }
stamp() {
    mkdir -p "$root/stamps"
    echo "$key" >"$root/stamps/$1"
}

# Runs a command quietly into a log under the work directory; shows the log when it fails.
quietly() {
    local log=$1
    shift
    "$@" >"$work/$log.log" 2>&1 || {
        cat "$work/$log.log" >&2
        fail "failed: $* (log: $work/$log.log)"
    }
}

# An import library for one DLL from its own export table. Names that one of our own libraries
# defines, or that another DLL of the list is the one to give, stay out, so that no symbol has
# two definitions to choose from.
import_library() {
    local dll=$1 filter=${2:-.}
    {
        echo "LIBRARY $dll.dll"
        echo "EXPORTS"
        llvm-readobj-14 --coff-exports "$wine_dlls/$dll.dll" | awk '/^ *Name: / { print $2 }' |
            grep -E -- "$filter" | grep -v -x -F -f "$work/not-from-$dll" || true
    } >"$work/$dll.def"
    llvm-dlltool-14 -m i386:x86-64 -d "$work/$dll.def" -l "$root/lib/$dll.lib"
}

import_libraries() {
    built imports && return 0
    say "making import libraries of the system's DLLs"
    mkdir -p "$root/lib" "$work"
    llvm-readobj-14 --coff-exports "$wine_dlls/vcruntime140.dll" | awk '/^ *Name: / { print $2 }' \
        >"$work/not-from-ucrtbase"
    : >"$work/not-from-vcruntime140"
    for dll in kernel32 user32 advapi32 shell32 version; do
        : >"$work/not-from-$dll"
        import_library "$dll"
    done
    import_library vcruntime140
    import_library ucrtbase
    # Of the C++ run time's DLL, only the exception pointers, which libc++ leaves to it.
    : >"$work/not-from-msvcp140"
    import_library msvcp140 '^\?__ExceptionPtr'
    stamp imports
}

# The subtrees of Debian's llvm-toolchain-14 that the runtimes need, with those of Debian's
# patches that touch only them.
llvm_source() {
    [ -f "$sources/llvm/debian-version" ] && return 0
    local version tarball patch files
    version=$(bash scripts/debian-source.sh llvm-toolchain-14 "$sources/llvm-download")
    say "unpacking libc++ and compiler-rt's builtins from llvm-toolchain-14 $version"
    rm -rf "$sources/llvm"
    mkdir -p "$sources/llvm"
    tarball=$(ls "$sources"/llvm-download/llvm-toolchain-14_*.orig.tar.xz)
    local top
    top=$(tar -tJf "$tarball" 2>/dev/null | head -n 1 || true)
    top=${top%%/*}
    tar -xJf "$tarball" -C "$sources/llvm" --strip-components=1 --exclude='libcxx/test' \
        --exclude='libcxx/benchmarks' --exclude='libcxx/docs' "${llvm_subtrees[@]/#/$top/}"
    tar -xJf "$sources"/llvm-download/llvm-toolchain-14_*.debian.tar.xz -C "$sources/llvm-download"
    while read -r patch; do
        patch=${patch%% *}
        [ -n "$patch" ] && [ "${patch#\#}" = "$patch" ] || continue
        files=$(sed -n 's|^+++ [^/]*/\([^[:space:]]*\).*|\1|p' \
            "$sources/llvm-download/debian/patches/$patch")
        [ -n "$files" ] || continue
        local file all=1
        for file in $files; do
            [ -e "$sources/llvm/$file" ] || all=0
        done
        [ "$all" = 1 ] || continue
        patch -d "$sources/llvm" -p1 -s -N <"$sources/llvm-download/debian/patches/$patch" ||
            fail "Debian's $patch does not apply to llvm-toolchain-14 $version"
    done <"$sources/llvm-download/debian/patches/series"
    echo "$version" >"$sources/llvm/debian-version"
    rm -rf "$sources/llvm-download"
}

configure_and_install() {
    local name=$1 source=$2
    shift 2
    rm -rf "$work/$name"
    quietly "$name-configure" cmake -G Ninja -S "$source" -B "$work/$name" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTGA_MSVC_BOOTSTRAP=ON -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$root" "$@"
    quietly "$name-build" cmake --build "$work/$name" -j"$jobs"
    quietly "$name-install" cmake --install "$work/$name"
}

builtins() {
    built builtins && return 0
    say "building compiler-rt's builtins for x86_64-pc-windows-msvc"
    configure_and_install builtins "$sources/llvm/compiler-rt/lib/builtins" \
        -DCOMPILER_RT_DEFAULT_TARGET_ONLY=ON -DLLVM_CMAKE_DIR="$sources/llvm/llvm/cmake/modules"
    cp "$root/lib/windows/clang_rt.builtins-x86_64.lib" "$root/lib/"
    stamp builtins
}

libcxx() {
    built libcxx && return 0
    say "building libc++ for x86_64-pc-windows-msvc"
    rm -rf "$root/include/c++"
    configure_and_install libcxx "$sources/llvm/runtimes" -DLLVM_ENABLE_RUNTIMES=libcxx \
        -DLIBCXX_CXX_ABI=vcruntime -DLIBCXX_ENABLE_SHARED=OFF -DLIBCXX_ENABLE_STATIC=ON \
        -DLIBCXX_ENABLE_FILESYSTEM=ON -DLIBCXX_ENABLE_EXPERIMENTAL_LIBRARY=OFF \
        -DLIBCXX_INCLUDE_TESTS=OFF -DLIBCXX_INCLUDE_BENCHMARKS=OFF -DLIBCXX_INCLUDE_DOCS=OFF \
        -DLLVM_INCLUDE_TESTS=OFF -DLLVM_INCLUDE_DOCS=OFF
    stamp libcxx
}

# One of Debian's source packages, unpacked with Debian's patches applied.
debian_source() {
    local package=$1 version
    version=$(bash scripts/debian-source.sh "$package" "$sources/$package-download")
    rm -rf "$sources/$package"
    quietly "$package-unpack" dpkg-source -x "$sources/$package-download"/*.dsc "$sources/$package"
    echo "$version" >"$sources/$package/debian-version"
    rm -rf "$sources/$package-download"
}

# Debian's zlib source leaves out the Windows files that zlib's own CMake project needs: the
# library is built from its C files by cmake/zlib.
zlib() {
    built zlib && return 0
    say "building zlib for x86_64-pc-windows-msvc"
    debian_source zlib
    rm -rf "$work/zlib"
    quietly zlib-configure cmake -G Ninja -S cmake/zlib -B "$work/zlib" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTGA_MSVC_BOOTSTRAP=ON -DCMAKE_BUILD_TYPE=Release \
        -DZLIB_SOURCE_DIR="$sources/zlib"
    quietly zlib-build cmake --build "$work/zlib" -j"$jobs"
    mkdir -p "$root/include" "$root/lib"
    cp "$sources/zlib/zlib.h" "$sources/zlib/zconf.h" "$root/include/"
    cp "$work/zlib/zlib.lib" "$root/lib/zlib.lib"
    stamp zlib
}

# libpng's configuration header as libpng ships it, for the default options: generating it runs
# the compiler as a preprocessor on paths that clang-cl could read as options.
libpng() {
    built libpng && return 0
    say "building libpng for x86_64-pc-windows-msvc"
    debian_source libpng1.6
    configure_and_install libpng "$sources/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
        -DZLIB_INCLUDE_DIR="$root/include" -DZLIB_LIBRARY="$root/lib/zlib.lib" -DAWK=AWK-NOTFOUND
    cp "$root/lib/libpng16_static.lib" "$root/lib/png.lib"
    stamp libpng
}

mkdir -p "$root" "$work" "$sources"
import_libraries
llvm_source
builtins
libcxx
zlib
libpng
