"""The ZX Spectrum itself as the reader of our tapes: FUSE (Debian's
fuse-emulator-sdl) emulating a 48K machine with the free ROM of OpenSE BASIC
(Debian's opense-basic), run headless under an Xvfb display of its own.

`Spectrum.load(tape)` starts a fresh machine with the tape inserted, types
LOAD "" (OpenSE BASIC takes keywords letter by letter, so FUSE's own auto-load,
which presses the keyword key of the original ROM, cannot do it), and hands back
the emulator; `wait_for` then reads the screen until it shows what a case
expects. The screen is read from a picture of FUSE's window: each pixel to the
nearest of the Spectrum's 15 colours, and each 8x8 cell to its ink, paper and
the character of the ROM's own font that it shows. FUSE draws at the size of
the real display (256x192 inside a 32- and 24-pixel border); under Xvfb its SDL
window is 16-bit, so bright colours come back as 248/252/248, which the
nearest-colour rule absorbs.
"""
import os
import shutil
import subprocess
import sys
import time

ROM = "/usr/share/spectrum-roms/opense.rom"

WINDOW_WIDTH, WINDOW_HEIGHT = 320, 240
LEFT, TOP = 32, 24  # the border around the 256x192 display
COLUMNS, ROWS = 32, 24

# Colour numbers as BASIC's INK and PAPER take them; 8 to 15 are their bright
# forms (bright black is black, so it stays 0).
COLOUR_NAMES = ["black", "blue", "red", "magenta", "green", "cyan", "yellow", "white"]
BRIGHT = 8


def colour_name(index):
    if index is None:
        return "none"
    return ("bright " if index >= BRIGHT else "") + COLOUR_NAMES[index % BRIGHT]


def _palette():
    """(index, (r, g, b)) for every colour, FUSE's values: 0xC0 per channel for
    the normal colours, 0xFF for the bright ones."""
    colours = []
    for bright, level in ((0, 0xC0), (BRIGHT, 0xFF)):
        for number in range(8):
            if bright and number == 0:
                continue
            # A colour number's bits: 4 green, 2 red, 1 blue.
            rgb = tuple(level if number & bit else 0 for bit in (2, 4, 1))
            colours.append((bright + number, rgb))
    return colours


PALETTE = _palette()


def _font():
    """The ROM's character set: 96 characters of 8 bytes from 0x3D00, as a map
    from a cell's 8 rows of ink bits to the character (0x7F, the copyright sign,
    as "©")."""
    with open(ROM, "rb") as f:
        rom = f.read()
    glyphs = {}
    for code in range(32, 128):
        bits = rom[0x3D00 + 8 * (code - 32):0x3D00 + 8 * (code - 31)]
        glyphs.setdefault(bits, "©" if code == 0x7F else chr(code))
    return glyphs


class SpectrumError(Exception):
    pass


class Cell:
    """One 8x8 character cell: its paper and ink colours (ink None for a cell of
    paper alone) and the character it shows (" " for paper alone, None for a
    pattern that is no character of the font)."""

    def __init__(self, char, ink, paper):
        self.char, self.ink, self.paper = char, ink, paper

    def __repr__(self):
        return f"Cell({self.char!r}, ink={colour_name(self.ink)}, paper={colour_name(self.paper)})"


