# Sourced by the Windows test scripts: finds Wine and prepares a prefix.
#
#   WINE         the wine loader (found when unset)
#   WINEPREFIX   the prefix; when unset, one under ${TMPDIR:-/tmp} that is
#                made once and then reused by later runs
#
# Wine's own messages are silenced unless WINEDEBUG is set.

export WINEDEBUG=${WINEDEBUG:--all}
# No display is needed: everything runs in the console.
unset DISPLAY WAYLAND_DISPLAY

find_wine() {
  local w
  for w in "${WINE:-}" wine64 wine /usr/lib/wine/wine64; do
    [ -n "$w" ] && command -v "$w" > /dev/null 2>&1 && { WINE=$(command -v "$w"); return 0; }
  done
  echo "wine not found (apt-get install wine64)" >&2
  return 1
}

prepare_prefix() {
  export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/labelist-wine-$(id -u)}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i > /dev/null 2>&1 || true
    "${WINESERVER:-$(dirname "$WINE")/wineserver}" -w 2> /dev/null || true
  fi
  [ -d "$WINEPREFIX/drive_c/windows/system32" ] || { echo "wine prefix $WINEPREFIX not usable" >&2; return 1; }
}

find_wine && prepare_prefix
