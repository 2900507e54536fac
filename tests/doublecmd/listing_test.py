"""The Linux builds in Double Commander: every sample image that the Windows build
opens, and every image make demo shows, is listed by the real host as the Windows
build lists it (paths with "/", sizes, dates, folders), and copying everything out
(F5) gives the Windows build's bytes, an entry the plug-in cannot read being the
host's error box, skipped. One host session opens the images of a folder one
after another; the Windows build lists and extracts them all in one Wine start.

Run one case: python3 listing_test.py ListingTest.test_tapes
Environment: LINUX_BIN, WIN64_BIN, SAMPLES_DIR, TEST_TMP (from CTest), DC_ONLY_IMAGES
(optional), DC_BUILD (dc_host: gtk or qt), and Wine's
WINEPREFIX and DISPLAY (scripts/with-display) for the Windows build."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_ops  # noqa: E402
import reference  # noqa: E402
from dc_host import Host  # noqa: E402

# Both builds list in one time zone away from UTC: BS-DOS dates are wall-clock
# times, and a Linux build that took them for UTC would show them shifted.
os.environ["TZ"] = "Europe/Prague"
LINUX_BIN = os.environ.get("LINUX_BIN", "")
SAMPLES = os.environ.get("SAMPLES_DIR", "")
TMP = os.path.join(os.environ.get("TEST_TMP", "/tmp"), "doublecmd")
# The host's message boxes are read from what it draws (tests/doublecmd/probe).
TEXT_LOG = os.path.join(os.environ.get("DC_PROBE_DIR", ""), "text_log.so")
# The library for each extension, and the capabilities the host stores for it.
PACKERS = {"mbd": ("Parvel.wcx", 159), "tap": ("Gostra.wcx", 159), "mbh": ("Lumeck.wcx", 23)}
# When set, only the images of these names (separated by ":") are opened: the
# same comparison on a few images, for a shorter run.
ONLY = [name for name in os.environ.get("DC_ONLY_IMAGES", "").split(":") if name]
# "host extract" prints one line per entry: its name and the call's result.
_EXTRACTED = re.compile(r"^ProcessFile extract (.*) -> .*: (-?\d+)$")


def as_rows(entries):
    return sorted((e.path, e.size, e.date, e.directory) for e in entries)


class ListingTest(unittest.TestCase):
    def check_folder(self, folder, ext):
        library = os.path.join(LINUX_BIN, PACKERS[ext][0])
        if not os.path.isdir(folder):
            self.skipTest(f"no samples in {folder}")
        if not os.path.exists(library):
            self.skipTest(f"{library} is not built (make linux)")
        images = sorted(n for n in os.listdir(folder) if n.lower().endswith("." + ext) and (not ONLY or n in ONLY))
        self.assertEqual(sorted(set(ONLY) - set(images)), [], f"DC_ONLY_IMAGES names no such .{ext} in {folder}")
        work = os.path.join(TMP, self.id().split(".")[-1], ext)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        windows = os.path.join(work, "windows")
        commands = []
        for name in images:
            image = os.path.join(folder, name)
            os.makedirs(os.path.join(windows, name))
            commands += [["list", reference.packer_for(image), image],
                         ["extract", reference.packer_for(image), image, os.path.join(windows, name)]]
        outputs = reference.run_batch(commands, work)
        expected = {}  # name: (listing rows, files, entries that fail to extract)
        for index, name in enumerate(images):
            entries, codes = reference.listing_of(outputs[2 * index])
            if codes.get("OpenArchive") == 0:
                failing = sorted(m.group(1) for m in map(_EXTRACTED.match, outputs[2 * index + 1].splitlines())
                                 if m and m.group(2) != "0")
                expected[name] = (as_rows(entries), reference.files_under(os.path.join(windows, name)), failing)
        self.assertTrue(expected, f"the Windows build opens none of {images}")
        with Host(os.path.join(work, "host"), packers=[(ext, library, PACKERS[ext][1])],
                  text_log=TEXT_LOG if os.path.exists(TEXT_LOG) else None) as host:
            for index, name in enumerate(expected):
                image = os.path.join(folder, name)
                if index == 0:
                    host.open_image(image, work)
                else:
                    host.open_named(name)
                rows, files, failing = expected[name]
                with self.subTest(image=name):
                    self.assertEqual(as_rows(reference.host_entries(host.tree())), rows)
                out = os.path.join(work, "out", name)
                sizes = {path: len(data) for path, data in files.items()}
                errors = host_ops.copy_out(host, out, lambda: {
                    path: len(data) for path, data in reference.files_under(out).items()} == sizes)
                with self.subTest(image=name, copied="out"):
                    self.assertEqual(reference.files_under(out), files)
                    if host.preload:
                        self.assertEqual(host_ops.failed_extractions(errors), failing, errors)
                host.leave(image)
            self.assertTrue(host.alive())

    def test_disks(self):
        self.check_folder(os.path.join(SAMPLES, "mbd"), "mbd")

    def test_generated_disks(self):
        self.check_folder(os.path.join(SAMPLES, "generated"), "mbd")

    def test_tapes(self):
        self.check_folder(os.path.join(SAMPLES, "tap"), "tap")

    def test_multi_disk(self):
        self.check_folder(os.path.join(SAMPLES, "mbh"), "mbh")

    def test_demo_images(self):
        # The images make demo shows, made afresh by the program that makes them there.
        made = os.path.join(TMP, "demo-images")
        shutil.rmtree(made, ignore_errors=True)
        os.makedirs(made)
        program = os.path.join(reference.WIN64_BIN, "make_samples.exe")
        if not os.path.exists(program):
            self.skipTest(f"{program} is not built")
        with tempfile.TemporaryFile() as output:
            subprocess.run([os.path.join(reference.ROOT, "scripts", "wine-run"), program, made],
                           stdout=output, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, check=True)
        for ext in PACKERS:
            self.assertTrue(any(n.endswith("." + ext) for n in os.listdir(made)), f"no demo .{ext} image")
            self.check_folder(made, ext)


if __name__ == "__main__":
    unittest.main(verbosity=2)