class Screen:
    """The Spectrum's display as one picture of FUSE's window shows it."""

    _glyphs = None

    def __init__(self, rgb, width, height):
        if len(rgb) != width * height * 3 or width < WINDOW_WIDTH or height < WINDOW_HEIGHT:
            raise SpectrumError(f"a picture of {width}x{height} with {len(rgb)} bytes is no FUSE window")
        if Screen._glyphs is None:
            Screen._glyphs = _font()
        self.width = width
        triples = list(zip(rgb[0::3], rgb[1::3], rgb[2::3]))
        nearest = {rgb: self._nearest(rgb) for rgb in set(triples)}
        self.pixels = [nearest[rgb] for rgb in triples]
        self.border = self._border()
        self.cells = [[self._cell(row, column) for column in range(COLUMNS)] for row in range(ROWS)]

    @staticmethod
    def _nearest(rgb):
        return min(PALETTE, key=lambda c: sum((a - b) ** 2 for a, b in zip(c[1], rgb)))[0]

    def _pixel(self, x, y):
        return self.pixels[y * self.width + x]

    def _border(self):
        """The border's colour, from its top band and its left band (FUSE draws
        its status icons into the bottom right corner); None when the bands are
        not of one colour."""
        seen = {self._pixel(x, y) for y in range(TOP) for x in range(WINDOW_WIDTH)}
        seen |= {self._pixel(x, y) for y in range(TOP, TOP + 192) for x in range(LEFT)}
        return seen.pop() if len(seen) == 1 else None

    def _cell(self, row, column):
        x0, y0 = LEFT + 8 * column, TOP + 8 * row
        pixels = [[self._pixel(x0 + x, y0 + y) for x in range(8)] for y in range(8)]
        colours = sorted({c for line in pixels for c in line})
        if len(colours) == 1:
            return Cell(" ", None, colours[0])
        if len(colours) > 2:
            return Cell(None, None, None)
        for ink, paper in ((colours[0], colours[1]), (colours[1], colours[0])):
            bits = bytes(sum(0x80 >> x for x in range(8) if line[x] == ink) for line in pixels)
            char = self._glyphs.get(bits)
            if char is not None:
                return Cell(char, ink, paper)
        return Cell(None, colours[0], colours[1])

    def display(self, x, y):
        """The colour index of pixel (x, y) of the 256x192 display area."""
        return self._pixel(LEFT + x, TOP + y)

    def text(self, row):
        """Row `row` as text; "?" for a cell that shows no character."""
        return "".join(cell.char or "?" for cell in self.cells[row])

    def describe(self):
        """The whole screen as text, row by row, with the border's colour: what a
        failing case prints."""
        lines = [f"border {colour_name(self.border)}"]
        for row in range(ROWS):
            text = self.text(row).rstrip()
            if text:
                lines.append(f"{row:2}: {text}")
        return "\n".join(lines)


