# Lumeck: a multi-disk image of three disks, listed, tested and one disk
# extracted; one disk replaced in place; a new image of four disks made from a
# template through the new-image dialog, with its progress; the configuration.
echo "=== Lumeck: multi-disk images (.mbh)"
show list "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh"
show test "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh"
mkdir -p "$DEMO/lumeck-out"
show extract "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh" "$DEMO/lumeck-out" 1.mbd
slot() { dd if="$1" bs=2097152 skip="$2" count=1 2>/dev/null; }
if cmp -s <(slot "$DEMO/three-disks.mbh" 1) "$DEMO/lumeck-out/1.mbd"; then
  echo "1.mbd is byte for byte the second slot of the image ($(stat -c %s "$DEMO/lumeck-out/1.mbd") bytes)"
else
  echo "1.mbd DIFFERS from the second slot of the image"; exit 1
fi
echo "Extracting it again is refused, and the copy stays as it was:"
show extract "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh" "$DEMO/lumeck-out" 1.mbd

# Packing writes Lumeck.cfg next to the plug-in: a copy in a folder of its own.
plugin="$DEMO/lumeck-plugin"
mkdir -p "$plugin" "$DEMO/lumeck-in"
cp "$BIN64/Lumeck.wcx64" "$plugin/"
lumeck="$plugin/Lumeck.wcx64"

echo
echo "Replacing disk 2 by the disk parvel-tree.mbd ($(stat -c %s "$DEMO/parvel-tree.mbd") bytes), packed as 2.mbd:"
cp "$DEMO/three-disks.mbh" "$DEMO/replaced.mbh"
cp "$DEMO/parvel-tree.mbd" "$DEMO/lumeck-in/2.mbd"
show pack "$lumeck" "$DEMO/replaced.mbh" "$DEMO/lumeck-in" 2.mbd
size=$(stat -c %s "$DEMO/parvel-tree.mbd")
if cmp -s <(slot "$DEMO/replaced.mbh" 2) <(cat "$DEMO/parvel-tree.mbd"; head -c $((2097152 - size)) /dev/zero | tr '\0' '\377') &&
   cmp -s <(head -c 4194304 "$DEMO/replaced.mbh") <(head -c 4194304 "$DEMO/three-disks.mbh"); then
  echo "slot 2 now holds the disk and $((2097152 - size)) bytes of 0xFF; slots 0 and 1 are unchanged; $(stat -c %s "$DEMO/replaced.mbh") bytes as before"
else
  echo "the replaced image is NOT as expected"; exit 1
fi
echo "A name that is no disk's, and a disk the image does not have, are refused and change nothing:"
cp "$DEMO/parvel-tree.mbd" "$DEMO/lumeck-in/disk2.mbd"
cp "$DEMO/parvel-tree.mbd" "$DEMO/lumeck-in/7.mbd"
show pack "$lumeck" "$DEMO/replaced.mbh" "$DEMO/lumeck-in" disk2.mbd
show pack "$lumeck" "$DEMO/replaced.mbh" "$DEMO/lumeck-in" 7.mbd

echo
echo "A new image of four disks, each filled from the template parvel-2mb.mbd (one file"
echo "packed into a new .mbh is offered as the template; the dialog is answered by a script):"
show pack "$lumeck" "$DEMO/four-disks.mbh" "$DEMO" parvel-2mb.mbd --progress \
  --dialog="show; set 1005 4; picture $DEMO/lumeck-new-image.png; click 1"
show list "$lumeck" "$DEMO/four-disks.mbh"
same=0
for d in 0 1 2 3; do cmp -s <(slot "$DEMO/four-disks.mbh" $d) "$DEMO/parvel-2mb.mbd" && same=$((same + 1)); done
echo "$same of 4 slots are byte for byte parvel-2mb.mbd"
[ "$same" = 4 ] || exit 1
echo "The answers are the defaults of the next new image ($plugin/Lumeck.cfg):"
sed 's/\(NewImage_LastMbdTemplate=.\{40\}\).*/\1... (520 bytes, hexadecimal, checksum)/' "$plugin/Lumeck.cfg"
echo
echo "Cancelled, or stopped through the progress callback: 21, and no file is left:"
show pack "$lumeck" "$DEMO/cancelled.mbh" "$DEMO" parvel-2mb.mbd --dialog="click 2"
show pack "$lumeck" "$DEMO/stopped.mbh" "$DEMO" parvel-2mb.mbd --progress --stop-at=4 --dialog="set 1005 3; click 1"
ls "$DEMO"/cancelled.mbh "$DEMO"/stopped.mbh 2>/dev/null || echo "(neither cancelled.mbh nor stopped.mbh exists)"

echo
echo "The new-image dialog when the count is out of range:"
show pack "$lumeck" "$DEMO/refused.mbh" "$DEMO" a b --dialog="set 1005 4294967297; picture $DEMO/lumeck-new-image-invalid.png; click 2"
show configure "$lumeck" --dialog="show; picture $DEMO/lumeck-config.png; click 1"
