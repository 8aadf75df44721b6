#!/usr/bin/env bash
# Downloads the newest version of one of Debian's source packages that the mirror has:
# "bash scripts/debian-source.sh PACKAGE DIR" puts its .dsc and tarballs in DIR (emptied first)
# and prints the version. scripts/msvc-toolchain.sh builds the Windows build's libraries from
# them.
#
# The source comes through a deb-src entry beside the machine's deb entries for Debian, added in
# their own form (deb822 .sources or one-line .list) when there is none. Of the versions that
# apt lists, the newest that downloads is taken: a listed version is not always on the mirror.
set -euo pipefail

source_package=$1
directory=$2
our_list=/etc/apt/sources.list.d/tgahost-debian-src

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
            echo "# Debian's source packages, beside the deb entries, for scripts/debian-source.sh."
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

(
    # Runs from other checkouts on the same machine share /etc/apt and apt's lock.
    exec 9>/tmp/tgahost-setup-apt.lock
    flock 9
    if [ -z "$(listed_versions)" ]; then
        reach_sources
    fi
    [ -n "$(listed_versions)" ] ||
        fail "apt lists no $source_package source package even with a deb-src entry for Debian: see $our_list.*"
    rm -rf "$directory"
    mkdir -p "$directory"
    cd "$directory"
    # apt hands the download to its own user, who must be able to write here.
    chmod 755 "$directory"
    chown _apt "$directory" 2>/dev/null || true
    download_newest
)
