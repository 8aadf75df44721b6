#!/usr/bin/env bash
# Configures and builds one preset (default or sanitize) quietly; prints only problems.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
cmake --preset "$preset" -G Ninja >/dev/null
cmake --build --preset "$preset" -- -j"$(nproc)" | { grep -E 'warning|error' || true; }
test "${PIPESTATUS[0]}" -eq 0
