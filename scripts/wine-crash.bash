# Telling a Windows program that crashed under Wine from one that ended well.
# Sourced by scripts/wine-run and scripts/x32/session.
#
# An exception that no handler takes makes Wine print one line on the
# program's error output, "wine: <what> at address <a> (thread <t>), starting
# debugger...", whatever WINEDEBUG says, and start winedbg. Under wine64
# winedbg prints its report and ends the process from outside, and the exit
# status left then is sometimes 0 (a null write: 5 in most runs, 0 in 3 to 7
# of 20). So a run fails on that line; the status only adds to it.

# An awk program that copies its input to its output line by line and notes
# the crash line. Given `end`, it stops at the line ending in that text, which
# the runner writes once the program is gone (so everything the program wrote
# comes before it; a last line without its newline comes out as it was). It
# ends with 3 when it saw a crash, else 0 when it found `end`, else 4.
wine_crash_watcher='
  {
    n = length($0) - length(end)
    if (end != "" && n >= 0 && substr($0, n + 1) == end) {
      printf "%s", substr($0, 1, n)
      finished = 1
      exit
    }
    print
    fflush()
    if ($0 ~ /^wine: .*, starting debugger\.\.\./) crashed = 1
  }
  END { exit crashed ? 3 : (finished ? 0 : 4) }'

wine_runner_name=${wine_runner_name:-${0##*/}}

# wine_crashed FILE: whether FILE (a program's output) holds Wine's crash line.
wine_crashed() {
  awk -v end= "$wine_crash_watcher" <"$1" >/dev/null
  [ $? -eq 3 ]
}

# run_failing_on_crash CMD...: runs CMD, a Wine program, with its standard
# output as it is and its error output passed on through the watcher. Ends
# with CMD's status, or 1 when that is 0 but Wine reported a crash or the
# watcher could not pass the error output on (so could not have seen one).
#
# Both CMD and the watcher end with this shell (a parent-death signal), so
# whoever kills the runner kills the program, as when the runner was the
# program itself; and the watcher ends as soon as the program has, whatever
# else (Wine's own background processes) holds its pipe.
run_failing_on_crash() {
  local end="wine-run-end-$$-$SRANDOM" watcher errors code seen
  exec {errors}> >(exec setpriv --pdeathsig KILL awk -v end="$end" "$wine_crash_watcher" >&2)
  watcher=$!
  setpriv --pdeathsig KILL "$@" 2>&"$errors" {errors}>&-
  code=$?
  # A subshell, so that a closed pipe cannot end the runner.
  (printf '%s\n' "$end" >&"$errors") 2>/dev/null
  exec {errors}>&-
  wait "$watcher"
  seen=$?
  case $seen in
    0) return $code ;;
    3) echo "$wine_runner_name: the program crashed (Wine's report above; exit status $code)" >&2 ;;
    *) echo "$wine_runner_name: the program's error output was lost (watcher status $seen)" >&2 ;;
  esac
  [ "$code" -ne 0 ] && return $code
  return 1
}
