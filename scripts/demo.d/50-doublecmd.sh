# The Linux builds in Double Commander (Debian's doublecmd-gtk), run headless as
# the tests run it: the left panel shows a disk opened through Parvel.wcx, the
# right one a tape opened through Gostra.wcx; a picture of the window is saved.
echo "=== Double Commander on Linux: a disk and a tape opened in the panels"
linux="$root/build/linux/bin"
picture="$DEMO/doublecmd-panels.png"
python3 "$root/tests/doublecmd/panels_picture.py" "$picture" "$DEMO/parvel-tree.mbd" "$DEMO/gostra-demo.tap" \
  "mbd=$linux/Parvel.wcx" "tap=$linux/Gostra.wcx"
echo "Picture: $picture"
