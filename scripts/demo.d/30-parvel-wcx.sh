# The Parvel packer plug-in: a disk image with directories and deleted entries
# listed in Tree view (the default) and in Plain view with deleted entries
# shown, tested, and files extracted with their dates.
echo "=== Parvel: BS-DOS disk images (.mbd)"
image="$DEMO/parvel-tree.mbd"
show list "$BIN64/Parvel.wcx64" "$image"

# The view comes from Parvel.cfg next to the plug-in: a copy of it in a folder
# of its own, with a settings file of its own.
plain="$DEMO/parvel-plain"
mkdir -p "$plain"
cp "$BIN64/Parvel.wcx64" "$plain/"
printf '[Parvel]\r\nDirStructViewMode=1\r\nShowDeleted=1\r\n' > "$plain/Parvel.cfg"
echo
echo "Plain view with deleted entries ($plain/Parvel.cfg):"
cat "$plain/Parvel.cfg"
echo
echo "\$ host list $plain/Parvel.wcx64 $image   (most missing directory slots folded)"
host list "$plain/Parvel.wcx64" "$image" | awk '
  / 0x10  [0-9][0-9][0-9]\r?$/ { missing++; if (missing > 2) next }
  { if (missing > 2 && !told) { print "           ... " missing - 2 " more missing slots ..."; told = 1 } print }
  END { if (missing > 2 && !told) print "           ... (" missing " missing slots in all)" }' || true

show test "$BIN64/Parvel.wcx64" "$image"

out="$DEMO/parvel-out"
mkdir -p "$out"
game="GAMES\\game.3$(printf '%31s' '')9C40 8000 8000 0000 FF 00"
show extract "$BIN64/Parvel.wcx64" "$image" "$out" "$game"
extracted="$out/GAMES/game.3$(printf '%31s' '')9C40 8000 8000 0000 FF 00"
echo "extracted: $(stat -c %s "$extracted") bytes (listed 40000), last written $(date -r "$extracted" '+%Y-%m-%d %H:%M:%S') (listed 1997-05-01 12:02:00); first bytes:"
od -A d -t x1 -N 16 "$extracted"
# The sample maker filled it with byte i = 0x40 + 13 i + i / 512 (mod 256).
expected=$(for i in $(seq 0 39999); do printf '%02x' $(( (0x40 + 13 * i + (i >> 9)) & 255 )); done)
if [ "$(od -A n -v -t x1 "$extracted" | tr -d ' \n')" = "$expected" ]; then
  echo "every byte is what the sample image was made with"
else
  echo "the extracted bytes DIFFER from what the sample image was made with"; exit 1
fi
echo "Extracting it again is refused (16), and the copy stays as it was:"
show extract "$BIN64/Parvel.wcx64" "$image" "$out" "$game"

old=" 001 GAMES\\oldgame [deleted].3$(printf '%31s' '')2EE0 8000 8000 0000 FF 00"
echo
echo "A deleted file, still linked on the disk, extracted through the Plain view:"
show extract "$plain/Parvel.wcx64" "$image" "$out" "$old"
ls -l "$out/ 001 GAMES/"
