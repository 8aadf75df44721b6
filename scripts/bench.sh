#!/usr/bin/env bash
# Builds the plug-in and the benchmark program in release mode and runs the benchmark: reading
# and writing 8192 x 8192 files through the plug-in against stb_image, stb_image_write, Pillow
# and plain read() and write(), and the peak memory of reading files 30000 pixels wide. The
# files go first to /dev/shm (in memory), then to a disk (TMPDIR, /tmp or /var/tmp, the first
# not in memory); the program says why when either is skipped. About ten minutes; the files are
# removed afterwards. Then tgahost convert itself, PAM to TGA and TGA to PNG beside a plain
# write(), ImageMagick and Pillow, on /dev/shm and on a disk: about eight minutes more.
# Arguments go to the program (tgabench --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh bench
build/bench/bin/tgabench "$@"
