# Lumeck: a multi-disk image of three disks, listed, tested and one disk extracted.
echo "=== Lumeck: multi-disk images (.mbh)"
show list "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh"
show test "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh"
mkdir -p "$DEMO/lumeck-out"
show extract "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh" "$DEMO/lumeck-out" 1.mbd
if cmp -s <(dd if="$DEMO/three-disks.mbh" bs=2097152 skip=1 count=1 2>/dev/null) "$DEMO/lumeck-out/1.mbd"; then
  echo "1.mbd is byte for byte the second slot of the image ($(stat -c %s "$DEMO/lumeck-out/1.mbd") bytes)"
else
  echo "1.mbd DIFFERS from the second slot of the image"; exit 1
fi
echo "Extracting it again is refused, and the copy stays as it was:"
show extract "$BIN64/Lumeck.wcx64" "$DEMO/three-disks.mbh" "$DEMO/lumeck-out" 1.mbd
