"""The programs the Spectrum runs in these checks, the tapes a Spectrum would
save them to, and the files in each form that Gostra copies into tapes.

A test program is a BASIC program made by zmakebas, with a string variable t$
added after it (so that its length with variables differs from its length
without), and a machine-code block written here as bytes. Run, the program sets
its border, paper and ink, loads the code block with LOAD "" CODE (to the
address its header gives), prints t$ and what the code returns, and stays in a
loop; the code paints one row of attributes. Each part of its screen depends on
one field of a tape header: a wrong autostart line runs nothing, a wrong
variables offset loses t$, a wrong code address runs no code.
"""
import os
import subprocess
from dataclasses import dataclass

from spectrum import colour_name

CODE_START = 0x8000
CODE_PARAM2 = 0x8000  # what SAVE ... CODE puts into a code header's second parameter
AUTOSTART_LINE = 10
TEXT_ROW, TEXT_COLUMN = 2, 3
VALUE_ROW, VALUE_COLUMN = 4, 3
FIRST_CHECKED_ROW = 2  # rows 0 and 1 hold what LOAD prints ("Code: <name>")
LOWER_SCREEN_ROW = 22

PROGRAM_TYPE, CODE_TYPE = 0, 3
HEADER_FLAG, DATA_FLAG = 0x00, 0xFF
SECTOR = 256


@dataclass(frozen=True)
class Program:
    """One test program: the tape names of its two files, what it shows and in
    which colours (colour numbers as BASIC takes them; band_colour 8 to 15 for
    the bright ones)."""
    name: str
    code_name: str
    text: str
    border: int
    paper: int
    ink: int
    band_row: int
    band_colour: int
    value: int

    def basic_source(self):
        return (f"{AUTOSTART_LINE} BORDER {self.border}: PAPER {self.paper}: INK {self.ink}: CLS\n"
                '20 LOAD "" CODE\n'
                f"30 PRINT AT {TEXT_ROW},{TEXT_COLUMN};t$\n"
                f'40 PRINT AT {VALUE_ROW},{VALUE_COLUMN};"USR ";USR {CODE_START}\n'
                "50 GO TO 50\n")

    def basic(self, work):
        """(program, variables): the tokenised lines, made by zmakebas, and the
        variables area that holds t$."""
        os.makedirs(work, exist_ok=True)
        source = os.path.join(work, f"{self.name}.bas")
        raw = os.path.join(work, f"{self.name}.raw")
        with open(source, "w") as f:
            f.write(self.basic_source())
        subprocess.run(["zmakebas", "-r", "-o", raw, source], check=True, capture_output=True)
        with open(raw, "rb") as f:
            program = f.read()
        text = self.text.encode("ascii")
        # A string variable: 0x40 + the letter's number (t is 0x14), its length, its text.
        variables = bytes([0x40 | (ord("t") - 0x60)]) + len(text).to_bytes(2, "little") + text
        return program, variables

    def code(self):
        row = 0x5800 + 32 * self.band_row
        attribute = (0x40 if self.band_colour >= 8 else 0) | (self.band_colour % 8) << 3
        return bytes([0x21, *row.to_bytes(2, "little"),          # ld hl,row
                      0x11, *(row + 1).to_bytes(2, "little"),    # ld de,row+1
                      0x01, 31, 0,                               # ld bc,31
                      0x36, attribute,                           # ld (hl),attribute
                      0xED, 0xB0,                                # ldir
                      0x01, *self.value.to_bytes(2, "little"),   # ld bc,value: what USR gives
                      0xC9])                                     # ret

    def files(self, work):
        """The program's two files as a Spectrum saves them: [(header, data)]."""
        program, variables = self.basic(work)
        code = self.code()
        whole = program + variables
        return [(header(PROGRAM_TYPE, self.name, len(whole), AUTOSTART_LINE, len(program)), whole),
                (header(CODE_TYPE, self.code_name, len(code), CODE_START, CODE_PARAM2), code)]

    # ---- what its screen must show ----

    def differences(self, screen):
        """How `screen` differs from this program's screen: its border, every
        cell from row 2 down (text, ink, paper: the program's, the painted row's,
        the border's in the two rows of the lower screen); [] when it is this
        program's screen."""
        found = []
        if screen.border != self.border:
            found.append(f"border: {colour_name(screen.border)}, expected {colour_name(self.border)}")
        lines = {TEXT_ROW: (TEXT_COLUMN, self.text), VALUE_ROW: (VALUE_COLUMN, f"USR {self.value}")}
        for row in range(FIRST_CHECKED_ROW, len(screen.cells)):
            column, text = lines.get(row, (0, ""))
            expected = (" " * column + text).ljust(32)
            paper = self.band_colour if row == self.band_row else self.paper
            if row >= LOWER_SCREEN_ROW:
                paper = self.border  # BASIC gives its lower screen the border's colour
            if screen.text(row) != expected:
                found.append(f"row {row}: {screen.text(row).rstrip()!r}, expected {expected.rstrip()!r}")
            # Ink counts where the expected character shows; other text is told above.
            wrong = [c for c, cell in enumerate(screen.cells[row])
                     if cell.paper != paper or (expected[c] != " " and cell.char == expected[c] and
                                                cell.ink != self.ink)]
            if wrong:
                first = wrong[0]
                cell = screen.cells[row][first]
                shown = (f"{colour_name(cell.ink)} on " if cell.ink is not None else "") + colour_name(cell.paper)
                wanted = (f"{colour_name(self.ink)} on " if expected[first] != " " else "") + colour_name(paper)
                found.append(f"row {row}: {len(wrong)} cells in other colours, first column {first}: "
                             f"{shown}, expected {wanted}")
        return found


