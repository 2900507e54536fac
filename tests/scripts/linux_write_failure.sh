# The Linux libraries under a real write failure: the host process runs under a
# file-size limit (its signal ignored, so that writes past the limit fail with
# "file too large"). Packing into and deleting from an image then leaves it
# byte-identical with nothing beside it, and a move deletes no source.
set -euo pipefail
work="$TEST_TMP/linux-write-failure"
rm -rf "$work" && mkdir -p "$work/src" "$work/config"
host() { "$LINUX_BIN/host" "$@" --config-dir="$work/config"; }
limited() { (trap '' XFSZ; ulimit -f 32; host "$@"); }  # 32 KiB: less than any image here
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {  # code what output
  echo "$3"
  grep -q ": $1$" <<<"$3" || fail "$2: expected $1"
}
unchanged() {  # what image copy
  cmp -s "$2" "$3" || fail "$1: the image changed"
  local left=("$work"/*.temp)
  [ -e "${left[0]}" ] && fail "$1: a working copy was left"
  return 0
}
head -c 3000 /dev/urandom > "$work/src/new.bin"
head -c 60000 /dev/urandom > "$work/src/BIG.C"
printf '[Lumeck]\nNewImage_DiskCount=2\n' > "$work/config/Lumeck.cfg"

# The images, made by the plug-ins themselves without the limit.
expect 0 "new disk" "$(host pack "$LINUX_BIN/Parvel.wcx" "$work/disk.mbd" "$work/src" new.bin)"
expect 0 "new tape" "$(host pack "$LINUX_BIN/Gostra.wcx" "$work/tape.tap" "$work/src" new.bin)"
expect 0 "new multi-disk image" "$(host pack "$LINUX_BIN/Lumeck.wcx" "$work/multi.mbh" "$work/src" none)"
cp "$work/disk.mbd" "$work/disk.before"
cp "$work/tape.tap" "$work/tape.before"
cp "$work/multi.mbh" "$work/multi.before"
head -c 1843200 /dev/zero > "$work/src/1.mbd"

expect 19 "disk pack" "$(limited pack "$LINUX_BIN/Parvel.wcx" "$work/disk.mbd" "$work/src" --move new.bin || true)"
unchanged "disk pack" "$work/disk.mbd" "$work/disk.before"
[ -e "$work/src/new.bin" ] || fail "disk pack: the source was deleted"
name=$(host list "$LINUX_BIN/Parvel.wcx" "$work/disk.mbd" | grep -o 'new\.bin\.3 .*')
expect 19 "disk delete" "$(limited delete "$LINUX_BIN/Parvel.wcx" "$work/disk.mbd" "$name" || true)"
unchanged "disk delete" "$work/disk.mbd" "$work/disk.before"

expect 19 "tape pack" "$(limited pack "$LINUX_BIN/Gostra.wcx" "$work/tape.tap" "$work/src" --move BIG.C || true)"
unchanged "tape pack" "$work/tape.tap" "$work/tape.before"
[ -e "$work/src/BIG.C" ] || fail "tape pack: the source was deleted"

expect 19 "disk replaced" "$(limited pack "$LINUX_BIN/Lumeck.wcx" "$work/multi.mbh" "$work/src" --move 1.mbd || true)"
[ "$(stat -c %s "$work/multi.mbh")" = "$(stat -c %s "$work/multi.before")" ] || fail "disk replaced: the image changed length"
[ -e "$work/src/1.mbd" ] || fail "disk replaced: the source was deleted"

# A new image that cannot be written whole leaves no file.
expect 19 "new disk under the limit" "$(limited pack "$LINUX_BIN/Parvel.wcx" "$work/fresh.mbd" "$work/src" new.bin || true)"
[ -e "$work/fresh.mbd" ] && fail "new disk under the limit: a file was left"
exit $failures
