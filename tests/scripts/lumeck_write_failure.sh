# Real write failures while Lumeck changes images: the Wine process runs under a
# file-size limit (its signal ignored, so that writing past the limit fails
# with "disk full" instead of ending the process). Replacing a disk in place:
# the call reports 19, no other slot and not the length of the image change,
# and a move keeps its source. A new image: 19 and no file is left behind.
set -euo pipefail
root=$SOURCE_DIR
work="$TEST_TMP/lumeck-write-failure"
rm -rf "$work" && mkdir -p "$work/src" "$work/plugin"
host() { "$WIN_RUN" "$WIN_BIN/host.exe" "$@"; }
"$WIN_RUN" "$WIN_BIN/make_samples.exe" "$work" >/dev/null
# A copy of the plug-in, so that the settings a new image stores stay here.
cp "$WIN_BIN/Lumeck.wcx$DLL_SUFFIX" "$work/plugin/"
lumeck="$work/plugin/Lumeck.wcx$DLL_SUFFIX"
cp "$work/parvel-tree.mbd" "$work/src/0.mbd"
cp "$work/parvel-tree.mbd" "$work/src/1.mbd"

limited() { (trap '' XFSZ; ulimit -f "$1"; shift; host "$@"); }  # limit in KiB
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_code() {  # code output
  echo "$2"
  grep -q "PackFilesW: $1$" <<<"$2" || fail "expected PackFilesW: $1"
}
slot() { dd if="$1" bs=2097152 skip="$2" count=1 2>/dev/null | sha256sum; }

# Replacing disk 1: the limit (4 KiB) lies below the slot, the first write fails.
cp "$work/three-disks.mbh" "$work/image.mbh"
expect_code 19 "$(limited 4 pack "$lumeck" "$work/image.mbh" "$work/src" 1.mbd --move || true)"
cmp -s "$work/image.mbh" "$work/three-disks.mbh" || fail "the image changed although its write failed"
[ -e "$work/src/1.mbd" ] || fail "the source of a failed move was deleted"

# Replacing disk 0 with the limit inside the slot: the write stops part-way.
# The slot being replaced holds what was written before the failure; every
# other slot and the length stay, and so does the source.
expect_code 19 "$(limited 1024 pack "$lumeck" "$work/image.mbh" "$work/src" 0.mbd --move || true)"
[ "$(stat -c %s "$work/image.mbh")" = "$(stat -c %s "$work/three-disks.mbh")" ] || fail "the image changed length"
for d in 1 2; do
  [ "$(slot "$work/image.mbh" $d)" = "$(slot "$work/three-disks.mbh" $d)" ] || fail "slot $d changed"
done
[ -e "$work/src/0.mbd" ] || fail "the source of a failed move was deleted"

# Without the limit the same move succeeds and only then deletes its source.
cp "$work/three-disks.mbh" "$work/image.mbh"
expect_code 0 "$(host pack "$lumeck" "$work/image.mbh" "$work/src" 1.mbd --move)"
[ ! -e "$work/src/1.mbd" ] || fail "the source of a finished move is still there"
cmp -s <(dd if="$work/image.mbh" bs=2097152 skip=1 count=1 2>/dev/null) \
       <(cat "$work/parvel-tree.mbd"; head -c $((2097152 - $(stat -c %s "$work/parvel-tree.mbd"))) /dev/zero | tr '\0' '\377') ||
  fail "slot 1 does not hold the disk and its filler"

# A new image from a template: its slots cannot be written. (An image without
# a template gets only its length, which Wine's file server sets outside the
# limit; a length the file system refuses is tested with the largest images.)
expect_code 19 "$(limited 4 pack "$lumeck" "$work/new.mbh" "$work" parvel-tree.mbd --dialog='set 1005 3; click 1' || true)"
[ ! -e "$work/new.mbh" ] && echo "no new.mbh left behind" || fail "a failed new image was left behind"
expect_code 0 "$(host pack "$lumeck" "$work/new.mbh" "$work" parvel-tree.mbd --dialog='set 1005 3; click 1')"
[ "$(stat -c %s "$work/new.mbh")" = 6291456 ] || fail "the new image without the limit is not 3 slots long"
exit $failures