# ---- tapes as a Spectrum saves them ----

def header(block_type, name, length, param1, param2):
    """The 17 bytes of a tape header."""
    return (bytes([block_type]) + name.encode("ascii").ljust(10) + length.to_bytes(2, "little") +
            param1.to_bytes(2, "little") + param2.to_bytes(2, "little"))


def tap_block(flag, data):
    """One block of a TAP file: its length, the flag, the data, the checksum."""
    checksum = flag
    for byte in data:
        checksum ^= byte
    return (len(data) + 2).to_bytes(2, "little") + bytes([flag]) + data + bytes([checksum])


def tap_tape(files):
    return b"".join(tap_block(HEADER_FLAG, h) + tap_block(DATA_FLAG, d) for h, d in files)


def tzx_tape(files):
    """A TZX file of version 1.20 with every block a standard-speed one
    followed by a pause of one second."""
    blocks = b"".join(b"\x10" + (1000).to_bytes(2, "little") + tap_block(flag, data)
                      for h, d in files for flag, data in ((HEADER_FLAG, h), (DATA_FLAG, d)))
    return b"ZXTape!\x1a\x01\x14" + blocks


# ---- the forms Gostra copies files in from ----

def _write(path, data, mtime_ns=None):
    with open(path, "wb") as f:
        f.write(data)
    if mtime_ns is not None:
        os.utime(path, ns=(mtime_ns, mtime_ns))
    return os.path.basename(path)


def _trdos_type(block_type):
    return "B" if block_type == PROGRAM_TYPE else "C"


def _split(head):
    return (head[0], head[1:11].decode("ascii").rstrip(), int.from_bytes(head[11:13], "little"),
            int.from_bytes(head[13:15], "little"), int.from_bytes(head[15:17], "little"))


def _with_trailer(head, data):
    """A program as TR-DOS keeps it: after the program and its variables the
    marker 0x80 0xAA and the autostart line."""
    block_type, _, _, param1, _ = _split(head)
    if block_type != PROGRAM_TYPE:
        return data
    return data + b"\x80\xaa" + param1.to_bytes(2, "little")


def write_hobeta(folder, files):
    """Each file as a hobeta file NAME.$B or NAME.$C: the 17-byte header (name,
    type, the two TR-DOS parameters, the sectors, a checksum) and the body padded
    to whole sectors. A program's parameters are its length with variables and
    without."""
    names = []
    for head, data in files:
        block_type, name, length, param1, param2 = _split(head)
        if block_type == PROGRAM_TYPE:
            start, size = length, param2
        else:
            start, size = param1, length
        body = _with_trailer(head, data)
        sectors = (len(body) + SECTOR - 1) // SECTOR
        first = (name.encode("ascii")[:8].ljust(8) + _trdos_type(block_type).encode() +
                 start.to_bytes(2, "little") + size.to_bytes(2, "little") + bytes([0, sectors]))
        checksum = (sum(first) * 257 + 105) & 0xFFFF
        padded = body.ljust(sectors * SECTOR, b"\0")
        names.append(_write(os.path.join(folder, f"{name}.${_trdos_type(block_type)}"),
                            first + checksum.to_bytes(2, "little") + padded))
    return names


def parvel_name(head):
    """The Parvel-form name of a tape file: its name and type, a gap, and the
    header's numbers (length, the two parameters) with the body, flag and
    attribute fields of a disk entry, in hexadecimal."""
    block_type, name, length, param1, param2 = _split(head)
    return f"{name}.{block_type}{' ' * 8}{length:04X} {param1:04X} {param2:04X} 0000 FF 00"


def write_parvel_names(folder, files):
    """Each file under its Parvel-form name, holding the data alone."""
    return [_write(os.path.join(folder, parvel_name(head)), data) for head, data in files]


# The parameter stamp: a creation time that carries a TR-DOS file's two
# parameters v = low | high << 16 as 1981-06-02 00:00:00 UTC + 10 ms + v * 20 ms
# (in FILETIME units of 100 ns since 1601).
STAMP_BASE, STAMP_OFFSET, STAMP_STEP = 120047616000000000, 100000, 200000
UNIX_EPOCH_FILETIME = 116444736000000000


def stamp_ns(low, high):
    """The parameter stamp for `low` and `high` as Unix time in nanoseconds."""
    filetime = STAMP_BASE + STAMP_OFFSET + (low | high << 16) * STAMP_STEP
    return (filetime - UNIX_EPOCH_FILETIME) * 100


def write_trdos_names(folder, files):
    """Each file under its TR-DOS name NAME.B or NAME.C, a program with its
    autostart trailer, the two parameters in the file's time stamp. The stamp is
    the file's modification time: Wine (8.0) gives that as the creation time of a
    file on a Linux file system, which has none Wine could set, so under Wine
    the plug-in reads the stamp where Windows keeps it."""
    names = []
    for head, data in files:
        block_type, name, length, param1, param2 = _split(head)
        low, high = (length, param2) if block_type == PROGRAM_TYPE else (param1, length)
        names.append(_write(os.path.join(folder, f"{name}.{_trdos_type(block_type)}"),
                            _with_trailer(head, data), stamp_ns(low, high)))
    return names


FORMS = {"hobeta": write_hobeta, "parvel": write_parvel_names, "trdos": write_trdos_names}
