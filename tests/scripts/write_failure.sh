# A copy whose writing fails part-way is not left behind looking like the real
# file: the plug-in reports 19 and removes it. The failure is real: the Wine
# process runs under a file-size limit (its signal ignored, so writes past the
# limit fail with "disk full" instead of ending the process).
set -euo pipefail
root=$SOURCE_DIR
work="$TEST_TMP/write-failure"
rm -rf "$work" && mkdir -p "$work/out"
host() { "$WIN_RUN" "$WIN_BIN/host.exe" "$@"; }
"$WIN_RUN" "$WIN_BIN/make_samples.exe" "$work" >/dev/null

limited() { (trap '' XFSZ; ulimit -f 4; host "$@"); }  # 4 KiB
failures=0
check() {  # plug-in image entry target-name
  local output
  output=$(limited extract "$1" "$2" "$work/out" "$3" || true)
  echo "$output"
  if ! grep -q ": 19$" <<<"$output"; then echo "FAIL: expected 19 for $3"; failures=$((failures + 1)); fi
  if [ -e "$work/out/$4" ]; then echo "FAIL: $4 was left behind"; failures=$((failures + 1)); fi
}
check "$WIN_BIN/Lumeck.wcx$DLL_SUFFIX" "$work/three-disks.mbh" 1.mbd 1.mbd
game=$(host list "$WIN_BIN/Parvel.wcx$DLL_SUFFIX" "$work/parvel-tree.mbd" | grep -o 'GAMES\\game\.3 .*' | sed 's/ *$//')
check "$WIN_BIN/Parvel.wcx$DLL_SUFFIX" "$work/parvel-tree.mbd" "$game" "GAMES/game.3*"
check "$WIN_BIN/Gostra.wcx$DLL_SUFFIX" "$work/gostra-demo.tap" '001!   SCREEN.C' '001!   SCREEN.C'
# Without the limit the same copies succeed.
host extract "$WIN_BIN/Parvel.wcx$DLL_SUFFIX" "$work/parvel-tree.mbd" "$work/out" "$game" | grep -q ": 0$" || { echo "FAIL: unlimited copy"; failures=$((failures + 1)); }
host extract "$WIN_BIN/Gostra.wcx$DLL_SUFFIX" "$work/gostra-demo.tap" "$work/out" '001!   SCREEN.C' | grep -q ": 0$" || { echo "FAIL: unlimited tape copy"; failures=$((failures + 1)); }
exit $failures
