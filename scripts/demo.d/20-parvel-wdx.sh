# The Parvel content plug-in: the eight columns of the sample disk images, and
# of the real images made by other tools where they are at hand.
echo "=== Parvel content plug-in: columns of disk images (.mbd)"
show fields "$BIN64/Parvel.wdx64" "$DEMO"/parvel-*.mbd
if [ -d "$SAMPLES_DIR/mbd" ]; then
  samples=$(cd "$SAMPLES_DIR" && pwd)
  show fields "$BIN64/Parvel.wdx64" "$samples"/mbd/*.mbd "$samples"/generated/*.mbd
else
  echo "(no real sample images: $SAMPLES_DIR is absent)"
fi
