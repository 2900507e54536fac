# Packing into and deleting from a disk image never leaves it half-written,
# and a move never deletes a source whose copy is not safe. The failure is
# real: the Wine process runs under a file-size limit (its signal ignored, so
# writes past the limit fail with "disk full" instead of ending the process).
# The image's bytes are compared before and after each refused call.
set -euo pipefail
root=$SOURCE_DIR
work="$TEST_TMP/disk-write-failure"
rm -rf "$work" && mkdir -p "$work/src/dir"
host() { "$WIN_RUN" "$WIN_BIN/host.exe" "$@"; }
limited() { (trap '' XFSZ; ulimit -f 64; host "$@"); }  # 64 KiB: far less than an image
"$WIN_RUN" "$WIN_BIN/make_samples.exe" "$work" >/dev/null
plugin="$WIN_BIN/Parvel.wcx$DLL_SUFFIX"
image="$work/parvel-tree.mbd"
head -c 3000 /dev/urandom > "$work/src/new.bin"
head -c 100 /dev/urandom > "$work/src/dir/inner"
head -c 700 /dev/urandom > "$work/src/more.bin"
cp "$image" "$work/before.mbd"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
unchanged() {  # what: the image is byte-identical and nothing is left beside it
  cmp -s "$image" "$work/before.mbd" || fail "$1: the image changed"
  if ls "$work" | grep -qE '^~pvl|\.temp$'; then fail "$1: a temporary file was left"; fi
}
expect() {  # code what output
  echo "$3"
  grep -q ": $1$" <<<"$3" || fail "$2: expected $1"
}

expect 19 "pack" "$(limited pack "$plugin" "$image" "$work/src" new.bin || true)"
unchanged "pack"
expect 19 "move" "$(limited pack "$plugin" "$image" "$work/src" --save-paths --move 'dir\' 'dir\inner' new.bin || true)"
unchanged "move"
[ -e "$work/src/new.bin" ] && [ -e "$work/src/dir/inner" ] || fail "move: a source was deleted"
readme=$(host list "$plugin" "$image" | grep -o 'readme\.3 .*FF 00')
expect 19 "delete" "$(limited delete "$plugin" "$image" "$readme" || true)"
unchanged "delete"

# A new image that cannot be written whole leaves no file, and moves nothing.
fresh="$work/fresh.mbd"
expect 19 "new image" "$(limited pack "$plugin" "$fresh" "$work/src" --move new.bin --dialog='select 1112 1; click 1101' || true)"
[ -e "$fresh" ] && fail "new image: a file was left"
[ -e "$work/src/new.bin" ] || fail "new image: the source was deleted"

# Without the limit the same calls succeed.
expect 0 "pack without the limit" "$(host pack "$plugin" "$image" "$work/src" --save-paths --move 'dir\' 'dir\inner' new.bin)"
cmp -s "$image" "$work/before.mbd" && fail "pack without the limit: the image did not change"
[ -e "$work/src/new.bin" ] && fail "move without the limit: the source stayed"
expect 0 "delete without the limit" "$(host delete "$plugin" "$image" "$readme")"
host list "$plugin" "$image" | grep -q 'readme\.3' && fail "delete without the limit: readme is still listed"
expect 0 "new image without the limit" "$(host pack "$plugin" "$fresh" "$work/src" more.bin --dialog='select 1112 1; click 1101')"
[ "$(stat -c %s "$fresh")" = 1847296 ] || fail "new image without the limit: not the size of its format"
exit $failures
