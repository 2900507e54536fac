# The Spectrum itself: a BASIC program and its machine-code block, as hobeta
# files, copied by Gostra into a new tape, which FUSE's 48K Spectrum (OpenSE
# BASIC ROM) loads with LOAD "" and runs; a picture of its screen is saved.
echo "=== The Spectrum: a tape that Gostra wrote, loaded and run"
src="$DEMO/spectrum-src"
tape="$DEMO/spectrum.tap"
picture="$DEMO/spectrum-screen.png"
python3 "$root/tests/spectrum/demo_tape.py" files "$src" >/dev/null || exit 1
show pack "$BIN64/Gostra.wcx64" "$tape" "$src" 'DEMO.$B' 'DEMOCODE.$C'
show list "$BIN64/Gostra.wcx64" "$tape"
echo
echo "Loading $tape into the Spectrum (LOAD \"\"): the program sets its colours, loads its code"
echo "block, prints its text and what the code returns; the code paints one row red."
if python3 "$root/tests/spectrum/demo_tape.py" picture "$tape" "$picture"; then
  echo "Picture: $picture"
else
  echo "The Spectrum did NOT show the program's screen (what it showed: $picture)"; exit 1
fi
