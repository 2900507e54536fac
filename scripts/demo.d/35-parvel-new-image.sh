# New disk images: packing into a name that does not exist yet opens the
# new-image dialog over the file manager's window. A copy of the plug-in in a
# folder of its own gets a templates folder (mbd_templates) holding the sample
# disk; the dialog is answered by scripts and a picture of it saved into $DEMO.
echo "=== Parvel: new disk images (the new-image dialog)"
new="$DEMO/parvel-new"
mkdir -p "$new/mbd_templates" "$new/src"
cp "$BIN64/Parvel.wcx64" "$new/"
cp "$DEMO/parvel-tree.mbd" "$new/mbd_templates/games.mbd"
printf 'HELLO from a new disk\r\n' > "$new/src/hello.txt"

echo
echo "--- A blank 82x11x2 disk (format line 1), with one file packed into it"
show pack "$new/Parvel.wcx64" "$new/blank.mbd" "$new/src" hello.txt \
  --dialog="picture $DEMO/parvel-new-image.png; select 1112 1; click 1101"
echo "  $new/blank.mbd: $(stat -c %s "$new/blank.mbd") bytes"
show list "$new/Parvel.wcx64" "$new/blank.mbd"
host fields "$BIN64/Parvel.wdx64" "$new/blank.mbd" | grep -E '^ +[0-9]+ (Disk sectors|Free sectors|Format)'

echo
echo "--- The sample disk as a template on a 128x8x2 disk (line 7), created only"
show pack "$new/Parvel.wcx64" "$new/from-template.mbd" "$new/src" hello.txt \
  --dialog="pick 1111 games.mbd; select 1112 7; picture $DEMO/parvel-new-image-template.png; click 1102"
echo
echo "\$ host list $new/Parvel.wcx64 $new/from-template.mbd   (the first and last lines)"
host list "$new/Parvel.wcx64" "$new/from-template.mbd" | { head -n 8; echo "  ..."; tail -n 4; }
host fields "$BIN64/Parvel.wdx64" "$new/from-template.mbd" | grep -E '^ +[0-9]+ (Disk sectors|Free sectors|Format)'
echo "The choice is remembered in $new/Parvel.cfg:"
grep -a NewImage "$new/Parvel.cfg" | tr -d '\r' | sed 's/=\(.\{24\}\).*/=\1.../; s/^/  /'

echo
echo "--- A blank double-density disk, 80x5x2 with a FAT of two sectors (line 8), with the file packed into it"
show pack "$new/Parvel.wcx64" "$new/dd.mbd" "$new/src" hello.txt \
  --dialog="pick 1111 Empty template; select 1112 8; picture $DEMO/parvel-new-image-dd.png; click 1101"
echo "  $new/dd.mbd: $(stat -c %s "$new/dd.mbd") bytes"
show list "$new/Parvel.wcx64" "$new/dd.mbd"
host fields "$BIN64/Parvel.wdx64" "$new/dd.mbd" | grep -E '^ +[0-9]+ (Disk sectors|Free sectors|Format)'

echo
echo "--- Cancel: code 21 and no file"
show pack "$new/Parvel.wcx64" "$new/cancelled.mbd" "$new/src" hello.txt --dialog="click 2"
[ -e "$new/cancelled.mbd" ] && echo "cancelled.mbd EXISTS (it must not)" || echo "  no cancelled.mbd: nothing was left behind"
echo
echo "Pictures: $DEMO/parvel-new-image.png, $DEMO/parvel-new-image-template.png, $DEMO/parvel-new-image-dd.png"
