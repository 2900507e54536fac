# A test program that crashes or hangs fails alone: its runner reports the
# failure, and the next program runs as before. Under the 32-bit session a hang
# is killed after X32_TIMEOUT seconds and named; under wine64 the check gives
# the hang a deadline of its own.
set -euo pipefail
work="$TEST_TMP/runner-faults"
rm -rf "$work" && mkdir -p "$work"
case "$DLL_SUFFIX" in
  64) cc=x86_64-w64-mingw32-gcc ;;
  *) cc=i686-w64-mingw32-gcc ;;
esac
cat >"$work/crash.c" <<'C'
#include <stdio.h>
int main(void) { volatile int *nowhere = 0; puts("crashing"); fflush(stdout); return *nowhere; }
C
cat >"$work/hang.c" <<'C'
#include <windows.h>
#include <stdio.h>
int main(void) { puts("hanging"); fflush(stdout); for (;;) Sleep(1000); }
C
cat >"$work/fine.c" <<'C'
#include <stdio.h>
int main(void) { puts("fine"); return 0; }
C
for program in crash hang fine; do "$cc" -O1 -o "$work/$program.exe" "$work/$program.c"; done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

set +e
output=$("$WIN_RUN" "$work/crash.exe" 2>&1)
code=$?
echo "crash: exit $code"
[ "$code" -ne 0 ] || fail "a crash was reported as success"
grep -q crashing <<<"$output" || fail "the crashing program's output is lost"

started=$SECONDS
if [ "$DLL_SUFFIX" = 64 ]; then
  output=$(timeout -s KILL 30 "$WIN_RUN" "$work/hang.exe" 2>&1)
else
  output=$(X32_TIMEOUT=30 "$WIN_RUN" "$work/hang.exe" 2>&1)
fi
code=$?
set -e
echo "hang: exit $code after $((SECONDS - started)) s"
[ "$code" -ne 0 ] || fail "a hang was reported as success"
grep -q hanging <<<"$output" || fail "the hanging program's output is lost"
if [ "$DLL_SUFFIX" != 64 ]; then
  grep -q "still running after 30 s" <<<"$output" || fail "the hang is not named: $output"
fi

output=$("$WIN_RUN" "$work/fine.exe" 2>&1 | tr -d '\r') || fail "a program after them failed: $output"
[ "$output" = fine ] || fail "a program after them printed '$output'"
exit $failures
