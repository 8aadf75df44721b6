#!/usr/bin/env bash
# The main job: builds the plug-in and our host, then asks the plug-in, through its entry
# point, what it needs to save a 640 x 480 image.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default
echo "== tgahost estimate 640 480"
build/default/bin/tgahost estimate 640 480
