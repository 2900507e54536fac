# Packing into tapes and deleting from them when writing really fails: the Wine
# process runs under a file-size limit (its signal ignored), so writes past the
# limit fail with "disk full". The plug-in must report 19 and leave an existing
# tape byte for byte as it was, a new tape absent, the sources of a move where
# they were, and no temporary file behind; for TAP and for TZX tapes.
set -euo pipefail
root=$SOURCE_DIR
work="$TEST_TMP/tape-write-failure"
rm -rf "$work" && mkdir -p "$work/src"
host() { "$WIN_RUN" "$WIN_BIN/host.exe" "$@"; }
limited() { (trap '' XFSZ; ulimit -f 8; host "$@"); }  # 8 KiB
plugin="$WIN_BIN/Gostra.wcx$DLL_SUFFIX"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_code() {  # expect_code CODE OUTPUT WHAT
  echo "$2"
  grep -q ": $1$" <<<"$2" || fail "$3: expected $1"
}

head -c 5000 < <(yes 'FIRST block ') >"$work/src/FIRST.C"
head -c 6000 < <(yes 'second file ') >"$work/src/SECOND.C"
head -c 3000 < <(yes 'third file ') >"$work/src/THIRD.C"
# An existing tape of 5,025 bytes: appending 6,025 more goes past the limit.
host pack "$plugin" "$work/tape.tap" "$work/src" FIRST.C >/dev/null
cp "$work/tape.tap" "$work/before.tap"

echo "--- appending to an existing tape past the limit (move mode)"
output=$(limited pack "$plugin" "$work/tape.tap" "$work/src" THIRD.C SECOND.C --move || true)
expect_code 19 "$output" "append"
cmp -s "$work/tape.tap" "$work/before.tap" || fail "the tape was not cut back to its old end"
[ -e "$work/src/SECOND.C" ] && [ -e "$work/src/THIRD.C" ] || fail "a source of the failed move was deleted"

echo "--- packing into a new tape past the limit"
output=$(limited pack "$plugin" "$work/new.tap" "$work/src" SECOND.C THIRD.C || true)
expect_code 19 "$output" "new tape"
[ ! -e "$work/new.tap" ] || fail "the new tape was left behind"

echo "--- deleting from a tape whose rewritten copy goes past the limit"
host pack "$plugin" "$work/tape.tap" "$work/src" SECOND.C THIRD.C >/dev/null  # 14,075 bytes
cp "$work/tape.tap" "$work/before.tap"
output=$(limited delete "$plugin" "$work/tape.tap" '002!   THIRD.C' || true)
expect_code 19 "$output" "delete"
cmp -s "$work/tape.tap" "$work/before.tap" || fail "the tape changed"
leftovers=$(cd "$work" && ls | grep -c '\.temp$' || true)
[ "$leftovers" -eq 0 ] || fail "a temporary file was left behind"

echo "--- the same with a TZX tape of 5,041 bytes"
host pack "$plugin" "$work/tape.tzx" "$work/src" FIRST.C >/dev/null
[ "$(head -c 10 "$work/tape.tzx" | od -An -tx1 | tr -d ' \n')" = 5a5854617065211a0114 ] ||
  fail "the new TZX tape does not start with the header of version 1.20"
cp "$work/tape.tzx" "$work/before.tzx"
output=$(limited pack "$plugin" "$work/tape.tzx" "$work/src" THIRD.C SECOND.C --move || true)
expect_code 19 "$output" "append to TZX"
cmp -s "$work/tape.tzx" "$work/before.tzx" || fail "the TZX tape was not cut back to its old end"
[ -e "$work/src/SECOND.C" ] && [ -e "$work/src/THIRD.C" ] || fail "a source of the failed move to TZX was deleted"
output=$(limited pack "$plugin" "$work/new.tzx" "$work/src" SECOND.C THIRD.C || true)
expect_code 19 "$output" "new TZX tape"
[ ! -e "$work/new.tzx" ] || fail "the new TZX tape was left behind"
host pack "$plugin" "$work/tape.tzx" "$work/src" SECOND.C THIRD.C >/dev/null  # 14,103 bytes
cp "$work/tape.tzx" "$work/before.tzx"
output=$(limited delete "$plugin" "$work/tape.tzx" '002!   THIRD.C' || true)
expect_code 19 "$output" "delete from TZX"
cmp -s "$work/tape.tzx" "$work/before.tzx" || fail "the TZX tape changed"
leftovers=$(cd "$work" && ls | grep -c '\.temp$' || true)
[ "$leftovers" -eq 0 ] || fail "a temporary file was left behind by the TZX deletion"
output=$(host delete "$plugin" "$work/tape.tzx" '002!   THIRD.C')
expect_code 0 "$output" "unlimited delete from TZX"
[ "$(stat -c %s "$work/tape.tzx")" -eq $((5041 + 6031)) ] || fail "unexpected size of the TZX tape"

echo "--- without the limit the same calls succeed"
output=$(host delete "$plugin" "$work/tape.tap" '002!   THIRD.C')
expect_code 0 "$output" "unlimited delete"
output=$(host pack "$plugin" "$work/tape.tap" "$work/src" THIRD.C --move)
expect_code 0 "$output" "unlimited move"
[ ! -e "$work/src/THIRD.C" ] || fail "the moved source is still there"
[ "$(stat -c %s "$work/tape.tap")" -eq $((5025 + 6025 + 3025)) ] || fail "unexpected size of the tape"
exit $failures
