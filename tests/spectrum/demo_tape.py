"""make demo's Spectrum step (scripts/demo.d/48-spectrum.sh): the files of a
test program, and a picture of the Spectrum's screen once a tape has loaded it
and it runs.

usage: demo_tape.py files FOLDER            the program and its code as hobeta files
       demo_tape.py picture TAPE PICTURE    load TAPE, wait for the program's screen,
                                            save it (twice the size) as PICTURE
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from programs import Program, write_hobeta  # noqa: E402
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


COMMANDS = {"files": (files, 1), "picture": (picture, 2)}


def main(argv):
    if not argv or argv[0] not in COMMANDS or len(argv) - 1 != COMMANDS[argv[0]][1]:
        sys.exit(__doc__)
    try:
        COMMANDS[argv[0]][0](*argv[1:])
    except SpectrumError as error:
        sys.exit(str(error))


if __name__ == "__main__":
    main(sys.argv[1:])
