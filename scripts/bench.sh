#!/usr/bin/env bash
# Builds the plug-in and the benchmark program in release mode and runs the benchmark: reading
# and writing 8192 x 8192 files through the plug-in against stb_image, stb_image_write and
# plain read() and write(), and the peak memory of reading a 30000 x 30000 file. Arguments go
# to the program (tgabench --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh bench
build/bench/bin/tgabench "$@"
