"""Screens that both the viewer (Vidok) and the Spectrum show: a test screen,
the tape that loads it with LOAD ""SCREEN$, and the comparison of the
viewer's picture with FUSE's screen by colour index, pixel for pixel inside
the display area.

FLASH: FUSE swaps INK and PAPER of a flashing cell every 16 frames, and its
frame count cannot be read from outside, so a picture of its window shows
either phase. The viewer shows the first phase (INK as INK: checked on the
screen's bytes, first_phase_wrong). So each picture
of FUSE is held against the viewer's picture and against the same with the
flashing cells' INK and PAPER swapped; the check asks for both: one picture
equal to the viewer's everywhere (flashing cells included), and one equal to
the swapped form, which shows that the cells that differ between the two are
exactly the flashing ones.
"""
import os
import subprocess

from programs import CODE_TYPE, PROGRAM_TYPE, header, tap_tape
from spectrum import BRIGHT, PALETTE, ROM

WIDTH, HEIGHT = 256, 192
SCREEN_ADDRESS = 16384
LOADER_LINE = 10

# FUSE's colours by their index; bright black is black.
_INDEX = {rgb: index for index, rgb in PALETTE}


class ScreenError(Exception):
    pass


def test_screen():
    """6912 bytes: a bitmap of bands, checks and dots (every bit pattern in
    every column), and all 256 attributes (FLASH and BRIGHT among them) three
    times over, shifted so that neighbours differ."""
    bitmap = bytearray(6144)
    for offset in range(6144):
        bitmap[offset] = (offset * 73 + (offset >> 5) * 29 + (offset >> 8)) & 0xFF
    attributes = bytes((cell * 41 + cell // 32) & 0xFF for cell in range(768))
    return bytes(bitmap) + attributes


def demo_screen(lines):
    """6912 bytes for people to look at: `lines` ((row, column, text, ink,
    paper, bright) each) in the ROM's own font, over stripes of every colour,
    normal and bright, in the bottom rows."""
    with open(ROM, "rb") as f:
        font = f.read()[0x3D00:0x4000]
    bitmap, attributes = bytearray(6144), bytearray([0o70] * 768)  # black INK on white PAPER
    for row, column, text, ink, paper, bright in lines:
        for k, char in enumerate(text):
            x = column + k
            glyph = font[8 * (ord(char) - 32):8 * (ord(char) - 31)]
            for line in range(8):
                y = 8 * row + line
                bitmap[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | x] = glyph[line]
            attributes[32 * row + x] = (0x40 if bright else 0) | paper << 3 | ink
    for row in range(19, 24):
        for x in range(32):
            colour = x // 4
            # A dither of the colour and its neighbour, then plain cells.
            for line in range(8):
                y = 8 * row + line
                bitmap[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | x] = \
                    (0xAA if line % 2 else 0x55) if row % 2 else 0
            attributes[32 * row + x] = (0x40 if row >= 21 else 0) | colour << 3 | (7 - colour)
    return bytes(bitmap) + bytes(attributes)


def attribute_of(screen, x, y):
    return screen[6144 + (y // 8) * 32 + x // 8]


def loader_tape(work, screen, name="SCREEN"):
    """A tape whose program (autostart line 10) loads the next block as a
    screen and waits: 10 LOAD ""SCREEN$: PAUSE 0, then the screen as code at
    16384. PAUSE 0 keeps BASIC from printing its report over the screen."""
    os.makedirs(work, exist_ok=True)
    source, raw = os.path.join(work, "loader.bas"), os.path.join(work, "loader.raw")
    with open(source, "w") as f:
        f.write(f'{LOADER_LINE} LOAD ""SCREEN$: PAUSE 0\n')
    subprocess.run(["zmakebas", "-r", "-o", raw, source], check=True, capture_output=True)
    with open(raw, "rb") as f:
        program = f.read()
    return tap_tape([(header(PROGRAM_TYPE, "LOADER", len(program), LOADER_LINE, len(program)), program),
                     (header(CODE_TYPE, name, len(screen), SCREEN_ADDRESS, 32768), screen)])


def picture_indices(path):
    """The colour indices of a picture the viewer drew (a PNG of 256 x 192):
    every pixel must be one of FUSE's colours exactly."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    if len(raw) != WIDTH * HEIGHT * 3:
        raise ScreenError(f"{path}: {len(raw)} bytes of pixels, not a picture of {WIDTH}x{HEIGHT}")
    indices = []
    for at in range(0, len(raw), 3):
        rgb = tuple(raw[at:at + 3])
        if rgb not in _INDEX:
            raise ScreenError(f"{path}: pixel {at // 3 % WIDTH},{at // 3 // WIDTH} is {rgb}, no Spectrum colour")
        indices.append(_INDEX[rgb])
    return indices


def _ink_and_paper(attribute):
    bright = BRIGHT if attribute & 0x40 else 0
    return [(c | bright) if c else 0 for c in (attribute & 7, (attribute >> 3) & 7)]


def first_phase_wrong(indices, screen):
    """The pixels of flashing cells (INK and PAPER apart) whose set bits are not
    shown in INK: none when `indices` shows the first phase."""
    wrong = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            attribute = attribute_of(screen, x, y)
            ink, paper = _ink_and_paper(attribute)
            if not attribute & 0x80 or ink == paper:
                continue
            offset = ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x // 8)
            if screen[offset] & (0x80 >> (x % 8)) and indices[y * WIDTH + x] != ink:
                wrong.append((x, y))
    return wrong


def second_phase(indices, screen):
    """`indices` with INK and PAPER swapped in every flashing cell."""
    swapped = list(indices)
    for y in range(HEIGHT):
        for x in range(WIDTH):
            attribute = attribute_of(screen, x, y)
            if not attribute & 0x80:
                continue
            ink, paper = _ink_and_paper(attribute)
            shown = indices[y * WIDTH + x]
            swapped[y * WIDTH + x] = paper if shown == ink else ink if shown == paper else shown
    return swapped


def differences(screen, indices):
    """The display pixels where FUSE's `screen` (spectrum.Screen) differs from
    `indices`, as (x, y, shown, expected)."""
    return [(x, y, screen.display(x, y), indices[y * WIDTH + x])
            for y in range(HEIGHT) for x in range(WIDTH) if screen.display(x, y) != indices[y * WIDTH + x]]


def cells_of(found):
    """The 8x8 cells (column, row) that a list of differences falls in."""
    return sorted({(x // 8, y // 8) for x, y, _, _ in found})
