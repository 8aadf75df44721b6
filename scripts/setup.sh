#!/usr/bin/env bash
# Makes sure the Debian packages that the build and the tests need are installed: installs the
# missing ones when run as root, otherwise names them and stops.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev binutils imagemagick python3-pil netpbm libstb-dev)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
