#!/bin/sh
# wine_run.sh -- runs a Windows program under Wine: the Windows build's test
# emulator (CMAKE_CROSSCOMPILING_EMULATOR) and scripts/windows/test.sh's runner.
#
# The Wine prefix lives outside the source tree ($VELOMIR_WINEPREFIX, default
# $VELOMIR_WIN_CACHE/wineprefix) and is made once, under a lock, so that
# parallel test processes never race to create it.  Wine's own messages are
# off unless WINEDEBUG says otherwise.
#
# usage: scripts/windows/wine_run.sh PROGRAM.exe [ARGS...]
#        scripts/windows/wine_run.sh --wait   (waits until the prefix's
#        wineserver, and with it every Wine process of the prefix, has ended)
set -eu
cache=${VELOMIR_WIN_CACHE:-/var/cache/velomir-win}
WINEPREFIX=${VELOMIR_WINEPREFIX:-$cache/wineprefix}
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs, no desktop menu entries.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
wine=$(command -v wine64 || command -v wine || true)
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "wine_run.sh: wine is not installed (Debian wine, wine64)" >&2; exit 127; }
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
if [ "${1:-}" = --wait ]; then
  [ -f "$WINEPREFIX/system.reg" ] || exit 0
  exec "$wineserver" -w
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "$wineserver" -w 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
