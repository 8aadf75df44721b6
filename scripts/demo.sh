#!/usr/bin/env bash
# The main job: builds the plug-in, our host and the sample TGA files; prints what the plug-in
# reports for each sample; converts each to PNG; and takes each through PNG and back to TGA
# (uncompressed, and run-length encoded where the program offers the choice), showing that
# the pixels come back unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default

tgahost=build/default/bin/tgahost
samples=build/default/tga-samples
out=build/default/demo
rm -rf "$out"
mkdir -p "$out/png" "$out/back"

echo "== tgahost estimate 640 480"
"$tgahost" estimate 640 480

echo
echo "== tgahost info $samples/*.tga"
# The samples' names are our own: none begins with a dash. Listed bare, they keep the table narrow.
# shellcheck disable=SC2035
(cd "$samples" && "../bin/tgahost" info *.tga)

echo
echo "== tgahost convert SAMPLE.tga $out/png/SAMPLE.png"
for tga in "$samples"/*.tga; do
    name=$(basename "$tga" .tga)
    "$tgahost" convert --no-progress "$tga" "$out/png/$name.png"
done
pngs=("$out"/png/*.png)
echo "${#pngs[@]} PNG files in $out/png:"
ls -C "$out/png"

# The pixels are compared as the plug-in reads them back: as PAM where the original has alpha,
# else as PPM, which leaves out the opaque alpha that a save adds to a picture without any.
kind_of() {
    "$tgahost" convert --no-progress "$1" "$2.pam"
    if head -c 100 "$2.pam" | grep -aq RGB_ALPHA; then echo pam; else echo ppm; fi
}

rle_flag=""
if "$tgahost" convert --help | grep -q -- '--rle'; then rle_flag="--rle"; fi

echo
echo "== TGA -> PNG -> TGA, and the pixels read back compared with the original's"
printf '%-28s %-6s %s\n' SAMPLE SAVED PIXELS
failures=0
for tga in "$samples"/*.tga; do
    name=$(basename "$tga" .tga)
    stem="$out/back/$name"
    kind=$(kind_of "$tga" "$stem.original")
    "$tgahost" convert --no-progress "$tga" "$stem.original.$kind"
    for mode in raw ${rle_flag:+rle}; do
        flags=(--no-progress)
        [ "$mode" = raw ] || flags+=("$rle_flag")
        "$tgahost" convert "${flags[@]}" "$out/png/$name.png" "$stem.$mode.tga"
        "$tgahost" convert --no-progress "$stem.$mode.tga" "$stem.$mode.$kind"
        if cmp -s "$stem.original.$kind" "$stem.$mode.$kind"; then
            verdict="unchanged"
        else
            verdict="CHANGED"
            failures=$((failures + 1))
        fi
        printf '%-28s %-6s %s\n' "$name.tga" "$mode" "$verdict"
    done
done
[ -n "$rle_flag" ] || echo "(run-length encoded saves are left out: this convert has no --rle option)"

echo
echo "== TGA -> TGA through the plug-in: the depth read is the depth saved"
for name in rgb16 rgb24-rle rgb32; do
    "$tgahost" convert --no-progress "$samples/$name.tga" "$out/back/$name.direct.tga"
done
(cd "$out/back" && "../../bin/tgahost" info rgb16.direct.tga rgb24-rle.direct.tga rgb32.direct.tga)

if [ "$failures" -ne 0 ]; then
    echo "demo: $failures round trips changed the pixels" >&2
    exit 1
fi
echo
echo "demo: every round trip gave back the pixels it started from"
