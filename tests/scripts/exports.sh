# Every built plug-in, 32-bit and 64-bit, exports exactly the names of its .def
# file, undecorated, and imports only Windows system DLLs.
set -euo pipefail
system_dlls='^(KERNEL32|USER32|GDI32|ADVAPI32|COMCTL32|COMDLG32|SHELL32|SHLWAPI|OLE32|msvcrt)\.dll$'
failures=0
checked=0
for pair in "i686:$WIN32_BIN" "x86_64:$WIN64_BIN"; do
  arch=${pair%%:*}
  bin=${pair#*:}
  for dll in "$bin"/*.wcx "$bin"/*.wdx "$bin"/*.wlx "$bin"/*.wcx64 "$bin"/*.wdx64 "$bin"/*.wlx64; do
    [ -e "$dll" ] || continue
    name=$(basename "$dll"); name=${name%%.*}
    kind=${dll##*.}; kind=${kind%64}
    def="$SOURCE_DIR/$(echo "$name" | tr 'A-Z' 'a-z')_$kind/$name.def"
    windows_def="${def%.def}_win.def"  # the exports only the DLL has
    [ -f "$windows_def" ] || windows_def=/dev/null
    dump=$("$arch"-w64-mingw32-objdump -p "$dll")
    # A plug-in may export nothing yet: no match is an empty list, not a failure.
    exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | { grep -E '^\s*\[ *[0-9]+\] ' || true; } | awk '{print $NF}' | sort)
    # "Name = Function" exports a function under another name: the name counts.
    expected=$({ cat "$def" "$windows_def" | grep -vE '^(LIBRARY|EXPORTS|;)|^\s*$' || true; } | sed 's/=.*//' | tr -d ' \t' | sort)
    if [ "$exports" != "$expected" ]; then
      echo "FAIL $dll: exports differ from $def"; diff <(echo "$expected") <(echo "$exports") || true
      failures=$((failures + 1))
    fi
    imports=$(echo "$dump" | grep 'DLL Name:' | awk '{print $3}' | sort -u)
    bad=$(echo "$imports" | grep -viE "$system_dlls" || true)
    if [ -n "$bad" ]; then
      echo "FAIL $dll imports non-system DLLs: $bad"; failures=$((failures + 1))
    fi
    echo "ok   $dll: $(echo -n "$exports" | grep -c '') exports; imports $(echo $imports)"
    checked=$((checked + 1))
  done
done
[ "$checked" -gt 0 ] || { echo "no plug-ins found in $WIN32_BIN or $WIN64_BIN"; exit 1; }
exit $failures
