# A display and a Wine prefix for a run of the project's Windows programs.
# Sourced by scripts/with-display (64-bit Wine, on this machine) and by
# scripts/x32/session (32-bit Wine, inside its chroot).

# start_display: starts an Xvfb display of its own and exports DISPLAY; XVFB_PID
# is its process. Fails when Xvfb does not start.
start_display() {
  local displayfile
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$displayfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
  if [ ! -s "$displayfile" ]; then
    echo "Xvfb did not start" >&2
    kill "$XVFB_PID" 2>/dev/null
    rm -f "$displayfile"
    return 1
  fi
  export DISPLAY=":$(cat "$displayfile")"
  rm -f "$displayfile"
}

# prepare_wine_prefix WINE WINESERVER REGFILE: makes $WINEPREFIX ready for the
# project's programs and leaves one Wine server running for the rest of the
# session (later wine starts are then much faster).
prepare_wine_prefix() {
  local wine=$1 wineserver=$2 regfile=$3
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1 </dev/null || true
  fi
  # Wine's own background programs start with the first program of a session
  # and inherit its output; start them here, so that no test's output pipe is
  # held open by them.
  "$wineserver" -p >/dev/null 2>&1 || true
  "$wine" wineboot >/dev/null 2>&1 </dev/null || true
  # Wine's own fonts (Tahoma for "MS Shell Dlg", Marlett for the caption
  # buttons), which this Wine does not find where Debian installs them: dialogs
  # are drawn in them, as on Windows.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -p >/dev/null 2>&1 || true
    "$wine" wineboot >/dev/null 2>&1 </dev/null || true
  fi
  # The project's settings, applied again whenever the file changes.
  local applied
  applied=$(cksum <"$regfile")
  if [ "$(cat "$WINEPREFIX/.project-settings" 2>/dev/null)" != "$applied" ]; then
    "$wine" regedit /S "Z:$(echo "$regfile" | tr / '\\')" >/dev/null 2>&1 </dev/null
    echo "$applied" >"$WINEPREFIX/.project-settings"
  fi
}
