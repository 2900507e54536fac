"""make demo's Spectrum step (scripts/demo.d/48-spectrum.sh): the files of a
test program, and a picture of the Spectrum's screen once a tape has loaded it
and it runs.

usage: demo_tape.py files FOLDER            the program and its code as hobeta files
       demo_tape.py picture TAPE PICTURE    load TAPE, wait for the program's screen,
                                            save it (twice the size) as PICTURE
       demo_tape.py viewer TAPE             a tape for the viewer's step: the
                                            program, then a screen
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from programs import CODE_TYPE, Program, header, tap_tape, write_hobeta  # noqa: E402
from screens import demo_screen  # noqa: E402
from spectrum import Spectrum, SpectrumError  # noqa: E402

DEMO = Program(name="DEMO", code_name="DEMOCODE", text="GOSTRA WROTE THIS TAPE", border=5, paper=7, ink=1,
               band_row=12, band_colour=8 + 2, value=2024)


def files(folder):
    os.makedirs(folder, exist_ok=True)
    for name in write_hobeta(folder, DEMO.files(folder.rstrip("/") + "-basic")):
        print(name)


def picture(tape, path):
    work = os.path.join(os.path.dirname(os.path.abspath(path)), "spectrum-fuse")
    with Spectrum(work) as spectrum:
        try:
            spectrum.load(tape)
            spectrum.wait_for(DEMO.differences, 30, "the program's screen")
        finally:
            if spectrum.picture(path):
                subprocess.run(["convert", path, "-scale", "200%", path], check=True)


def viewer(tape):
    work = os.path.splitext(os.path.abspath(tape))[0] + "-basic"
    screen = demo_screen([(2, 6, "VIDOK SHOWS SCREENS", 2, 6, True),
                          (5, 2, "copied out of a tape,", 1, 7, False),
                          (6, 2, "a disk or a multi-disk image", 1, 7, False),
                          (9, 2, "in the Spectrum's colours", 7, 1, True),
                          (11, 2, "scaled by whole steps", 0, 5, False),
                          (14, 2, "FLASH", 6, 2, True)])
    # The FLASH word flashes on the Spectrum; the viewer shows its first phase.
    screen = screen[:6144] + bytes(a | 0x80 if 14 * 32 + 2 <= k < 14 * 32 + 7 else a
                                   for k, a in enumerate(screen[6144:]))
    with open(tape, "wb") as f:
        f.write(tap_tape(DEMO.files(work)[:1] + [(header(CODE_TYPE, "SCREEN", 6912, 16384, 32768), screen)]))


COMMANDS = {"files": (files, 1), "picture": (picture, 2), "viewer": (viewer, 1)}


def main(argv):
    if not argv or argv[0] not in COMMANDS or len(argv) - 1 != COMMANDS[argv[0]][1]:
        sys.exit(__doc__)
    try:
        COMMANDS[argv[0]][0](*argv[1:])
    except SpectrumError as error:
        sys.exit(str(error))


if __name__ == "__main__":
    main(sys.argv[1:])
