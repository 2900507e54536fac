# A test program that crashes or hangs fails alone: its runner reports the
# failure, and the next program runs as before. Under wine64 a crashed
# program's exit status is sometimes 0, so the crash runs many times; a hang
# must leave no process holding the runner's output once it is killed (under
# the 32-bit session after X32_TIMEOUT seconds, under wine64 by a deadline the
# check gives it).
set -euo pipefail
work="$TEST_TMP/runner-faults"
rm -rf "$work" && mkdir -p "$work"
case "$DLL_SUFFIX" in
  64) cc=x86_64-w64-mingw32-gcc ;;
  *) cc=i686-w64-mingw32-gcc ;;
esac
# Each prints its results first, as a test program does, then fails.
cat >"$work/crash.c" <<'C'
#include <windows.h>
#include <stdio.h>
#include <string.h>
static int *volatile nowhere;  /* null, and the compiler cannot know it */
static DWORD WINAPI WriteNowhere(void *unused) { (void)unused; *nowhere = 1; return 0; }
int main(int argc, char **argv) {
  puts("all checks passed"); fflush(stdout);
  if (argc > 1 && strcmp(argv[1], "thread") == 0) {
    WaitForSingleObject(CreateThread(NULL, 0, WriteNowhere, NULL, 0, NULL), INFINITE);
  } else {
    WriteNowhere(NULL);
  }
  return 0;
}
C
cat >"$work/aborts.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
int main(void) { puts("all checks passed"); fflush(stdout); abort(); }
C
# With "child" it starts a copy of itself first, which shares its output.
cat >"$work/hang.c" <<'C'
#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "child") == 0) {
    char self[MAX_PATH];
    char commandLine[] = "hang.exe";
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process;
    GetModuleFileNameA(NULL, self, sizeof self);
    if (!CreateProcessA(self, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) return 2;
  }
  puts("hanging"); fflush(stdout);
  for (;;) Sleep(1000);
}
C
cat >"$work/ends.c" <<'C'
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char **argv) {
  int code = argc > 1 ? atoi(argv[1]) : 0;
  printf("ends with %d\n", code); fflush(stdout);
  fputs("and a last word", stderr); fflush(stderr);
  ExitProcess(code);
}
C
for program in crash aborts hang ends; do "$cc" -O1 -o "$work/$program.exe" "$work/$program.c"; done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Twenty crashes, half of them in a second thread: every one fails its run and
# keeps what the program printed.
set +e
statuses=""
started=$SECONDS
for run in $(seq 20); do
  where=$([ $((run % 2)) -eq 0 ] && echo thread || echo main)
  output=$("$WIN_RUN" "$work/crash.exe" "$where" 2>&1)
  code=$?
  statuses="$statuses $code"
  [ "$code" -ne 0 ] || fail "crash $run (in the $where thread) was reported as success: $(head -n 3 <<<"$output")"
  grep -q "all checks passed" <<<"$output" || fail "crash $run lost the program's output: $output"
done
echo "crash: exit statuses$statuses ($((SECONDS - started)) s)"

output=$("$WIN_RUN" "$work/aborts.exe" 2>&1)
code=$?
echo "abort: exit $code"
[ "$code" -ne 0 ] || fail "an abort was reported as success"
grep -q "all checks passed" <<<"$output" || fail "the aborting program's output is lost: $output"

# An ordinary end keeps its status and both outputs, the last word of the error
# output without its newline included.
for code in 0 7; do
  output=$("$WIN_RUN" "$work/ends.exe" "$code" 2>&1)
  got=$?
  [ "$got" -eq "$code" ] || fail "ExitProcess($code) ended the run with $got: $output"
  grep -q "ends with $code" <<<"$output" || fail "ExitProcess($code) lost the standard output: $output"
  grep -q "and a last word" <<<"$output" || fail "ExitProcess($code) lost the error output: $output"
done

# The hang, and the child it started, are killed; the output the caller reads
# ends then (a pipe as CTest reads it), not when some process left over ends.
started=$SECONDS
if [ "$DLL_SUFFIX" = 64 ]; then
  { timeout -s KILL 30 "$WIN_RUN" "$work/hang.exe" child; echo "exit $?"; } 2>&1 | cat >"$work/hang.out" &
else
  { X32_TIMEOUT=30 "$WIN_RUN" "$work/hang.exe" child; echo "exit $?"; } 2>&1 | cat >"$work/hang.out" &
fi
reader=$!
while kill -0 "$reader" 2>/dev/null && [ $((SECONDS - started)) -lt 60 ]; do sleep 0.2; done
if kill -0 "$reader" 2>/dev/null; then
  fail "the hang's output stays open $((SECONDS - started)) s after it started: $(cat "$work/hang.out")"
  kill "$reader"
fi
set -e
output=$(cat "$work/hang.out")
echo "hang: $(tail -n 1 <<<"$output") after $((SECONDS - started)) s"
grep -qx "exit [1-9][0-9]*" <<<"$(tail -n 1 <<<"$output")" || fail "a hang was reported as success: $output"
[ "$(grep -c hanging <<<"$output")" -eq 2 ] || fail "the hanging programs' output is lost: $output"
if [ "$DLL_SUFFIX" != 64 ]; then
  grep -q "still running after 30 s" <<<"$output" || fail "the hang is not named: $output"
fi

output=$("$WIN_RUN" "$work/ends.exe" 0 2>&1 | tr -d '\r') || fail "a program after them failed: $output"
grep -qx "ends with 0" <<<"$output" || fail "a program after them printed '$output'"
exit $failures
