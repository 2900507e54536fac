"""The viewer plug-in (Vidok.wlx, Linux build) in Double Commander: F3 on a
program inside a tape (opened through Gostra) shows its listing in the host's
viewer window, F3 on a screen inside a disk (opened through Parvel) shows the
picture at the scale and place the host's picture options ask for, and quick
view (Ctrl+Q) follows the cursor through a tape's entries by ListLoadNext.

The host's own viewer is told apart from ours by what is drawn: the listing's
lines (the host's text viewer would show the program's raw bytes, whose
keywords are single tokens) and the picture itself, found pixel for pixel in
a picture of the display (the host shows a .C file as text or bytes).

Run one case: python3 viewer_test.py ViewerTest.test_program_in_tape
Environment: LINUX_BIN, TEST_TMP (from CTest), DC_PROBE_DIR (text_log.so and
probe_wlx.wlx)."""
import os
import shutil
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "spectrum"))
import host_ops  # noqa: E402
from dc_host import Host, HostError  # noqa: E402
from programs import CODE_TYPE, Program, header, parvel_name, tap_tape  # noqa: E402

LINUX_BIN = os.environ.get("LINUX_BIN", "")
TMP = os.path.join(os.environ.get("TEST_TMP", "/tmp"), "doublecmd", "viewer")
PROBES = os.environ.get("DC_PROBE_DIR", "")
# Every file short enough to be one of ours, as the plug-in's detect string says.
DETECT = "SIZE<66561"
CANVAS = (0x30, 0x30, 0x30)  # around the picture
# The host's picture options: stretch to the window (both ways), centred.
STRETCH = {"ImageStretch": "True", "ImageStretchLargeOnly": "False", "ImageCenter": "True"}

FIRST = Program(name="PROG1", code_name="CODE1", text="FIRST PROGRAM", border=1, paper=6, ink=2,
                band_row=10, band_colour=8 + 5, value=12345)
SECOND = Program(name="PROG2", code_name="CODE2", text="SECOND PROGRAM", border=2, paper=5, ink=1,
                 band_row=14, band_colour=8 + 4, value=54321)


def screen_bytes(seed):
    """6912 bytes: a bitmap of stripes and noise, and every attribute there is
    (BRIGHT and FLASH among them)."""
    state = 0x2545F491 + seed
    bitmap = bytearray()
    for _ in range(6144):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        bitmap.append((state >> 16) & 0xFF)
    return bytes(bitmap) + bytes((k * 37 + seed) & 0xFF for k in range(768))


