# The configuration dialogs of the Parvel and Gostra packer plug-ins, opened as
# the file manager opens them (ConfigurePacker over its window) and answered by
# scripts; a picture of each is saved into $DEMO. Each plug-in is a copy in a
# folder of its own, so that its settings file is its own.
echo "=== Configuration dialogs (host configure)"
conf="$DEMO/config"
mkdir -p "$conf"
cp "$BIN64/Parvel.wcx64" "$BIN64/Gostra.wcx64" "$conf/"
short() {  # the settings file without its long hexadecimal records
  echo "$1:"
  grep -v '=[0-9A-F]\{40,\}' "$1" | tr -d '\r' | sed 's/^/  /'
}

echo
echo "--- Parvel: the dialog as it opens; then a pattern without <attr> typed: the"
echo "    message line says it is invalid and OK cannot be pressed, so the script cancels"
show configure "$conf/Parvel.wcx64" \
  --dialog="picture $DEMO/parvel-config.png; type 1023 <len> <start> <vars> <body> <flag>; picture $DEMO/parvel-config-invalid-pattern.png; click 1; click 2"
echo
echo "--- Parvel: Plain view, decimal parameters, deleted files shown; accepted"
show configure "$conf/Parvel.wcx64" \
  --dialog="click 1011; click 1021; click 1022; picture $DEMO/parvel-config-restart-note.png; click 1"
short "$conf/Parvel.cfg"
echo "\$ host list $conf/Parvel.wcx64 $DEMO/parvel-tree.mbd   (the first lines)"
host list "$conf/Parvel.wcx64" "$DEMO/parvel-tree.mbd" | head -n 4

echo
echo "--- Gostra: the dialog and its about box"
show configure "$conf/Gostra.wcx64" \
  --dialog="picture $DEMO/gostra-config.png; click 1004; click 2" \
  --dialog="picture $DEMO/gostra-about.png; show; click 1"
echo
echo "--- Gostra: hexadecimal numbers with the separator '~'; accepted"
show configure "$conf/Gostra.wcx64" --dialog="click 1212; set 1216 ~; click 1"
short "$conf/Gostra.cfg"
show list "$conf/Gostra.wcx64" "$DEMO/gostra-demo.tap"

echo
echo "Pictures of the dialogs:"
for picture in parvel-config parvel-config-invalid-pattern parvel-config-restart-note gostra-config gostra-about; do
  echo "  $DEMO/$picture.png"
done
