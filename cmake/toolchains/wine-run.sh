#!/bin/sh
# Runs one Windows program under Wine, quietly, in the Wine prefix of the environment or else
# in one of this user's own under the temporary directory. A prefix is booted once, under a
# lock, so that programs started side by side do not each try; "--boot" alone only boots it.
# The marker is ours: a running server writes the prefix's registry files only when it stops.
set -e
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="${TMPDIR:-/tmp}/tga-wine-$(id -u)"
fi
export WINEPREFIX
if [ ! -f "$WINEPREFIX/.booted" ]; then
    mkdir -p "$WINEPREFIX"
    flock "$WINEPREFIX/.boot-lock" sh -c \
        '[ -f "$WINEPREFIX/.booted" ] || { wineboot --init >/dev/null 2>&1 && touch "$WINEPREFIX/.booted"; }'
fi
[ "${1:-}" = --boot ] && exit 0
exec wine "$@"
