# Gostra: one tape listed in the TR-DOS form, with hobeta extraction on, and in
# the Parvel-compatible form, with entries extracted in each; a new tape made of
# a program, a hobeta file and a screen, and one of them deleted; then real tapes.
# Each form has a copy of the plug-in with its own Gostra.cfg, as a user has.
echo "=== Gostra: TAP tape images (.tap)"
tape="$DEMO/gostra-demo.tap"
form() {  # form FOLDER SETTING...: a copy of the plug-in with these settings
  mkdir -p "$DEMO/$1"
  cp "$BIN64/Gostra.wcx64" "$DEMO/$1/"
  local folder=$1; shift
  { printf '[Gostra]\r\n'; for line in "$@"; do printf '%s\r\n' "$line"; done; } >"$DEMO/$folder/Gostra.cfg"
  echo "$DEMO/$folder/Gostra.wcx64 with Gostra.cfg: $*"
}

echo
echo "--- TR-DOS form, built-in settings (number prefix, raw extraction)"
show list "$BIN64/Gostra.wcx64" "$tape"
mkdir -p "$DEMO/gostra-out-raw"
show extract "$BIN64/Gostra.wcx64" "$tape" "$DEMO/gostra-out-raw" "000!   GAME.B" "004!   A#2FB#2AC.C"
echo "GAME.B is the program and its autostart trailer 80 AA 0A 00 (line 10):"
tail -c 4 "$DEMO/gostra-out-raw/000!   GAME.B" | od -An -tx1

echo
echo "--- TR-DOS form with hobeta extraction on"
form gostra-hobeta ExtractHobeta=1
show list "$DEMO/gostra-hobeta/Gostra.wcx64" "$tape"
mkdir -p "$DEMO/gostra-out-hobeta"
show extract "$DEMO/gostra-hobeta/Gostra.wcx64" "$tape" "$DEMO/gostra-out-hobeta"
echo "The hobeta files (17-byte header, body padded to whole sectors):"
(cd "$DEMO/gostra-out-hobeta" && for f in *; do printf '  %6d  %s\n' "$(stat -c %s "$f")" "$f"; done)
echo "Header of 000!   GAME.\$B: name, type B, start 200, length 180, one sector, checksum:"
head -c 17 "$DEMO/gostra-out-hobeta/000!   GAME.\$B" | od -An -c -tx1 -w17

echo
echo "--- Parvel-compatible form (names carry every header field)"
form gostra-parvel ParvelCompatible=1
show list "$DEMO/gostra-parvel/Gostra.wcx64" "$tape"
mkdir -p "$DEMO/gostra-out-parvel"
show extract "$DEMO/gostra-parvel/Gostra.wcx64" "$tape" "$DEMO/gostra-out-parvel"
screen=$(cd "$DEMO/gostra-out-parvel" && ls | grep '^screen')
# Its payload follows the program's two blocks (21 + 204 bytes), the first
# screen's (21 + 6916), its own header (21) and its data block's length and flag.
offset=$((21 + 204 + 21 + 6916 + 21 + 3))
if cmp -s <(tail -c +$((offset + 1)) "$tape" | head -c 6912) "$DEMO/gostra-out-parvel/$screen"; then
  echo "\"$screen\" is byte for byte the payload of its data block (6912 bytes)"
else
  echo "\"$screen\" DIFFERS from its data block"; exit 1
fi

echo
echo "--- Copying files into a new tape, and deleting one of them"
# A program whose Parvel-form name carries its header, a hobeta file, and a
# plain screen of 6912 bytes under a TR-DOS name (a code file without stamp).
src="$DEMO/gostra-new-src"
mkdir -p "$src"
program=$(cd "$DEMO/gostra-out-parvel" && ls | grep '^GAME')
cp "$DEMO/gostra-out-parvel/$program" "$src/"
cp "$DEMO/gostra-out-hobeta/001!   SCREEN.\$C" "$src/"
cp "$DEMO/gostra-out-parvel/$screen" "$src/TITLE.C"
newtape="$DEMO/gostra-new.tap"
show pack "$BIN64/Gostra.wcx64" "$newtape" "$src" "$program" "001!   SCREEN.\$C" TITLE.C
echo
echo "The new tape as Gostra lists it, and as tzxlist (fuse-emulator-utils) reads it:"
show list "$BIN64/Gostra.wcx64" "$newtape"
tzxlist "$newtape" | grep -E '^  (Program|Bytes|Datablock length)' || true
cp "$newtape" "$DEMO/gostra-new-before.tap"
show delete "$BIN64/Gostra.wcx64" "$newtape" "001!   SCREEN.C"
echo
echo "After deleting 001!   SCREEN.C:"
show list "$BIN64/Gostra.wcx64" "$newtape"
# The program's blocks (225 bytes), then the screen's (6937), are gone from the middle.
if cmp -s <(head -c 225 "$DEMO/gostra-new-before.tap"; tail -c +$((225 + 6937 + 1)) "$DEMO/gostra-new-before.tap") "$newtape"; then
  echo "the other blocks are the tape's before, byte for byte"
else
  echo "the other blocks DIFFER from the tape's before"; exit 1
fi

if [ -d "$SAMPLES_DIR/tap" ]; then
  samples=$(cd "$SAMPLES_DIR/tap" && pwd)
  echo
  echo "--- Real tapes made by other tools"
  show list "$BIN64/Gostra.wcx64" "$samples/sjasmplus_savetap_test.tap"
  show list "$DEMO/gostra-parvel/Gostra.wcx64" "$samples/mb02plus_VDTmaker.tap"
  echo "(a tape whose last block runs past its end: listed, and that block fails its test)"
  show test "$BIN64/Gostra.wcx64" "$samples/diso_vastplus_trailing_garbage.tap"
else
  echo "(no real sample tapes: $SAMPLES_DIR is absent)"
fi
