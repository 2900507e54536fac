"""The Linux builds in Double Commander, writing as a user does: files and folders
copied in (F5 from the other panel), entries deleted (F8) and a new tape made by
the host's pack command read back through the Windows build's listing and bytes,
and the image stays sound; the content plug-in's columns show the Windows
build's values; a damaged image gives the plug-in's message through the host,
which keeps running. (Copying out of every sample is in listing_test.py.)

Run one case: python3 transfer_test.py TransferTest.test_write_disk
Environment: LINUX_BIN, WIN64_BIN, SAMPLES_DIR, TEST_TMP (from CTest), DC_PROBE_DIR
(text_log.so, to read the host's message boxes), MBD_SOUND (the tests' BS-DOS
reader), and Wine's WINEPREFIX and DISPLAY (scripts/with-display)."""
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_ops  # noqa: E402
import reference  # noqa: E402
from dc_host import Host  # noqa: E402

os.environ["TZ"] = "Europe/Prague"
LINUX_BIN = os.environ.get("LINUX_BIN", "")
SAMPLES = os.environ.get("SAMPLES_DIR", "")
# A folder of its own: the probe tests, run beside these, name their cases alike.
TMP = os.path.join(os.environ.get("TEST_TMP", "/tmp"), "doublecmd", "transfer")
PROBES = os.environ.get("DC_PROBE_DIR", "")
MBD_SOUND = os.environ.get("MBD_SOUND", "")
# The library for each extension, and the capabilities the host stores for it.
PACKERS = {"mbd": ("Parvel.wcx", 159), "tap": ("Gostra.wcx", 159), "tzx": ("Gostra.wcx", 159),
           "mbh": ("Lumeck.wcx", 23)}
# "host extract" prints one line per entry: its name and the call's result.
_EXTRACTED = re.compile(r"^ProcessFile extract (.*) -> .*: (-?\d+)$")


def as_rows(entries):
    return sorted((e.path, e.size, e.date, e.directory) for e in entries)


def tape_problems(data):
    """What is wrong with a TAP tape's blocks: every length word must be followed
    by that many bytes, at least a flag and a checksum, whose exclusive or is 0,
    and the last block must end the file."""
    problems, at = [], 0
    while at < len(data):
        if at + 2 > len(data):
            return problems + [f"a length word cut at {at}"]
        length = data[at] | data[at + 1] << 8
        block = data[at + 2:at + 2 + length]
        if length < 2 or len(block) < length:
            return problems + [f"block at {at} of length {length}"]
        check = 0
        for byte in block:
            check ^= byte
        if check:
            problems.append(f"checksum of the block at {at}")
        at += 2 + length
    return problems


