# Gostra with TZX tapes: the demo tape converted to TZX by tapeconv lists and
# extracts as the TAP tape does; a TZX tape with an archive-info and a text
# block is packed into and deleted from, and keeps those blocks; a new .tzx
# name gets a TZX tape; a tape with a jump refuses deletion.
echo "=== Gostra: TZX tapes (.tzx)"
tap="$DEMO/gostra-demo.tap"
tzx="$DEMO/gostra-demo.tzx"
tapeconv "$tap" "$tzx"
echo
echo "--- The demo tape converted by tapeconv: the same entries as the TAP tape; the packed"
echo "    sizes count each block's 3 more bytes in the TZX file (its ID and pause)"
show list "$BIN64/Gostra.wcx64" "$tzx"
mkdir -p "$DEMO/gostra-tzx-out"
show extract "$BIN64/Gostra.wcx64" "$tzx" "$DEMO/gostra-tzx-out" "000!   GAME.B" "004!   A#2FB#2AC.C"
for f in "000!   GAME.B" "004!   A#2FB#2AC.C"; do
  if cmp -s "$DEMO/gostra-tzx-out/$f" "$DEMO/gostra-out-raw/$f"; then
    echo "\"$f\" from the TZX tape is byte for byte the one from the TAP tape"
  else
    echo "\"$f\" DIFFERS from the one from the TAP tape"; exit 1
  fi
done

echo
echo "--- A TZX tape with an archive-info block and a text block before the tape's blocks"
story="$DEMO/gostra-story.tzx"
{
  head -c 10 "$tzx"                                        # ZXTape!, 0x1A, version 1.20
  printf '\x32\x0e\x00\x01\x00\x0bDemo game  '               # archive info: title
  printf '\x30\x0cLoader first'                              # text description
  tail -c +11 "$tzx"
} >"$story"
tzxlist "$story" | grep -E '^  Block type' | sort | uniq -c
show list "$BIN64/Gostra.wcx64" "$story"
show pack "$BIN64/Gostra.wcx64" "$story" "$DEMO/gostra-new-src" TITLE.C
show delete "$BIN64/Gostra.wcx64" "$story" "001!   SCREEN.C"
show list "$BIN64/Gostra.wcx64" "$story"
echo
echo "tzxlist after packing TITLE.C and deleting 001!   SCREEN.C: archive info and text kept in"
echo "front, the blocks of SCREEN.C gone, TITLE.C's standard-speed blocks (pause 1000 ms) at the end:"
tzxlist "$story" | grep -E '^  (Block type|Full Title|Comment)' | head -n 4
echo "  ..."
tzxlist "$story" | grep -E '^  (Block type|Bytes|Pause length)' | tail -n 5

echo
echo "--- Copying files into a new .tzx name makes a TZX tape (version 1.20)"
newtzx="$DEMO/gostra-new.tzx"
show pack "$BIN64/Gostra.wcx64" "$newtzx" "$DEMO/gostra-new-src" TITLE.C
echo "its first 10 bytes: \"ZXTape!\", 0x1A, version 1.20 (0x01 0x14):"
head -c 10 "$newtzx" | od -An -tx1
tapeconv "$newtzx" "$DEMO/gostra-new-back.tap"
rm -f "$DEMO/gostra-title.tap"
show pack "$BIN64/Gostra.wcx64" "$DEMO/gostra-title.tap" "$DEMO/gostra-new-src" TITLE.C
if cmp -s "$DEMO/gostra-new-back.tap" "$DEMO/gostra-title.tap"; then
  echo "tapeconv converts it back to the TAP tape that packing TITLE.C into a .tap name makes"
else
  echo "tapeconv's TAP tape DIFFERS from the packed TAP tape"; exit 1
fi

echo
echo "--- A tape with a jump: deleting would change where the jump leads, so it is refused"
jump="$DEMO/gostra-jump.tzx"
{ head -c 10 "$tzx"; printf '\x23\x02\x00'; tail -c +11 "$tzx"; } >"$jump"
cp "$jump" "$DEMO/gostra-jump-before.tzx"
show delete "$BIN64/Gostra.wcx64" "$jump" "000!   GAME.B"
cmp -s "$jump" "$DEMO/gostra-jump-before.tzx" && echo "the tape is byte for byte as it was"

echo
echo "To open .tzx files with Gostra in Total Commander: Configuration -> Options -> Plugins ->"
echo "Packer plug-ins (WCX) -> Configure -> New type, enter tzx and pick Gostra.wcx (the zip"
echo "installs Gostra for tap)."
