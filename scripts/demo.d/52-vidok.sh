# The viewer (Vidok): a tape of a BASIC program and a screen, copied out by
# Gostra; the program shown as its listing and the screen as its picture, as
# Total Commander's lister shows them (host.exe view, pictures of the window)
# and in Double Commander's viewer (F3, pictures of the display).
echo "=== Vidok: a BASIC program as its listing, a screen as its picture"
work="$DEMO/vidok"
mkdir -p "$work/files"
python3 "$root/tests/spectrum/demo_tape.py" viewer "$work/vidok.tap" || exit 1
show list "$BIN64/Gostra.wcx64" "$work/vidok.tap"
host extract "$BIN64/Gostra.wcx64" "$work/vidok.tap" "$work/files" >/dev/null
program=$(ls "$work/files" | grep -m1 'DEMO')
screen=$(ls "$work/files" | grep -m1 'SCREEN')
show view "$BIN64/Vidok.wlx64" "$work/files/$program" --size=520x240 --picture="$DEMO/vidok-listing.png"
show view "$BIN64/Vidok.wlx64" "$work/files/$screen" --size=800x600 --fit --center \
  --picture="$DEMO/vidok-screen.png"
echo "Pictures: $DEMO/vidok-listing.png, $DEMO/vidok-screen.png"
echo
echo "Double Commander (Linux build): F3 on the program, then on the screen"
python3 "$root/tests/doublecmd/viewer_picture.py" "$DEMO/doublecmd-vidok-listing.png" \
  "$DEMO/doublecmd-vidok-screen.png" "$work/vidok.tap" "$root/build/linux/bin" || exit 1
echo "Pictures: $DEMO/doublecmd-vidok-listing.png, $DEMO/doublecmd-vidok-screen.png"
