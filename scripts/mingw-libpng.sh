#!/usr/bin/env bash
# Builds libpng for the Windows program: Debian packages zlib for the MinGW cross compiler but
# not libpng, so this takes Debian's own libpng 1.6 source package, with Debian's patches
# applied, and cross-builds it as a static library into build/mingw-libpng/prefix, where the
# toolchain file looks for it. Run by "bash scripts/setup.sh windows"; once the library is there
# it does nothing.
#
# The source comes through a deb-src entry beside the machine's deb entries for Debian, added in
# their own form (deb822 .sources or one-line .list) when there is none. Of the versions that
# apt lists, the newest that downloads is taken: a listed version is not always on the mirror.
set -euo pipefail
cd "$(dirname "$0")/.."

source_package=libpng1.6
root=$PWD/build/mingw-libpng
prefix=$root/prefix
stamp=$prefix/built-from
our_list=/etc/apt/sources.list.d/tgahost-debian-src

[ -f "$stamp" ] && [ -f "$prefix/lib/libpng16.a" ] && exit 0

say() { echo "setup: $*" >&2; }
fail() {
    say "$*"
    exit 1
}

# The versions of the source package that apt knows, newest first.
listed_versions() {
    local version sorted=() i
    while read -r version; do
        i=${#sorted[@]}
        sorted+=("$version")
        while [ "$i" -gt 0 ] && dpkg --compare-versions "${sorted[i - 1]}" lt "$version"; do
            sorted[i]=${sorted[i - 1]}
            sorted[i - 1]=$version
            i=$((i - 1))
        done
    done < <(apt-cache showsrc "$source_package" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u)
    [ ${#sorted[@]} -gt 0 ] && printf '%s\n' "${sorted[@]}"
}

# A URI of Debian's own archive or its security archive, on any mirror or the snapshot service.
debian_uri='/debian(-security)?(/|$)'

# The machine's deb entries for Debian, in the deb822 form, as deb-src entries; nothing when
# there are none or when one of them already has deb-src beside it.
deb822_sources() {
    local files=(/etc/apt/sources.list.d/*.sources)
    [ -e "${files[0]}" ] || return 0
    awk -v debian="$debian_uri" '
        function flush(   i) {
            if (uris ~ debian && enabled !~ /^[ \t]*no/ && types ~ /deb-src/) present = 1
            if (uris ~ debian && enabled !~ /^[ \t]*no/ && types ~ /(^|[ \t])deb([ \t]|$)/) {
                out = out (out == "" ? "" : "\n") "Types: deb-src"
                for (i = 1; i <= n; ++i) out = out "\n" lines[i]
                out = out "\n"
            }
            n = 0; types = ""; uris = ""; enabled = ""
        }
        FNR == 1 { flush() }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        {
            field = tolower($0)
            if (field ~ /^types:/) { types = substr($0, 7); next }
            if (field ~ /^uris:/) uris = substr($0, 6)
            if (field ~ /^enabled:/) enabled = substr($0, 9)
            lines[++n] = $0
        }
        END {
            flush()
            if (!present) printf "%s", out
        }
    ' "${files[@]}"
}

# The same for one-line entries in sources.list and *.list.
one_line_sources() {
    local files=() file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && files+=("$file")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v debian="$debian_uri" '
        {
            line = $0
            sub(/^[ \t]+/, "", line)
            kind = line; sub(/[ \t].*/, "", kind)
            if (kind != "deb" && kind != "deb-src") next
            rest = substr(line, length(kind) + 1)
            uri = rest; sub(/^[ \t]*(\[[^]]*\])?[ \t]*/, "", uri); sub(/[ \t].*/, "", uri)
            if (uri !~ debian) next
            if (kind == "deb-src") present = 1
            else out = out "deb-src" rest "\n"
        }
        END { if (!present) printf "%s", out }
    ' "${files[@]}"
}

# Makes apt list Debian's source packages: adds the deb-src entries when missing, and reads
# the archive's index of sources.
reach_sources() {
    local entries list
    [ "$(id -u)" -eq 0 ] ||
        fail "apt lists no $source_package source package: as root, run 'bash scripts/setup.sh windows' (it adds a deb-src entry for Debian), or add one yourself and run apt-get update"
    list=""
    if [ -e "$our_list.sources" ] || [ -e "$our_list.list" ]; then
        : # ours, from an earlier run: its index is what is missing
    elif entries=$(deb822_sources) && [ -n "$entries" ]; then
        list=$our_list.sources
    elif entries=$(one_line_sources) && [ -n "$entries" ]; then
        list=$our_list.list
    fi
    if [ -n "$list" ]; then
        say "adding Debian's source packages to apt: $list"
        {
            echo "# Debian's source packages, beside the deb entries, for scripts/mingw-libpng.sh."
            echo "$entries"
        } >"$list"
    fi
    say "reading the index of Debian's source packages"
    apt-get update -qq
}

# Downloads the newest listed version that the mirror has into the current directory; prints it.
download_newest() {
    local version tried=()
    while read -r version; do
        rm -f ./*.dsc ./*.tar.* ./*.diff.gz
        if apt-get source --download-only -qq "$source_package=$version" >download.log 2>&1; then
            echo "$version"
            return 0
        fi
        tried+=("$version")
        say "$source_package $version is listed but does not download; trying an older one"
    done < <(listed_versions)
    if [ ${#tried[@]} -eq 0 ]; then
        fail "apt lists no version of the $source_package source package"
    fi
    cat download.log >&2
    fail "no listed version of the $source_package source package downloads (tried ${tried[*]})"
}

# Every step but the last reads the same source anew: an interrupted run leaves no stamp.
(
    # Runs from other checkouts on the same machine share /etc/apt and apt's lock.
    exec 9>/tmp/tgahost-setup-apt.lock
    flock 9
    if [ -z "$(listed_versions)" ]; then
        reach_sources
    fi
    [ -n "$(listed_versions)" ] ||
        fail "apt lists no $source_package source package even with a deb-src entry for Debian: see $our_list.*"

    rm -rf "$root"
    mkdir -p "$root/download"
    cd "$root/download"
    # apt hands the download to its own user, who must be able to write here.
    chmod 755 "$root" "$root/download"
    chown _apt "$root/download" 2>/dev/null || true
    version=$(download_newest)
    say "building $source_package $version for MinGW"
    dpkg-source -x ./*.dsc "$root/source" >"$root/unpack.log" 2>&1 ||
        { cat "$root/unpack.log" >&2; fail "dpkg-source could not unpack $source_package $version"; }
    echo "$version" >"$root/version"
)
version=$(cat "$root/version")

cmake -S "$root/source" -B "$root/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >"$root/configure.log" 2>&1 ||
    { cat "$root/configure.log" >&2; fail "libpng $version did not configure for MinGW"; }
cmake --build "$root/build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(($(nproc) < 8 ? $(nproc) : 8))}" \
    >"$root/build.log" 2>&1 ||
    { cat "$root/build.log" >&2; fail "libpng $version did not build for MinGW"; }
cmake --install "$root/build" >"$root/install.log" 2>&1 ||
    { cat "$root/install.log" >&2; fail "libpng $version did not install"; }
[ -f "$prefix/lib/libpng16.a" ] || fail "libpng $version built no $prefix/lib/libpng16.a"
echo "$source_package $version, Debian's source with its patches" >"$stamp"
say "libpng $version for MinGW is in $prefix"
