#!/usr/bin/env bash
# Makes sure the Debian packages that the build and the tests need are installed: installs the
# missing ones when run as root, otherwise names them and stops.
set -euo pipefail

# clang and its run-time libraries (libclang_rt.fuzzer among them) build the fuzz targets.
packages=(cmake ninja-build g++ libgtest-dev binutils imagemagick python3-pil netpbm libstb-dev binutils-mingw-w64-x86-64 libpng-dev clang libclang-rt-14-dev zip unzip)
# "setup.sh windows": clang-cl, lld-link and LLVM's tools for the Windows DLL and program in the
# platform's C++ ABI, Wine's Windows and C run-time headers, GoogleTest's sources to build for
# it, Wine to run its tests; then what Debian does not package for that target, built from
# Debian's source packages by scripts/msvc-toolchain.sh (which needs dpkg-source, CMake and Ninja,
# and Python for libc++'s build): libc++ and compiler-rt's builtins, zlib, libpng, and import
# libraries of the system's DLLs.
windows_packages=(clang-14 lld-14 llvm-14 libwine-dev googletest wine wine64 dpkg-dev xz-utils
    cmake ninja-build python3)
if [ "${1:-}" = windows ]; then
    packages=("${windows_packages[@]}")
fi

finish() {
    if [ "${1:-}" = windows ]; then
        exec bash "$(dirname "$0")/msvc-toolchain.sh"
    fi
    exit 0
}

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && finish "$@"

if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
    echo "setup: please install these Debian packages first: ${missing[*]}" >&2
    echo "       sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
finish "$@"
