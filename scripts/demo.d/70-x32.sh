# The 32-bit builds at work: the 32-bit host program with the 32-bit Parvel
# packer and content plug-ins, under the emulated 32-bit Wine (scripts/x32/),
# all in one session. Their listing, extraction and columns are those of the
# 64-bit builds above, line for line and byte for byte.
echo "=== The 32-bit builds: Parvel.wcx and Parvel.wdx under the emulated 32-bit Wine"
. "$root/scripts/x32/common.bash"
if reason=$(x32_unavailable); then
  echo "(not shown: $reason)"
  exit 0
fi
export X32_SESSION="$DEMO/x32-session"
X32_OWNER=$$ "$root/scripts/x32/session" start "$X32_SESSION"
trap '"$root/scripts/x32/session" stop "$X32_SESSION"' EXIT
host32() { "$root/scripts/wine32-run" "$BIN32/host.exe" "$@"; }
# same32 WHAT ARGS32 -- ARGS64: shows the 32-bit host's output for ARGS32 and
# compares it with the 64-bit host's for ARGS64.
same32() {
  local what=$1 args32=() output
  shift
  while [ "$1" != -- ]; do args32+=("$1"); shift; done
  shift
  echo
  echo "\$ host32 ${args32[*]}"
  output=$(host32 "${args32[@]}" || true)
  echo "$output"
  if [ "$output" = "$(host "$@" || true)" ]; then
    echo "(the same $what as the 64-bit build gives)"
  else
    echo "the $what DIFFERS from that of the 64-bit build"; exit 1
  fi
}

image="$DEMO/parvel-tree.mbd"
same32 listing list "$BIN32/Parvel.wcx" "$image" -- list "$BIN64/Parvel.wcx64" "$image"

# The same file as the 64-bit demo above extracted (into parvel-out).
name="game.3$(printf '%31s' '')9C40 8000 8000 0000 FF 00"
out="$DEMO/parvel-out32"
mkdir -p "$out"
echo
echo "\$ host32 extract $BIN32/Parvel.wcx $image $out GAMES\\$name"
host32 extract "$BIN32/Parvel.wcx" "$image" "$out" "GAMES\\$name" || true
if cmp -s "$out/GAMES/$name" "$DEMO/parvel-out/GAMES/$name"; then
  echo "(byte for byte the file the 64-bit build extracted: $(stat -c %s "$out/GAMES/$name") bytes)"
else
  echo "the extracted file DIFFERS from that of the 64-bit build"; exit 1
fi

same32 columns fields "$BIN32/Parvel.wdx" "$DEMO"/parvel-*.mbd -- fields "$BIN64/Parvel.wdx64" "$DEMO"/parvel-*.mbd
