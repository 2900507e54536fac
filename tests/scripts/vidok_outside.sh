# The viewer's BASIC listings checked by outside tools. Every program of the
# sample tapes, and a set made here (typed through zmakebas, and built byte by
# byte where zmakebas cannot type them: stored spaces, names that read as
# keywords, digits without hidden numbers, codes in program text), is listed
# by vidok_list (which reads the TAP blocks itself); the listing run back
# through zmakebas gives the same program bytes, and its line numbers and
# keywords (up to a REM, outside strings) equal listbasic's reading of the
# same tape. Programs that cannot go back are named with the reason.
set -euo pipefail
work="$TEST_TMP/vidok-outside"
rm -rf "$work" && mkdir -p "$work"
list="$LINUX_BIN/vidok_list"
failures=0 checked=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in zmakebas listbasic python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 0; }
done

# Programs whose listing cannot give the same bytes, and why.
declare -A known=(
  [mb02plus_VDTmaker.tap/00]="line 2150 writes %47 for the hidden number 71 (a hexadecimal number of a BASIC extension): the digits are not the number"
)

# Keywords and line numbers of a listing, outside strings and up to a REM.
# The comparison tokens <=, >=, <> are left out: listbasic writes the
# characters "<" and "=" as it writes the token "<=".
keywords() {
  python3 - "$1" <<'EOF'
import re, sys
words = ("RND INKEY$ PI FN POINT SCREEN$ ATTR AT TAB VAL$ CODE VAL LEN SIN COS TAN ASN ACS ATN LN EXP INT SQR SGN ABS "
         "PEEK IN USR STR$ CHR$ NOT BIN OR AND LINE THEN TO STEP DEF_FN CAT FORMAT MOVE ERASE OPEN_# CLOSE_# MERGE "
         "VERIFY BEEP CIRCLE INK PAPER FLASH BRIGHT INVERSE OVER OUT LPRINT LLIST STOP READ DATA RESTORE NEW BORDER "
         "CONTINUE DIM REM FOR GO_TO GO_SUB INPUT LOAD LIST LET PAUSE NEXT POKE PRINT PLOT RUN SAVE RANDOMIZE IF CLS "
         "DRAW CLEAR RETURN COPY").replace("_", " ").split()
pattern = re.compile("|".join(sorted((re.escape(w) + (r"(?![A-Z$])" if w[-1].isalpha() else "") for w in words),
                                     key=len, reverse=True)))
for line in open(sys.argv[1], encoding="latin-1"):
    m = re.match(r"\s*(\d+) ?(.*)", line.rstrip("\n"))
    if not m or line.startswith("#"):
        continue
    code = re.sub(r'"[^"]*("|$)', " ", m.group(2))  # strings out (listbasic and ours agree on quotes)
    found = []
    for k in pattern.finditer(code):
        found.append(k.group(0))
        if k.group(0) == "REM":
            break
    print(m.group(1), " ".join(found))
EOF
}

