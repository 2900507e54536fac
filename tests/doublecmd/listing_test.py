"""The Linux builds in Double Commander: every sample image that the Windows build
opens is listed by the real host as the Windows build lists it (paths with "/",
sizes, dates, folders). One host session opens the images of a folder one after
another.

Run one case: python3 listing_test.py ListingTest.test_tapes
Environment: LINUX_BIN, WIN64_BIN, SAMPLES_DIR, TEST_TMP (from CTest), and Wine's
WINEPREFIX and DISPLAY (scripts/with-display) for the Windows build."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402
from dc_host import Host  # noqa: E402

# Both builds list in one time zone away from UTC: BS-DOS dates are wall-clock
# times, and a Linux build that took them for UTC would show them shifted.
os.environ["TZ"] = "Europe/Prague"
LINUX_BIN = os.environ.get("LINUX_BIN", "")
SAMPLES = os.environ.get("SAMPLES_DIR", "")
TMP = os.path.join(os.environ.get("TEST_TMP", "/tmp"), "doublecmd")
# The library for each extension, and the capabilities the host stores for it.
PACKERS = {"mbd": ("Parvel.wcx", 159), "tap": ("Gostra.wcx", 159), "mbh": ("Lumeck.wcx", 23)}


def as_rows(entries):
    return sorted((e.path, e.size, e.date, e.directory) for e in entries)


class ListingTest(unittest.TestCase):
    def check_folder(self, subfolder, ext):
        folder = os.path.join(SAMPLES, subfolder)
        library = os.path.join(LINUX_BIN, PACKERS[ext][0])
        if not os.path.isdir(folder):
            self.skipTest(f"no samples in {folder}")
        if not os.path.exists(library):
            self.skipTest(f"{library} is not built (make linux)")
        images = sorted(n for n in os.listdir(folder) if n.lower().endswith("." + ext))
        expected = {}
        for name in images:
            entries, codes = reference.windows_listing(os.path.join(folder, name))
            if codes.get("OpenArchive") == 0:
                expected[name] = as_rows(entries)
        self.assertTrue(expected, f"the Windows build opens none of {images}")
        work = os.path.join(TMP, self.id().split(".")[-1])
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        with Host(work, packers=[(ext, library, PACKERS[ext][1])]) as host:
            for index, name in enumerate(expected):
                image = os.path.join(folder, name)
                if index == 0:
                    host.open_image(image, work)
                else:
                    host.open_named(name)
                with self.subTest(image=name):
                    self.assertEqual(as_rows(reference.host_entries(host.tree())), expected[name])
                host.leave(image)

    def test_disks(self):
        self.check_folder("mbd", "mbd")

    def test_generated_disks(self):
        self.check_folder("generated", "mbd")

    def test_tapes(self):
        self.check_folder("tap", "tap")

    def test_multi_disk(self):
        self.check_folder("mbh", "mbh")


if __name__ == "__main__":
    unittest.main(verbosity=2)
