"""Tapes that the plug-ins wrote, loaded and run by a ZX Spectrum (FUSE's 48K
machine with the OpenSE BASIC ROM, spectrum.py): the program's screen, read
back cell by cell, says that every header and data block arrived as the
Spectrum needs it.

Each case runs through one build: the 64-bit DLLs under Wine (host.exe) or the
Linux libraries (the Linux host). Environment (from CTest): WIN64_BIN,
LINUX_BIN, TEST_TMP; for Wine WINEPREFIX and DISPLAY (scripts/with-display).
A failing load leaves FUSE's screen as <tape>.screen.png beside the tape in
TEST_TMP/spectrum/<case>/.

Run one case by hand (TEST_TMP then defaults to build/test-tmp):
  scripts/with-display python3 tests/spectrum/spectrum_test.py SpectrumTest.test_<case>
"""
import dataclasses
import os
import shutil
import sys
import unittest

sys.dont_write_bytecode = True  # nothing of a run left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plugins import LinuxBuild, WindowsBuild  # noqa: E402
from programs import FORMS, HEADER_FLAG, Program, tap_block, tap_tape, tzx_tape  # noqa: E402
from spectrum import ROWS, Spectrum, SpectrumError, tools_missing  # noqa: E402
import screens  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEST_TMP = os.environ.get("TEST_TMP", os.path.join(ROOT, "build", "test-tmp"))

# From Enter to the program's screen takes well under a second with FUSE's
# tape traps; the margin is for a machine busy with other tests.
LOAD_SECONDS = 30

FIRST = Program(name="PROG1", code_name="CODE1", text="FIRST PROGRAM", border=1, paper=6, ink=2,
                band_row=10, band_colour=8 + 5, value=12345)
SECOND = Program(name="PROG2", code_name="CODE2", text="SECOND PROGRAM", border=2, paper=5, ink=1,
                 band_row=14, band_colour=8 + 4, value=54321)


class SpectrumTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        missing = tools_missing() + [tool for tool in ("zmakebas",) if shutil.which(tool) is None]
        if missing:
            raise RuntimeError(f"missing {', '.join(missing)}: scripts/setup.sh installs them")

    def setUp(self):
        self.work = os.path.join(TEST_TMP, "spectrum", self._testMethodName.removeprefix("test_"))
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.spectrum = Spectrum(os.path.join(self.work, "fuse"))
        self.spectrum.start_display()
        self.addCleanup(self.spectrum.stop)

    def build(self, kind):
        build = kind(os.path.join(self.work, "plugins"))
        missing = build.missing()
        if missing:
            self.fail(f"the {build.name} build is missing {', '.join(missing)} (make win64 linux)")
        return build

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    # ---- the Spectrum ----

    def on_spectrum(self, tape, step):
        """Runs `step` (on self.spectrum) for `tape`; its result. A failing step
        fails the case and leaves FUSE's screen beside the tape."""
        try:
            return step()
        except SpectrumError as error:
            failure = str(error)
        self.fail(f"{failure}\nFUSE's screen: {self.keep_screen(tape)}")

    def keep_screen(self, tape):
        picture = tape + ".screen.png"
        return picture if self.spectrum.picture(picture) else "(no picture)"

    def load(self, tape):
        self.on_spectrum(tape, lambda: self.spectrum.load(tape))

    def expect_runs(self, tape, program):
        """Loads `tape` and waits for `program`'s screen."""
        self.load(tape)
        self.on_spectrum(tape, lambda: self.spectrum.wait_for(
            program.differences, LOAD_SECONDS, f"{program.name}'s screen from {os.path.basename(tape)}"))

    # ---- a program copied in from files of each form ----

    def copy_in(self, kind, form):
        """The first program and its code, written as files of `form`, copied
        into a new TAP and a new TZX tape; each tape loads and runs."""
        build = self.build(kind)
        program = dataclasses.replace(FIRST, text=f"{form.upper()} FILES, {build.name.upper()}")
        folder = self.path("files")
        os.makedirs(folder)
        names = FORMS[form](folder, program.files(self.path("basic")))
        gostra = build.plugin("Gostra")
        for extension in ("tap", "tzx"):
            tape = self.path(f"{form}.{extension}")
            build.pack(gostra, tape, folder, names)
            self.expect_runs(tape, program)

    def test_hobeta_files_windows(self):
        self.copy_in(WindowsBuild, "hobeta")

    def test_hobeta_files_linux(self):
        self.copy_in(LinuxBuild, "hobeta")

    def test_parvel_names_windows(self):
        self.copy_in(WindowsBuild, "parvel")

    def test_parvel_names_linux(self):
        self.copy_in(LinuxBuild, "parvel")

    # The parameters of a TR-DOS name travel in the file's creation time, which
    # a Linux file has not: this form is the Windows build's alone.
    def test_trdos_names_with_parameters_windows(self):
        self.copy_in(WindowsBuild, "trdos")

    # ---- deleting ----

    def delete_first_program(self, kind, extension, make_tape):
        """A tape of two programs with the first program's file deleted: the
        tape of the other three files, and LOAD "" passes the first code block by
        and runs the second program."""
        build = self.build(kind)
        files = FIRST.files(self.path("basic")) + SECOND.files(self.path("basic"))
        tape = self.write(f"two.{extension}", make_tape(files))
        gostra = build.plugin("Gostra")
        names = build.names(gostra, tape)
        self.assertEqual(4, len(names), names)
        build.delete(gostra, tape, names[:1])
        self.assertEqual(make_tape(files[1:]), self.read(tape))
        self.expect_runs(tape, SECOND)

    def test_delete_first_program_windows(self):
        self.delete_first_program(WindowsBuild, "tap", tap_tape)

    def test_delete_first_program_linux(self):
        self.delete_first_program(LinuxBuild, "tzx", tzx_tape)

    # ---- tape, MB-02 disk, tape ----

    def tape_disk_tape(self, kind, extension, make_tape):
        """A tape's files copied out in the Parvel form, into a new disk, out of
        the disk and into a new tape: the same tape, byte for byte, and it runs."""
        build = self.build(kind)
        original = self.write(f"original.{extension}", make_tape(FIRST.files(self.path("basic"))))
        gostra = build.plugin("Gostra", ["ParvelCompatible=1"])
        names = build.names(gostra, original)
        build.extract(gostra, original, self.path("from-tape"))
        parvel = build.plugin("Parvel")
        disk = self.path("disk.mbd")
        build.pack(parvel, disk, self.path("from-tape"), names, new_disk=True)
        on_disk = build.names(parvel, disk)
        self.assertEqual(len(names), len(on_disk), on_disk)
        build.extract(parvel, disk, self.path("from-disk"))
        back = self.path(f"back.{extension}")
        build.pack(build.plugin("Gostra"), back, self.path("from-disk"), on_disk)
        self.assertEqual(self.read(original), self.read(back))
        self.expect_runs(back, FIRST)

    def test_tape_disk_tape_windows(self):
        self.tape_disk_tape(WindowsBuild, "tap", tap_tape)

    def test_tape_disk_tape_linux(self):
        self.tape_disk_tape(LinuxBuild, "tzx", tzx_tape)

    # ---- a screen in the viewer and on the Spectrum ----

    def viewed_screen(self, build, screen, name="SCREEN"):
        """`screen` on a tape (after a program that loads it with LOAD ""SCREEN$),
        copied out of the tape by Gostra and shown by the viewer at its own size:
        (the tape, the viewer's colour indices)."""
        tape = self.write(f"{name.lower()}.tap", screens.loader_tape(self.path("basic"), screen, name))
        out = self.path(f"copied-{name.lower()}")
        build.extract(build.plugin("Gostra"), tape, out)
        [copied] = [n for n in os.listdir(out) if name in n]
        picture = self.path(f"{name.lower()}.viewer.png")
        build.view(os.path.join(out, copied), picture)
        return tape, screens.picture_indices(picture)

    def test_viewer_screen_windows(self):
        """The viewer's picture of a screen copied out of a tape equals, pixel for
        pixel, what the Spectrum shows once it loaded the screen from that tape:
        every picture of FUSE matches it in the first FLASH phase or in the
        second (flashing cells swapped), and both phases are seen (screens.py)."""
        screen = screens.test_screen()
        self.assertTrue(any(screen[6144 + k] & 0x80 for k in range(768)) and
                        any(screen[6144 + k] & 0x40 for k in range(768)))
        tape, shown = self.viewed_screen(self.build(WindowsBuild), screen)
        self.assertEqual(screens.first_phase_wrong(shown, screen), [])
        swapped = screens.second_phase(shown, screen)
        self.assertNotEqual(shown, swapped)
        self.load(tape)
        seen = set()

        def both_phases(fuse):
            first, second = screens.differences(fuse, shown), screens.differences(fuse, swapped)
            if not first:
                seen.add("first")
            if not second:
                seen.add("second")
            if seen == {"first", "second"}:
                return []
            return [f"phases seen so far: {sorted(seen)}",
                    f"{len(first)} pixels differ from the viewer's, first {first[:3]}",
                    f"{len(second)} pixels differ from its second phase, first {second[:3]}"]

        self.on_spectrum(tape, lambda: self.spectrum.wait_for(both_phases, LOAD_SECONDS,
                                                              "the viewer's picture in both FLASH phases"))

    def test_viewer_control_changed_cell(self):
        """The comparison can fail: the viewer shows the screen with one cell's
        colours changed (not flashing); FUSE, loading the unchanged screen,
        differs from it in that cell alone, in either FLASH phase."""
        screen = screens.test_screen()
        column, row = 9, 13
        cell = 6144 + row * 32 + column
        changed = bytearray(screen)
        changed[cell] = (screen[cell] ^ 0x3F) & 0x7F  # other INK and PAPER, no FLASH
        self.assertFalse(screen[cell] & 0x80)
        build = self.build(WindowsBuild)
        tape, _ = self.viewed_screen(build, screen)
        _, shown_changed = self.viewed_screen(build, bytes(changed), name="CHANGED")
        self.load(tape)
        found = {}

        def loaded(fuse):
            # Once FUSE shows the screen, everything but the changed cell agrees.
            for indices in (shown_changed, screens.second_phase(shown_changed, bytes(changed))):
                wrong = screens.differences(fuse, indices)
                if wrong and screens.cells_of(wrong) == [(column, row)]:
                    found["wrong"] = wrong
                    return []
            return ["the screen has not loaded yet, or differs elsewhere"]

        self.on_spectrum(tape, lambda: self.spectrum.wait_for(loaded, LOAD_SECONDS, "the loaded screen"))
        self.assertGreater(len(found["wrong"]), 0)

    # ---- the control ----

    def test_control_wrong_checksum(self):
        """The check can fail: the tape that runs the first program, with the
        checksum of the program's data block wrong, stops at the ROM's loading
        error, and its screen is not the program's."""
        files = FIRST.files(self.path("basic"))
        good = self.write("good.tap", tap_tape(files))
        self.expect_runs(good, FIRST)
        bad = bytearray(tap_tape(files))
        # After the program's header block: its data block's length, flag, data, checksum.
        checksum = len(tap_block(HEADER_FLAG, files[0][0])) + 2 + 1 + len(files[0][1])
        bad[checksum] ^= 0x01
        bad_tape = self.write("bad.tap", bytes(bad))
        self.load(bad_tape)
        screen = self.on_spectrum(bad_tape, lambda: self.spectrum.wait_for(
            lambda s: [] if "error" in s.text(ROWS - 1).lower() else ["no error report on the last line"],
            LOAD_SECONDS, "the ROM's loading error"))
        self.keep_screen(bad_tape)
        self.assertNotEqual([], FIRST.differences(screen), screen.describe())


if __name__ == "__main__":
    unittest.main()