def spectrum_picture(screen):
    """The screen as the Spectrum shows it (FLASH in its first phase): rows of
    (r, g, b), 256 x 192, in FUSE's colours (0xC0, bright 0xFF)."""
    rows = []
    for y in range(192):
        row = []
        for column in range(32):
            pixels = screen[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | column]
            attribute = screen[6144 + (y // 8) * 32 + column]
            level = 0xFF if attribute & 0x40 else 0xC0
            ink, paper = attribute & 7, (attribute >> 3) & 7
            for bit in range(8):
                number = ink if pixels & (0x80 >> bit) else paper
                row.append(tuple(level if number & b else 0 for b in (2, 4, 1)))
        rows.append(row)
    return rows


class Shot:
    """A picture of the display, read back pixel by pixel."""

    def __init__(self, host):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=host.env,
                             capture_output=True, check=True).stdout
        size = subprocess.run(["xdotool", "getdisplaygeometry"], env=host.env, capture_output=True, text=True,
                              check=True).stdout
        self.width, self.height = map(int, size.split())
        if len(raw) != self.width * self.height * 3:
            raise AssertionError(f"a picture of {len(raw)} bytes is not {self.width}x{self.height}")
        self.raw = raw

    def row(self, y):
        return self.raw[3 * self.width * y:3 * self.width * (y + 1)]

    def pixel(self, x, y):
        return tuple(self.raw[3 * (self.width * y + x):3 * (self.width * y + x) + 3])

    def canvas_around(self, left, top, width, height):
        """The viewer's canvas around a picture at (left, top) of width x
        height: how far the canvas colour reaches from its middle row and
        column, as (left, top, width, height)."""
        middle_x, middle_y = left + width // 2, top + height // 2
        x0, x1, y0, y1 = left, left + width, top, top + height
        while x0 > 0 and self.pixel(x0 - 1, middle_y) == CANVAS:
            x0 -= 1
        while x1 < self.width and self.pixel(x1, middle_y) == CANVAS:
            x1 += 1
        while y0 > 0 and self.pixel(middle_x, y0 - 1) == CANVAS:
            y0 -= 1
        while y1 < self.height and self.pixel(middle_x, y1) == CANVAS:
            y1 += 1
        return x0, y0, x1 - x0, y1 - y0

    def find(self, picture, factor):
        """Where `picture` (rows of (r, g, b)) shows scaled `factor` times: the
        (x, y) of its top left corner, or None."""
        rows = [b"".join(bytes(p) * factor for p in row) for row in picture]
        for y in range(self.height - len(rows) * factor + 1):
            at = self.row(y).find(rows[0])
            while at >= 0:
                if at % 3 == 0 and all(self.row(y + k)[at:at + len(rows[0])] == rows[k // factor]
                                       for k in range(len(rows) * factor)):
                    return at // 3, y
                at = self.row(y).find(rows[0], at + 1)
        return None


class ViewerTest(unittest.TestCase):
    def setUp(self):
        for library in ("Vidok.wlx", "Gostra.wcx", "Parvel.wcx", "vidok_list", "host"):
            if not os.path.exists(os.path.join(LINUX_BIN, library)):
                self.skipTest(f"{library} is not built (make linux)")
        self.work = os.path.join(TMP, self.id().split(".")[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.host = None

    def tearDown(self):
        if self.host is not None:
            host_ops.stop(self, self.host, self.work)

    def start_host(self, packer, viewer=None, options=None, environment=None):
        library, text_log = os.path.join(LINUX_BIN, "Vidok.wlx"), os.path.join(PROBES, "text_log.so")
        self.host = Host(os.path.join(self.work, "host"),
                         packers=[(packer[0], os.path.join(LINUX_BIN, packer[1]), 159)],
                         text_log=text_log if os.path.exists(text_log) else None,
                         viewers=[("Vidok", viewer or library, DETECT)], viewer_options=options,
                         environment=environment)
        return self.host

    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def tape(self, files):
        return self.write("viewer.tap", tap_tape(files))

    def listing(self, image, packer, entry):
        """The listing the viewer's core makes of `entry` copied out of `image`
        through the Linux build (vidok_list): its lines."""
        out = os.path.join(self.work, "copied")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        subprocess.run([os.path.join(LINUX_BIN, "host"), "extract", os.path.join(LINUX_BIN, packer), image, out,
                        entry, "--config-dir=" + self.work], check=True, capture_output=True)
        result = subprocess.run([os.path.join(LINUX_BIN, "vidok_list"), os.path.join(out, entry)],
                                capture_output=True, text=True, check=True)
        return result.stdout.splitlines()

    def wait_texts(self, mark, lines, what):
        """Waits until the host has drawn `lines` one after another since `mark`."""
        def drawn():
            texts = self.host.texts_since(mark)
            at = 0
            for line in lines:
                try:
                    at = texts.index(line, at) + 1
                except ValueError:
                    return False
            return True
        self.host.wait(drawn, 20, f"{what} was not drawn; drawn: {self.host.texts_since(mark)[-30:]}")

    def picture_shown(self, screen, factor=None):
        """Waits until `screen` shows on the display, scaled and placed in the
        viewer's canvas as the plug-in places it: the largest whole factor that
        fits the canvas (or `factor`), centred. Its factor."""
        picture = spectrum_picture(screen)
        found = {}

        def placed():
            shot = Shot(self.host)
            for scale in range(6, 0, -1):
                corner = shot.find(picture, scale)
                if corner is not None:
                    break
            else:
                found.update(corner=None)
                return False
            left, top, width, height = shot.canvas_around(*corner, 256 * scale, 192 * scale)
            expected = factor or max(1, min(width // 256, height // 192))
            found.update(corner=corner, factor=scale, canvas=(left, top, width, height), expected=expected)
            return scale == expected and corner == (left + (width - 256 * scale) // 2,
                                                    top + (height - 192 * scale) // 2)

        try:
            self.host.wait(placed, 20, "")
        except HostError:
            shot = os.path.join(self.work, "picture.png")
            self.host.picture(shot)
            self.fail(f"the screen was not shown as placed: {found}; the display: {shot}")
        return found["factor"]

    # ---- the cases ----

    def test_program_in_tape(self):
        code = bytes(range(200))
        tape = self.tape(FIRST.files(os.path.join(self.work, "basic"))[:1] +
                         [(header(CODE_TYPE, "DATA", len(code), 32768, 32768), code)])
        entry = "000!   PROG1.B"
        expected = self.listing(tape, "Gostra.wcx", entry)
        self.assertIn("  10 BORDER 1: PAPER 6: INK 2: CLS", expected)
        self.assertIn('# t$ = "FIRST PROGRAM"', expected)
        host = self.start_host(("tap", "Gostra.wcx"))
        host.open_image(tape, self.work)
        host.key("Home", "Down")
        mark = host.mark()
        host.command("cm_View")
        viewer = host.wait_window(f"{entry}$")
        self.wait_texts(mark, expected, "the listing")
        # The viewer's status bar names the plug-in that shows the file.
        self.assertIn("Vidok", host.texts_since(mark))
        host.picture(os.path.join(self.work, "program.png"))
        self.assertTrue(host.alive())
        self.assertIsNotNone(viewer)

    def screen_in_disk(self, options):
        screen = screen_bytes(1)
        name = parvel_name(header(CODE_TYPE, "TITLE", 6912, 16384, 32768))
        source = os.path.join(self.work, "files")
        os.makedirs(source)
        with open(os.path.join(source, name), "wb") as f:
            f.write(screen)
        disk = os.path.join(self.work, "viewer.mbd")
        subprocess.run([os.path.join(LINUX_BIN, "host"), "pack", os.path.join(LINUX_BIN, "Parvel.wcx"), disk,
                        source, name, "--config-dir=" + self.work], check=True, capture_output=True)
        host = self.start_host(("mbd", "Parvel.wcx"), options=options)
        host.open_image(disk, self.work)
        # Parvel lists it with its numbers in a column of their own.
        rows = [line.split("\t")[0] for line in host.copy("cm_CopyFileDetailsToClip").splitlines()]
        self.assertEqual(len(rows), 1, rows)
        self.assertRegex(rows[0], r"^TITLE\.3 +1B00 4000 8000 0000 FF 00$")
        host.key("Home", "Down")
        host.command("cm_View")
        viewer = host.wait_window("TITLE.3 ")
        factor = self.picture_shown(screen, factor=None if options else 1)
        self.assertIsNotNone(viewer)
        host.picture(os.path.join(self.work, "screen.png"))
        return factor

    def test_screen_in_disk_stretched(self):
        # The viewer's window is larger than twice the screen: stretched, it is scaled.
        self.assertGreaterEqual(self.screen_in_disk(STRETCH), 2)

    def test_screen_in_disk_own_size(self):
        # The host's default: stretch only what is larger than the window.
        self.assertEqual(self.screen_in_disk(None), 1)

    def test_quick_view_follows_cursor(self):
        probe = os.path.join(PROBES, "probe_wlx.wlx")
        if not os.path.exists(probe):
            self.skipTest("DC_PROBE_DIR holds no probe_wlx.wlx")
        screen = screen_bytes(2)
        first, second = FIRST.files(os.path.join(self.work, "basic")), SECOND.files(os.path.join(self.work, "basic"))
        tape = self.tape([first[0], (header(CODE_TYPE, "SCREEN", 6912, 16384, 32768), screen), second[0],
                          first[1]])
        entries = ["000!   PROG1.B", "001!   SCREEN.C", "002!   PROG2.B", "003!   CODE1.C"]
        listings = [self.listing(tape, "Gostra.wcx", entries[0]), None, self.listing(tape, "Gostra.wcx", entries[2])]
        log = os.path.join(self.work, "probe.log")
        host = self.start_host(("tap", "Gostra.wcx"), viewer=probe,
                               environment={"DC_PROBE_LOG": log, "DC_PROBE_WLX": os.path.join(LINUX_BIN, "Vidok.wlx")})
        host.open_image(tape, self.work)

        def calls():
            with open(log) as f:
                return [line for line in f.read().splitlines() if line.startswith("ListLoad")]

        def expect_calls(expected):
            host.wait(lambda: os.path.exists(log) and calls() == expected, 20,
                      f"calls {calls() if os.path.exists(log) else []}, expected {expected}")

        host.key("Home", "Down")
        mark = host.mark()
        host.command("cm_QuickView")
        expect_calls([f"ListLoad [{entries[0]}] -> 1"])
        self.wait_texts(mark, listings[0], "the first program's listing")
        # Down the tape: each entry the viewer shows is loaded into the same window.
        host.key("Down")
        expect_calls([f"ListLoad [{entries[0]}] -> 1", f"ListLoadNext [{entries[1]}] -> 0"])
        self.picture_shown(screen, factor=1)
        mark = host.mark()
        host.key("Down")
        expect_calls([f"ListLoad [{entries[0]}] -> 1", f"ListLoadNext [{entries[1]}] -> 0",
                      f"ListLoadNext [{entries[2]}] -> 0"])
        self.wait_texts(mark, listings[2], "the second program's listing")
        host.picture(os.path.join(self.work, "quick-view.png"))
        # A code block that is no screen: refused, and the host shows it itself.
        host.key("Down")
        expect_calls([f"ListLoad [{entries[0]}] -> 1", f"ListLoadNext [{entries[1]}] -> 0",
                      f"ListLoadNext [{entries[2]}] -> 0", f"ListLoadNext [{entries[3]}] -> 1",
                      f"ListLoad [{entries[3]}] -> 0"])
        self.assertTrue(host.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
