#!/bin/sh
# Runs one Windows program under Wine, quietly, in the Wine prefix of the environment or else
# in one of this user's own under the temporary directory. A missing prefix is made once, under
# a lock, so that programs started side by side do not each try to make it.
set -e
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="${TMPDIR:-/tmp}/tga-wine-$(id -u)"
fi
export WINEPREFIX
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    flock "$WINEPREFIX/.boot-lock" sh -c \
        '[ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1'
fi
exec wine "$@"
