# The Linux libraries show every sample image as the Windows builds do: the
# same listing (names, sizes, dates, directories; "/" where Windows has "\")
# and the same bytes extracted; the content plug-in the same column values.
# Also checks the Linux libraries' exports (exactly the .def file's names, those
# of <Name>_posix.def beside it, and ExtensionInitialize) and that they need nothing beyond the C runtime.
set -euo pipefail
root=$SOURCE_DIR
work="$TEST_TMP/linux-matches-windows"
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
win() { "$root/scripts/wine-run" "$WIN64_BIN/host.exe" "$@"; }
lin() { "$LINUX_BIN/host" "$@" --config-dir="$work/config"; }
mkdir -p "$work/config"

for pair in Parvel:wcx Gostra:wcx Lumeck:wcx Parvel:wdx; do
  name=${pair%%:*} kind=${pair#*:}
  library="$LINUX_BIN/$name.$kind"
  def="$root/$(echo "$name" | tr 'A-Z' 'a-z')_$kind/$name.def"
  posix_def="${def%.def}_posix.def"  # the exports only the Linux library has
  [ -f "$posix_def" ] || posix_def=/dev/null
  expected=$( { cat "$def" "$posix_def" | grep -vE '^(LIBRARY|EXPORTS|;)|^\s*$'; echo ExtensionInitialize; } |
              tr -d ' \t' | sort)
  exports=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
  [ "$exports" = "$expected" ] || { fail "$library exports differ"; diff <(echo "$expected") <(echo "$exports") || true; }
  needed=$(readelf -d "$library" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  case "$needed" in
    "libc.so.6 "|"ld-linux-x86-64.so.2 libc.so.6 "|"libc.so.6 libm.so.6 "|"ld-linux-x86-64.so.2 libc.so.6 libm.so.6 ") ;;
    *) fail "$library needs $needed" ;;
  esac
done

compare() {  # plug-in (Windows file) image
  local plugin=$1 image=$2 stem
  stem=$(basename "$image")
  local linux_plugin="$LINUX_BIN/${plugin%64}"
  win list "$WIN64_BIN/$plugin" "$image" | tr '\\' '/' > "$work/$stem.win.txt" || true
  lin list "$linux_plugin" "$image" > "$work/$stem.linux.txt" || true
  diff "$work/$stem.win.txt" "$work/$stem.linux.txt" > /dev/null || {
    fail "$stem: the listings differ"; diff "$work/$stem.win.txt" "$work/$stem.linux.txt" | head -10 || true; }
  mkdir -p "$work/$stem.win" "$work/$stem.linux"
  win extract "$WIN64_BIN/$plugin" "$image" "$work/$stem.win" > /dev/null || true
  lin extract "$linux_plugin" "$image" "$work/$stem.linux" > /dev/null || true
  diff -r "$work/$stem.win" "$work/$stem.linux" > /dev/null || fail "$stem: the extracted files differ"
  echo "ok   $stem: $(grep -c '  0x' "$work/$stem.linux.txt" || true) entries"
}

if [ ! -d "$SAMPLES_DIR" ]; then
  echo "note: $SAMPLES_DIR is absent; the samples are skipped"
else
  shopt -s nullglob
  for image in "$SAMPLES_DIR"/mbd/*.mbd "$SAMPLES_DIR"/generated/*.mbd; do compare Parvel.wcx64 "$image"; done
  for image in "$SAMPLES_DIR"/tap/*.tap; do compare Gostra.wcx64 "$image"; done
  for image in "$SAMPLES_DIR"/mbh/*.mbh; do compare Lumeck.wcx64 "$image"; done
  images=("$SAMPLES_DIR"/mbd/*.mbd "$SAMPLES_DIR"/generated/*.mbd)
  win fields "$WIN64_BIN/Parvel.wdx64" "${images[@]}" | sed -E 's/^Z:\\/\//; s/\\/\//g; s/ \[(-?[0-9]+) [a-z_0-9]+\]$/ [\1]/' > "$work/fields.win.txt"
  lin fields "$LINUX_BIN/Parvel.wdx" "${images[@]}" > "$work/fields.linux.txt"
  grep -v '^ContentGet' "$work/fields.win.txt" > "$work/fields.win.values"
  grep -v '^ContentGet' "$work/fields.linux.txt" > "$work/fields.linux.values"
  diff "$work/fields.win.values" "$work/fields.linux.values" > /dev/null || {
    fail "the content plug-in's values differ"; diff "$work/fields.win.values" "$work/fields.linux.values" | head -10 || true; }
fi
exit $failures
