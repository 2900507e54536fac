# The same dialogs as Double Commander draws them from the Linux builds: each
# opened in the real host (headless), used as a person would, and pictured
# beside the Windows ones (dc-*.png).
set -euo pipefail
echo "Linux: the dialogs in Double Commander (pictures $DEMO/dc-*.png)"
LINUX_BIN="$root/build/linux/bin" TEST_TMP="$DEMO/dc-dialogs" DC_PICTURE_DIR="$DEMO" \
  python3 "$root/tests/doublecmd/dialogs_test.py" 2>&1 | tail -n 3
rm -rf "$DEMO/dc-dialogs"
ls "$DEMO"/dc-*.png