class TransferTest(unittest.TestCase):
    def setUp(self):
        for library in ("Parvel.wcx", "Gostra.wcx", "Lumeck.wcx", "Parvel.wdx"):
            if not os.path.exists(os.path.join(LINUX_BIN, library)):
                self.skipTest(f"{library} is not built (make linux)")
        if not os.path.isdir(SAMPLES):
            self.skipTest(f"no samples in {SAMPLES}")
        self.work = os.path.join(TMP, self.id().split(".")[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.host = None

    def tearDown(self):
        if self.host is not None:
            host_ops.stop(self, self.host, self.work)

    def start_host(self, *extensions, **options):
        text_log = os.path.join(PROBES, "text_log.so")
        self.host = Host(os.path.join(self.work, "host"),
                         packers=[(ext, os.path.join(LINUX_BIN, PACKERS[ext][0]), PACKERS[ext][1])
                                  for ext in extensions],
                         text_log=text_log if os.path.exists(text_log) else None, **options)
        return self.host

    def writable_copy(self, sample, name=None):
        """A copy of a sample the host may write, in a folder of its own."""
        folder = os.path.join(self.work, "images")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name or os.path.basename(sample))
        shutil.copyfile(sample, path)
        os.chmod(path, 0o644)
        return path

    def sources(self, files):
        """A folder holding `files` ({relative path: bytes}); its path."""
        folder = os.path.join(self.work, "src")
        shutil.rmtree(folder, ignore_errors=True)
        for name, data in files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        return folder

    # ---- in the host ----

    def refreshed_tree(self):
        self.host.command("cm_Refresh")
        self.host.idle(0.5)
        return as_rows(reference.host_entries(self.host.tree()))

    # ---- read back through the Windows build ----

    def windows_view(self, image):
        """(rows, {path: bytes}, problems): the Windows build's listing and
        extraction of `image`, and what is unsound in it."""
        out = os.path.join(self.work, "windows", os.path.basename(image))
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        listing, extracted = reference.run_batch(
            [["list", reference.packer_for(image), image],
             ["extract", reference.packer_for(image), image, out]], self.work)
        entries, codes = reference.listing_of(listing)
        self.assertEqual(codes.get("OpenArchive"), 0, listing)
        failed = [m.group(1) for m in map(_EXTRACTED.match, extracted.splitlines()) if m and m.group(2) != "0"]
        self.assertEqual(failed, [], extracted)
        files = {path.replace(os.sep, "/"): data for path, data in reference.files_under(out).items()}
        return as_rows(entries), files, self.problems(image)

    def problems(self, image):
        with open(image, "rb") as f:
            data = f.read()
        ext = image.rsplit(".", 1)[-1].lower()
        if ext == "mbd":
            result = subprocess.run([MBD_SOUND, image], capture_output=True, text=True)
            return [line for line in result.stdout.splitlines() if line.startswith("problem")] + \
                ([] if result.returncode in (0, 1) else [result.stderr])
        if ext == "tap":
            return tape_problems(data)
        if ext == "tzx":
            tap = image + ".back.tap"
            result = subprocess.run(["tapeconv", image, tap], capture_output=True, text=True)
            if result.returncode != 0:
                return [f"tapeconv: {result.stderr}"]
            with open(tap, "rb") as f:
                return tape_problems(f.read())
        return []

    # ---- the tests ----

    def check_unchanged_kept(self, before, after):
        """Every file of `before` ({path: bytes}) that `after` still lists has its bytes."""
        for path, data in before.items():
            if path in after:
                self.assertEqual(after[path], data, path)

    def test_write_disk(self):
        image = self.writable_copy(os.path.join(SAMPLES, "mbd", "mb02plus_boot-dma-fix_2018-09-18.mbd"))
        before_rows, before_files, before_problems = self.windows_view(image)
        self.assertFalse([p for p in before_problems if p.startswith("problem")], before_problems)
        new = {"hello.txt": os.urandom(3000), "DEMO/inner.bin": os.urandom(700),
               "DEMO/deep/x.bin": os.urandom(10)}
        host = self.start_host("mbd")
        host.open_image(image, self.sources(new))
        self.assertEqual(host_ops.copy_in(host), [])
        rows, files, problems = self.windows_view(image)
        self.assertEqual(self.refreshed_tree(), rows)
        self.assertEqual(problems, before_problems)
        added = sorted(set(files) - set(before_files))
        # A file copied in is named with its type and parameters after the name.
        self.assertEqual([re.sub(r"\.3 .*$", "", path) for path in added], sorted(new))
        for path in added:
            self.assertEqual(files[path], new[re.sub(r"\.3 .*$", "", path)], path)
        self.assertEqual({r[0] for r in rows} - {r[0] for r in before_rows} - set(added),
                         {"DEMO", "DEMO/deep"})
        self.check_unchanged_kept(before_files, files)

        # A file, a folder with its files and a tree with a folder in it.
        tma = next(p for p in before_files if p.startswith("tma.3 "))
        self.assertEqual(host_ops.delete_rows(host, [tma, "[Flash Tools]", "[DEMO]"]), [])
        rows, files, problems = self.windows_view(image)
        self.assertEqual(self.refreshed_tree(), rows)
        self.assertEqual(problems, before_problems)
        self.assertEqual(sorted(files), sorted([p for p in before_files if p != tma and not
                                                p.startswith("Flash Tools/")] + [added[-1]]))
        self.assertEqual({r[0] for r in rows}, {p for p in files})
        self.check_unchanged_kept(before_files, files)
        self.assertTrue(host.alive())

    def test_write_tapes(self):
        tap = self.writable_copy(os.path.join(SAMPLES, "tap", "sjasmplus_savetap_test.tap"))
        tzx = os.path.join(os.path.dirname(tap), "agr128b.tzx")
        subprocess.run(["tapeconv", os.path.join(SAMPLES, "tap", "diso_agr128b.tap"), tzx], check=True,
                       capture_output=True)
        new = {"TITLE.C": os.urandom(3000), "DEMO/inner.C": os.urandom(700)}
        src = self.sources(new)
        host = self.start_host("tap", "tzx")
        for index, image in enumerate((tap, tzx)):
            with self.subTest(image=os.path.basename(image)):
                before_rows, before_files, before_problems = self.windows_view(image)
                self.assertEqual(before_problems, [])
                if index == 0:
                    host.open_image(image, src)
                else:
                    host.open_named(os.path.basename(image))
                self.assertEqual(host_ops.copy_in(host), [])
                rows, files, problems = self.windows_view(image)
                self.assertEqual(self.refreshed_tree(), rows)
                self.assertEqual(problems, [])
                # A tape has no folders: what a folder held is appended after the rest.
                count = len(before_files)
                self.assertEqual(files, dict(before_files, **{f"{count:03}!   TITLE.C": new["TITLE.C"],
                                                              f"{count + 1:03}!   inner.C": new["DEMO/inner.C"]}))
                first = sorted(before_files)[0]
                self.assertEqual(host_ops.delete_rows(host, [first, f"{count:03}!   TITLE.C"]), [])
                rows, files, problems = self.windows_view(image)
                self.assertEqual(self.refreshed_tree(), rows)
                self.assertEqual(problems, [])
                # The entries after a deleted one are numbered again, their bytes kept.
                kept = [data for path, data in sorted(before_files.items()) if path != first] + [new["DEMO/inner.C"]]
                self.assertEqual([data for _, data in sorted(files.items())], kept)
                self.assertEqual([re.sub(r"^\d{3}!   ", "", p) for p in sorted(files)],
                                 [re.sub(r"^\d{3}!   ", "", p) for p in sorted(before_files) if p != first] +
                                 ["inner.C"])
                host.leave(image)
        self.assertTrue(host.alive())

    def test_write_multi_disk(self):
        image = self.writable_copy(os.path.join(SAMPLES, "mbh", "gen_tap2mbhdd_2slots.mbh"))
        size = os.path.getsize(image)
        before_rows, before_files, _ = self.windows_view(image)
        with open(os.path.join(SAMPLES, "mbd", "mb02plus_boot-dma-fix_2018-09-20.mbd"), "rb") as f:
            disk = f.read()
        host = self.start_host("mbh")
        host.open_image(image, self.sources({"1.mbd": disk}))
        # The disk is there already: the host asks, and Return overwrites it.
        asked = host_ops.copy_in(host)
        self.assertEqual(len(asked), 1, asked)
        self.assertRegex(asked[0], "^Overwrite:\n1.mbd\n")
        rows, files, _ = self.windows_view(image)
        self.assertEqual(self.refreshed_tree(), rows)
        # The disks carry the image's time, which the write changed.
        self.assertEqual([(r[0], r[1]) for r in rows], [(r[0], r[1]) for r in before_rows])
        self.assertEqual(os.path.getsize(image), size)
        # The slot holds the disk, then filler to its end; the other slot is as it was.
        self.assertEqual(files["0.mbd"], before_files["0.mbd"])
        self.assertEqual(files["1.mbd"][:len(disk)], disk)
        self.assertEqual(set(files["1.mbd"][len(disk):]), {0xFF})
        self.assertTrue(host.alive())

    def test_pack_new_tape(self):
        new = {"TITLE.C": os.urandom(2000), "notes.txt": b"spectrum\n" * 50}
        src = self.sources(new)
        out = os.path.join(self.work, "out")
        os.makedirs(out)
        host = self.start_host("tap")
        first = os.path.join(src, "TITLE.C")
        host.start(first, out)
        host.wait_cursor(first)
        host.command("cm_MarkMarkAll")
        host.command("cm_PackFiles")
        dialog = host.wait_window("^Pack files$")
        host.idle(0.5)
        # The target path is selected: typing replaces it.
        tape = os.path.join(out, "new.tap")
        host.type_text(tape, window=dialog)
        mark = host.mark()
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        self.assertEqual(host_ops.finish(host, lambda: os.path.exists(tape), mark), [])
        rows, files, problems = self.windows_view(tape)
        self.assertEqual(problems, [])
        # In the order the host lists them; a name without a tape type is cut to
        # the ten bytes of a header's name field.
        self.assertEqual(files, {"000!   notes.t": new["notes.txt"], "001!   TITLE.C": new["TITLE.C"]})
        self.assertEqual([row[0] for row in rows], ["000!   notes.t", "001!   TITLE.C"])
        self.assertTrue(host.alive())

    def test_damaged_image(self):
        # A tape whose last length word runs past its end lists what it holds, but
        # cannot take more: the plug-in says so in the host's box, the host then
        # says the call failed, and the tape is as it was.
        sample = os.path.join(SAMPLES, "tap", "diso_vastplus_trailing_garbage.tap")
        tape = self.writable_copy(sample)
        host = self.start_host("tap")
        if not host.preload:
            self.skipTest("no text_log.so in DC_PROBE_DIR: the host's boxes cannot be read")
        host.open_image(tape, self.sources({"TITLE.C": b"\x01\x02"}))
        _, mark = host_ops.start_copy_in(host)
        box, title, texts = host.read_box("^Gostra error$", mark)
        self.assertIn("TAP image is corrupted and cannot be modified.", texts)
        mark = host.mark()
        host.key("Return", window=box)
        box, title, texts = host.read_box("^Double Commander$", mark)
        host.key("Return", window=box)
        host.wait_window_gone(box)
        host.idle(1)
        self.assertTrue(host.alive())
        with open(tape, "rb") as f, open(sample, "rb") as g:
            self.assertEqual(f.read(), g.read())
        # The host still works: the panel lists the tape again.
        host.command("cm_FocusSwap")
        self.assertEqual(len(self.refreshed_tree()), 3)

    def test_content_columns(self):
        # The content plug-in in its own columns, for real disks and a file that is
        # no disk at all (its columns stay empty).
        folder = os.path.join(self.work, "disks")
        os.makedirs(folder)
        for subfolder in ("mbd", "generated"):
            for name in os.listdir(os.path.join(SAMPLES, subfolder)):
                if name.endswith(".mbd"):
                    os.symlink(os.path.join(SAMPLES, subfolder, name), os.path.join(folder, name))
        with open(os.path.join(folder, "noise.mbd"), "wb") as f:
            f.write(bytes(range(256)) * 64)
        images = sorted(os.listdir(folder))
        output = reference.run_host("fields", os.path.join(reference.WIN64_BIN, "Parvel.wdx64"),
                                    *[os.path.join(folder, n) for n in images])
        fields, expected, current = [], {}, None
        for line in output.splitlines():
            field = re.match(r"^\s+(\d+) (.{18}) (.*?)\s+\[", line)
            if field:
                if current == images[0]:
                    fields.append(field.group(2).rstrip())
                value = field.group(3)
                expected[current].append("" if value == "-" else value.strip('"'))
            elif line.startswith("Z:"):
                current = os.path.basename(line.replace("\\", "/"))
                expected[current] = []
        self.assertEqual(len(fields), 8, output)
        self.host = Host(os.path.join(self.work, "host"),
                         contents=[("Parvel", os.path.join(LINUX_BIN, "Parvel.wdx"), 'EXT="MBD"')],
                         content_columns=[(f, f"[Plugin(Parvel).{f}{{}}]") for f in fields])
        self.host.start(os.path.join(folder, images[0]), self.work)
        self.host.wait_cursor(os.path.join(folder, images[0]))
        shown = {}
        for line in self.host.copy("cm_CopyFileDetailsToClip").splitlines():
            row = line.split("\t")
            shown[row[0]] = [v.replace("\u00a0", "").replace(" ", "") for v in (row[4:] + [""] * 8)[:8]]
        self.assertEqual(shown, {name: [v.replace(" ", "") for v in values] for name, values in expected.items()})
        self.assertTrue(self.host.alive())

if __name__ == "__main__":
    unittest.main(verbosity=2)