check_tape() {  # tape label
  local tape=$1 label=$2 dir="$work/$2" stem key
  mkdir -p "$dir"
  "$list" --tap "$tape" "$dir" > "$dir/programs.txt" || { fail "$label: vidok_list --tap failed"; return; }
  for bas in "$dir"/*.bas; do
    [ -e "$bas" ] || continue
    stem=${bas%.bas} key="$label/$(basename "$stem")"
    checked=$((checked + 1))
    if zmakebas -r -o "$stem.back" "$bas" 2> "$stem.err" && cmp -s "$stem.back" "$stem.bin"; then
      echo "same bytes: $key"
      [ -z "${known[$key]:-}" ] || echo "  (listed as known not to: ${known[$key]})"
    elif [ -n "${known[$key]:-}" ]; then
      echo "known not to go back: $key: ${known[$key]}"
    else
      fail "$key: zmakebas does not give the program's bytes back ($(head -1 "$stem.err"))"
      cmp "$stem.back" "$stem.bin" 2>&1 | head -1 || true
    fi
    listbasic "$stem.tap" > "$stem.listbasic" 2>&1 || true
    keywords "$stem.listbasic" > "$stem.theirs"
    keywords "$bas" > "$stem.ours"
    if [ -s "$stem.ours" ] && diff "$stem.theirs" "$stem.ours" > "$stem.diff"; then
      echo "same line numbers and keywords as listbasic: $key"
    else
      fail "$key: line numbers or keywords differ from listbasic"
      head -6 "$stem.diff"
    fi
  done
}

if [ -d "${SAMPLES_DIR:-}/tap" ]; then
  for tape in "$SAMPLES_DIR"/tap/*.tap; do check_tape "$tape" "$(basename "$tape")"; done
else
  echo "SKIP: no sample tapes in ${SAMPLES_DIR:-(unset)}"
fi

# Typed through zmakebas: its text made into a program, that program listed.
cat > "$work/typed.txt" <<'EOF'
10 REM typed for the viewer's check
20 BORDER 1: PAPER 7: INK 0: CLS
30 PRINT AT 10,5;"\{16}\{2}red\{16}\{0} ink";TAB 3;"\a\b\u \::\':\ .\*`\\"
40 LET total=0: FOR i=1 TO 10 STEP 2: LET total=total+i*1.5: NEXT i
50 IF total<>37.5 AND INKEY$="" OR NOT PI>=3 THEN GO SUB 100
60 DIM b(3,2): DIM c$(2,5): LET a$="x"+CHR$ 65+STR$ 1e3: DATA 1,-2,.25
70 DEF FN f(x)=x*x: PLOT 0,0: DRAW 10,-10,0.5: CIRCLE 128,88,20
80 RANDOMIZE USR 0: POKE 23692,255: OUT 254,7: BEEP .1,BIN 101
90 OPEN #3,"p": CLOSE #3: LPRINT "x": LLIST: SAVE "t" LINE 10: STOP
100 READ a: RESTORE 60: PAUSE 0: RETURN
110 PRINT SIN 1;COS 1;TAN 1;ASN 1;ACS 1;ATN 1;LN 2;EXP 1;INT 2.5;SQR 4;SGN -3;ABS -3;PEEK 0;IN 254;LEN "ab";CODE "a";VAL "2";ATTR (0,0);POINT (0,0);SCREEN$ (0,0);RND;FN f(2)
120 INPUT "n";n: LOAD "" CODE: VERIFY "": MERGE "": CONTINUE: CLEAR 32767: COPY: NEW: LIST: RUN
EOF
zmakebas -n typed -a 10 -o "$work/typed.tap" "$work/typed.txt"
check_tape "$work/typed.tap" typed

# Built byte by byte: what only a Spectrum (or a poke) puts into a line.
python3 - "$work/built.tap" <<'EOF'
import struct, sys
def line(n, text):
    text = bytes(text) + b"\r"
    return struct.pack(">H", n) + struct.pack("<H", len(text)) + text
def num(v):
    return str(v).encode() + b"\x0e\x00\x00" + struct.pack("<H", v) + b"\x00"
PRINT, LET, REM, IF, THEN, GOTO, LOAD, CODE = 0xF5, 0xF1, 0xEA, 0xFA, 0xCB, 0xEC, 0xEF, 0xAF
program = (line(1, bytes([LET]) + b"pi=" + num(1) + b":" + bytes([LET]) + b"premium=" + num(2) + b":" + bytes([LET]) + b"a12=" + num(3))
    + line(2, bytes([PRINT]) + b"a; b:" + bytes([LOAD]) + b' "x"' + bytes([CODE]))
    + line(3, bytes([PRINT]) + b"7:" + bytes([PRINT]) + b'"' + bytes([PRINT, 0x16, 0x22, 1]) + b'x\\"')
    + line(4, bytes([0x10, 2, 0x13, 1, IF]) + b"a<=b" + bytes([THEN, GOTO]) + num(1))
    + line(5, bytes([LET]) + b"go=" + num(5) + b":" + bytes([LET]) + b"val$=" + b'"v"')
    + line(6, bytes([REM]) + b"  machine code \x00\x0e\x01\x0d\xff\x80\x90\"\\"))
variables = bytes([0x61, 0, 0, 5, 0, 0])
def block(flag, payload):
    data = bytes([flag]) + payload
    check = 0
    for b in data:
        check ^= b
    return struct.pack("<H", len(data) + 1) + data + bytes([check])
header = bytes([0]) + b"built     " + struct.pack("<HHH", len(program) + len(variables), 1, len(program))
open(sys.argv[1], "wb").write(block(0, header) + block(0xFF, program + variables))
EOF
check_tape "$work/built.tap" built

echo "$checked programs checked, $failures failures"
[ "$failures" -eq 0 ]