class Spectrum:
    """FUSE on a display of its own; one machine per tape loaded.

    `work` is a folder for the display's files, FUSE's home (so that no settings
    file of the user is read) and its output."""

    KEY_HOLD = 0.08  # a key is down for a few frames, so that the ROM's scan sees it
    KEY_GAP = 0.12   # and up for a few, so that the same key again counts as a new press

    def __init__(self, work):
        self.work = os.path.abspath(work)
        os.makedirs(self.work, exist_ok=True)
        self.env = None
        self.xvfb = None
        self.fuse = None
        self.window = None

    def __enter__(self):
        self.start_display()
        return self

    def __exit__(self, *exc):
        self.stop()

    # ---- display and emulator ----

    def start_display(self):
        """An Xvfb display of its own. -noreset: without it the server resets when
        its last client leaves, and a FUSE started at that moment fails to open
        its window (seen in about one start in five)."""
        display_file = os.path.join(self.work, "display")
        with open(display_file, "w") as fd:
            self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd.fileno()), "-noreset", "-nolisten", "tcp",
                                          "-screen", "0", "640x480x24"], pass_fds=(fd.fileno(),),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def number():
            with open(display_file) as f:
                text = f.read()
            return text.strip() if text.endswith("\n") else None

        display = self._wait(number, 30, "Xvfb did not start")
        home = os.path.join(self.work, "home")
        os.makedirs(home, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=":" + display, HOME=home, SDL_AUDIODRIVER="dummy")
        self.env.pop("WAYLAND_DISPLAY", None)

    def start_machine(self, tape):
        """A fresh 48K machine with `tape` in its tape deck, once its window shows."""
        self.stop_machine()
        with open(os.path.join(self.work, "fuse.out"), "w") as log:
            self.fuse = subprocess.Popen(
                ["fuse-sdl", "--machine", "48", "--rom-48", ROM, "--no-sound", "--traps", "--no-auto-load",
                 "--tape", tape, "--no-confirm-actions", "--no-autosave-settings"],
                env=self.env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, cwd=self.work)

        def window():
            if self.fuse.poll() is not None:
                raise SpectrumError(f"FUSE ended ({self.fuse.returncode}): {self._fuse_output()}")
            found = self._xdotool("search", "--name", "^Fuse").split()
            return found[0] if found else None

        self.window = self._wait(window, 30, "FUSE's window did not appear")

    def stop_machine(self):
        if self.fuse is not None:
            if self.fuse.poll() is None:
                self.fuse.kill()
            self.fuse.wait()
        self.fuse = None
        self.window = None

    def stop(self):
        self.stop_machine()
        if self.xvfb is not None:
            self.xvfb.kill()
            self.xvfb.wait()
            self.xvfb = None

    def _fuse_output(self):
        with open(os.path.join(self.work, "fuse.out"), errors="replace") as f:
            return f.read().strip()

    # ---- keys and screen ----

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout

    def press(self, *keys):
        """Presses keys one after another, each an X key name with any modifiers
        held around it ("ctrl+p": FUSE's Control is the Spectrum's Symbol Shift),
        in one run of xdotool."""
        chain = []
        for key in keys:
            *modifiers, name = key.split("+")
            chain += [word for m in modifiers for word in ("keydown", m)] + ["keydown", name]
            chain += ["sleep", str(self.KEY_HOLD), "keyup", name]
            chain += [word for m in reversed(modifiers) for word in ("keyup", m)]
            chain += ["sleep", str(self.KEY_GAP)]
        self._xdotool(*chain)

    def screen(self):
        """The screen as FUSE's window shows it now."""
        picture = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"], env=self.env,
                                 capture_output=True)
        if picture.returncode != 0:
            raise SpectrumError(f"no picture of FUSE's window: {picture.stderr.decode(errors='replace')}")
        return Screen(picture.stdout, WINDOW_WIDTH, WINDOW_HEIGHT)

    def picture(self, path):
        """Saves what FUSE's window shows as a PNG picture; whether it could."""
        return self.window is not None and subprocess.run(
            ["import", "-window", self.window, path], env=self.env, capture_output=True).returncode == 0

    def wait_for(self, check, seconds, what):
        """Reads the screen until `check(screen)` gives an empty list of
        differences; the screen then. After `seconds`, raises SpectrumError with
        the last differences and the screen as it was read."""
        end = time.monotonic() + seconds
        while True:
            try:
                screen = self.screen()
            except SpectrumError as error:  # a window not yet drawn
                screen, differences = None, [str(error)]
            else:
                differences = check(screen)
                if not differences:
                    return screen
            if time.monotonic() > end:
                told = differences[:10] + ([f"... and {len(differences) - 10} more"] if len(differences) > 10 else [])
                raise SpectrumError(f"{what} did not show in {seconds} s:\n  " + "\n  ".join(told) +
                                    ("\nThe screen:\n" + screen.describe() if screen else ""))
            time.sleep(0.2)

    # ---- loading ----

    def load(self, tape, tries=3):
        """Starts a machine with `tape`, types LOAD "" and presses Enter, reading
        each step back from the screen: an edit line that does not read as typed
        (a key the emulator missed) starts the machine anew, an Enter that the
        ROM did not take is pressed again (each at most `tries` times)."""
        typed = 'load ""'
        for attempt in range(tries):
            self.start_machine(tape)
            # The ROM is ready for keys once it shows its copyright line.
            self.wait_for(lambda s: [] if "©" in s.text(ROWS - 1) else ["no copyright line"], 30,
                          "the ROM's copyright line")
            self._xdotool("windowfocus", "--sync", self.window)
            self.press("l", "o", "a", "d", "space", "ctrl+p", "ctrl+p")
            try:
                self.wait_for(lambda s: [] if s.text(ROWS - 1).startswith(typed) else
                              [f"the edit line reads {s.text(ROWS - 1).rstrip()!r}"], 2, "the typed command")
            except SpectrumError as error:
                if attempt + 1 == tries:
                    raise
                # Said, so that a run that needed it can be told from one that did not.
                print(f"spectrum: starting again: {error}", file=sys.stderr)
                continue
            # Enter, until the edit line is taken (the ROM clears it to load).
            for _ in range(tries):
                self.press("Return")
                try:
                    self.wait_for(lambda s: [f"the edit line still reads {typed!r}"]
                                  if s.text(ROWS - 1).startswith(typed) else [], 3, "the command taken")
                    return self
                except SpectrumError:
                    print("spectrum: Enter not taken, pressed again", file=sys.stderr)
                    continue
            raise SpectrumError(f"Enter was not taken {tries} times")

    @staticmethod
    def _wait(probe, seconds, message):
        end = time.monotonic() + seconds
        while True:
            value = probe()
            if value:
                return value
            if time.monotonic() > end:
                raise SpectrumError(message)
            time.sleep(0.05)


def tools_missing():
    """The programs this needs that the machine lacks (scripts/setup.sh installs them)."""
    missing = [tool for tool in ("fuse-sdl", "Xvfb", "xdotool", "import") if shutil.which(tool) is None]
    if not os.path.exists(ROM):
        missing.append(ROM)
    return missing
