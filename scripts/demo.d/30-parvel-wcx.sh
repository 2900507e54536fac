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

# Copying a small directory tree into the image (with its folders), deleting
# part of it again, and the listing after each step. The image is a copy, so
# the sample itself stays as made.
echo
echo "Copying a directory tree into a copy of the image, then deleting part of it:"
work="$DEMO/parvel-write"
mkdir -p "$work/src/DEMO/LEVELS"
cp "$image" "$work/disk.mbd"
printf 'Hello from the host\r\n' > "$work/src/DEMO/hello.txt"
head -c 6912 /dev/zero | tr '\0' '\125' > "$work/src/DEMO/screen.scr"
head -c 1500 /dev/urandom > "$work/src/DEMO/LEVELS/level1"
head -c 2500 /dev/urandom > "$work/src/DEMO/LEVELS/level2"
# A host name carries the type and parameters: this file becomes a program
# (type 0) with autostart line 10.
program="prog.0$(printf '%31s' '')0080 000A 0080 0000 FF 00"
printf 'not really BASIC' > "$work/src/DEMO/$program"
touch -d '2024-06-01 12:00:00' "$work/src/DEMO" "$work/src/DEMO/"* "$work/src/DEMO/LEVELS/"*
show pack "$BIN64/Parvel.wcx64" "$work/disk.mbd" "$work/src" --save-paths \
  'DEMO\' 'DEMO\hello.txt' 'DEMO\screen.scr' "DEMO\\$program" 'DEMO\LEVELS\' 'DEMO\LEVELS\level1' 'DEMO\LEVELS\level2'
host list "$BIN64/Parvel.wcx64" "$work/disk.mbd" | grep -E 'DEMO|PackFiles|OpenArchive' || true
mkdir -p "$work/out"
show extract "$BIN64/Parvel.wcx64" "$work/disk.mbd" "$work/out" "DEMO\\LEVELS\\level2.3$(printf '%31s' '')09C4 8000 8000 0000 FF 00"
if cmp -s "$work/src/DEMO/LEVELS/level2" "$work/out/DEMO/LEVELS/level2.3$(printf '%31s' '')09C4 8000 8000 0000 FF 00"; then
  echo "level2 came back byte for byte"
else
  echo "level2 came back DIFFERENT"; exit 1
fi
show delete "$BIN64/Parvel.wcx64" "$work/disk.mbd" 'DEMO\LEVELS\*.*' "DEMO\\hello.txt.3$(printf '%31s' '')0015 8000 8000 0000 FF 00"
echo
echo "\$ host list ... (after deleting DEMO\\LEVELS and hello.txt)"
host list "$BIN64/Parvel.wcx64" "$work/disk.mbd" | grep -E 'DEMO|OpenArchive' || true
echo "Deleting a directory that still holds files is refused, and the image stays as it was:"
cp "$work/disk.mbd" "$work/before.mbd"
show delete "$BIN64/Parvel.wcx64" "$work/disk.mbd" 'DEMO\'
cmp -s "$work/disk.mbd" "$work/before.mbd" && echo "(the image is byte for byte as before)"

# Double-density disks made by another tool: FATs of two sectors and of one.
if [ -d "$SAMPLES_DIR/generated" ]; then
  samples=$(cd "$SAMPLES_DIR" && pwd)
  echo
  echo "Double-density disks made by another tool (bin2mbd), listed and tested:"
  show list "$BIN64/Parvel.wcx64" "$samples/generated/gen_bin2mbd_dd_80x5.mbd"
  show test "$BIN64/Parvel.wcx64" "$samples/generated/gen_bin2mbd_dd_80x5_1side.mbd"
  echo "Writing the two-sided one is refused (13): its FAT copy 2 names directory 0's sector, which"
  echo "writing the FAT back would overwrite. The image stays as it was:"
  cp "$samples/generated/gen_bin2mbd_dd_80x5.mbd" "$work/dd.mbd" && chmod u+w "$work/dd.mbd"
  show pack "$BIN64/Parvel.wcx64" "$work/dd.mbd" "$work/src/DEMO" hello.txt
  cmp -s "$work/dd.mbd" "$samples/generated/gen_bin2mbd_dd_80x5.mbd" && echo "(the image is byte for byte as before)"
fi
