#!/usr/bin/env bash
# All tests: the normal build, then again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for preset in default sanitize; do
    echo "== $preset build"
    bash scripts/build.sh "$preset"
    ctest --preset "$preset" -j"$(nproc)" --output-on-failure | tail -n 3
    test "${PIPESTATUS[0]}" -eq 0
done
