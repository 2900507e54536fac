"""What Double Commander 1.0.10 hands to a packer and a content plug-in on Linux,
and how it shows what they answer: the facts the Linux builds rely on, measured
through two probe libraries (tests/doublecmd/probe) loaded into the real host.

Run one case: python3 probe_test.py ProbeTest.test_listing
Environment: DC_PROBE_DIR (the built probe_a.wcx, probe_w.wcx, probe.wdx and
text_log.so), DC_TEST_TMP (a scratch folder)."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_ops  # noqa: E402
from dc_host import Host  # noqa: E402

PROBES = os.environ.get("DC_PROBE_DIR", "")
TMP = os.environ.get("DC_TEST_TMP", "/tmp/doublecmd-probe")

# The probe's fixed listing as the host shows it in "copy file details" (name,
# size, date, attributes), in Europe/Prague: the times are Unix seconds of
# 2023-11-14 22:13:20 and 2001-02-03 04:05:06 UTC, shown as local times.
ROOT_DETAILS = [
    ["[DIR]", "<DIR>", "2001-02-03 05:05:06", "drwxr-xr-x"],
    ["[EMPTY]", "<DIR>", "2001-02-03 05:05:06", "drwx------"],
    ["café.txt", "3", "2023-11-14 23:13:20", "-rw-------"],
    # 0x10, the Windows directory attribute, is no directory here: it is st_mode.
    ["dosattr10", "0", "2023-11-14 23:13:20", "-----w----"],
    ["readme.txt", "1234", "2023-11-14 23:13:20", "-rw-r--r--"],
    ["ro.bin", "9", "2023-11-14 23:13:20", "-r--r--r--"],
    # A backslash is part of a name, not a separator.
    ["WIN\\back.bin", "7", "2023-11-14 23:13:20", "-rw-r--r--"],
]


def details(text, columns=4):
    """Rows of "copy file details" (the first `columns`); sizes without the
    thousands separator."""
    rows = [line.split("\t")[:columns] for line in text.splitlines()]
    for row in rows:
        row[1] = row[1].replace(" ", "").replace("\u00a0", "")
    return rows


class ProbeTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(os.path.join(PROBES, "probe_a.wcx")):
            self.skipTest("DC_PROBE_DIR holds no probe libraries")
        self.work = os.path.join(TMP, self.id().split(".")[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        self.files = os.path.join(self.work, "files")
        self.out = os.path.join(self.work, "out")
        os.makedirs(os.path.join(self.files, "src", "sub"))
        os.makedirs(self.out)
        for name in ("one.prb", "two.prw", "msgbox.prb", "image.pdx"):
            with open(os.path.join(self.files, name), "w") as f:
                f.write("x")
        with open(os.path.join(self.files, "src", "a.txt"), "w") as f:
            f.write("hello\n")
        with open(os.path.join(self.files, "src", "sub", "b.txt"), "w") as f:
            f.write("deep\n")
        self.log = os.path.join(self.work, "probe.log")
        self.host = Host(
            self.work,
            packers=[("prb", os.path.join(PROBES, "probe_a.wcx"), 31),
                     ("prw", os.path.join(PROBES, "probe_w.wcx"), 31)],
            contents=[("probe", os.path.join(PROBES, "probe.wdx"), 'EXT="PDX"')],
            content_columns=[("n32", "[Plugin(probe).n32{}]"), ("n64", "[Plugin(probe).n64{}]"),
                             ("str", "[Plugin(probe).str{}]")],
            text_log=os.path.join(PROBES, "text_log.so"),
            environment={"DC_PROBE_LOG": self.log, "TZ": "Europe/Prague"})

    def tearDown(self):
        if hasattr(self, "host"):
            host_ops.stop(self, self.host, self.work)

    def probe_log(self):
        """The probe's log since the last call, without the per-entry listing calls."""
        with open(self.log, encoding="utf-8", errors="surrogateescape") as f:
            lines = f.read().splitlines()
        open(self.log, "w").close()
        return lines

    def calls(self, lines, prefix):
        return [line for line in lines if line.startswith(prefix)]

    def open_image(self, name, other=None):
        self.host.open_image(os.path.join(self.files, name), other or self.out)

    def check_listing(self, name, read_header, record_size):
        # Opened from the folder's listing, after another image was open.
        self.open_image("one.prb", self.files)
        host = self.host
        host.leave(os.path.join(self.files, "one.prb"))
        host.open_named(name)
        # "/" nests: DIR's file shows inside DIR.
        tree = [row[:4] for row in host.tree()]
        for row in tree:
            row[1] = row[1].replace(" ", "")
        expected = [["DIR"] + ROOT_DETAILS[0][1:],
                    ["DIR/inner.bin", "5", "2001-02-03 05:05:06", "-rw-r--r--"],
                    ["EMPTY"] + ROOT_DETAILS[1][1:]] + ROOT_DETAILS[2:]
        self.assertEqual(tree, expected)
        log = self.probe_log()
        # The host clears the whole packed record before every call, also what the
        # probe wrote into it the call before, and nothing tells of a longer one.
        reads = self.calls(log, read_header + " record=")
        self.assertGreaterEqual(len(reads), 8)
        for line in reads:
            self.assertIn(f"nonzero_within_{record_size}=0 ", line)
        return log

    def test_listing(self):
        log = self.check_listing("one.prb", "ReadHeader", 576)
        probe_dir = PROBES.rstrip("/") + "/"
        self.assertIn(f"ExtensionInitialize StructSize=65588 PluginDir=[{probe_dir}]", log)
        self.assertIn(f"ExtensionInitialize PluginConfDir=[{self.host.config}/]", log)
        self.assertIn("ExtensionInitialize InputBox=1 MessageBox=1 DialogBoxLFM=1 DialogBoxLRS=1 "
                      "DialogBoxLFMFile=1 SendDlgMsg=1", log)
        # The 8-bit entry points get UTF-8 paths.
        self.assertIn(f"OpenArchive name=[{self.files}/one.prb] mode=0 OpenResult_in=0 CmtBuf=(nil)",
                      log)
        # The flags stored in doublecmd.xml stand: the host does not ask again.
        self.assertFalse(self.calls(log, "GetPackerCaps"))

    def test_wide_listing(self):
        log = self.check_listing("two.prw", "ReadHeaderExW", 5184)
        self.assertIn(f"OpenArchiveW raw=[{self.files}/two.prw]", log)
        self.assertFalse(self.calls(log, "OpenArchive (8-bit)"))

    def test_extract(self):
        self.open_image("one.prb")
        self.probe_log()
        host = self.host
        host.command("cm_MarkMarkAll")
        host.command("cm_Copy")
        dialog = host.wait_window("^Copy file")
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        host.idle(1)
        log = self.probe_log()
        self.assertIn(f"OpenArchive name=[{self.files}/one.prb] mode=1 OpenResult_in=0 CmtBuf=(nil)",
                      log)
        extracted = [line for line in log if line.startswith("ProcessFile op=2")]
        # DestPath is null and DestName the whole target path; the host makes the
        # folders itself and skips (op 0, DestName "") the directory entries.
        self.assertCountEqual(extracted, [
            f"ProcessFile op=2 DestPath=[(null)] DestName=[{self.out}/{name}]"
            for name in ("readme.txt", "DIR/inner.bin", "WIN\\x5Cback.bin", "dosattr10",
                         "caf\\xC3\\xA9.txt", "ro.bin")])
        self.assertIn("ProcessFile op=0 DestPath=[(null)] DestName=[]", log)
        self.assertEqual(os.path.getsize(os.path.join(self.out, "DIR", "inner.bin")), 5)
        self.assertTrue(os.path.isdir(os.path.join(self.out, "EMPTY")))
        self.assertEqual(os.path.getsize(os.path.join(self.out, "café.txt")), 3)

    def copy_in(self):
        """F5 from the other panel, everything in it; the probe's log of it."""
        host = self.host
        host.command("cm_FocusSwap")
        host.command("cm_MarkMarkAll")
        host.command("cm_Copy")
        dialog = host.wait_window("^Copy file")
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        host.idle(1)
        return self.probe_log()

    def copy_in_and_delete(self, name, pack, delete, src_path, shown_names, sub_path):
        self.open_image(name, os.path.join(self.files, "src"))
        host = self.host
        log = self.copy_in()
        packed = [line for line in log if line.startswith(pack)]
        self.assertEqual(packed[0], f"{pack} PackedFile=[{self.files}/{name}] SubPath=[(null)] "
                                    f"SrcPath=[{src_path}] Flags=2")
        self.assertEqual(self.calls(log, pack + " item"),
                         [f"{pack} item [a.txt]", f"{pack} item [sub/]", f"{pack} item [sub/b.txt]"])
        # Into a folder of the image: its path is SubPath.
        host.command("cm_FocusSwap")
        host.enter_row(0, f"{self.files}/{name}/DIR")
        log = self.copy_in()
        packed = [line for line in log if line.startswith(pack)]
        self.assertEqual(packed[0], f"{pack} PackedFile=[{self.files}/{name}] SubPath=[{sub_path}] "
                                    f"SrcPath=[{src_path}] Flags=2")
        host.command("cm_FocusSwap")
        host.leave(f"{self.files}/{name}/DIR")
        self.probe_log()
        host.command("cm_MarkMarkAll")
        host.command("cm_Delete")
        dialog = host.wait_window("^Double Commander$")
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        host.idle(1)
        log = self.probe_log()
        # A folder with what it holds is named "DIR/*.*".
        self.assertEqual(self.calls(log, delete + " item"),
                         [f"{delete} item [{n}]" for n in ["DIR/*.*", "EMPTY/*.*"] + shown_names])

    def test_copy_in_and_delete_wide(self):
        self.copy_in_and_delete("two.prw", "PackFilesW", "DeleteFilesW", f"{self.files}/src/", [
            "caf\\u00E9.txt", "dosattr10", "readme.txt", "ro.bin", "WIN\\u005Cback.bin"], "DIR")

    def test_copy_in_and_delete_8bit(self):
        # A fault of the host: its 8-bit PackFiles gets the image's own path as
        # SrcPath, and as SubPath when there is one, so a plug-in with only the
        # 8-bit entry points cannot find the files copied in. PackFilesW gets the
        # source folder and the folder in the image.
        image = f"{self.files}/one.prb"
        self.copy_in_and_delete("one.prb", "PackFiles", "DeleteFiles", image, [
            "caf\\xC3\\xA9.txt", "dosattr10", "readme.txt", "ro.bin", "WIN\\x5Cback.bin"], image)

    def test_pack_command(self):
        # The pack dialog offers every registered packer and picks the first; the
        # wide probe alone is given the files here, so its radio button is chosen.
        self.host.packers = [self.host.packers[1]]
        self.host.rewrite_config()
        source = os.path.join(self.files, "src", "a.txt")
        self.host.start(source, self.out)
        host = self.host
        host.wait_cursor(source)
        host.command("cm_MarkMarkAll")
        host.command("cm_PackFiles")
        dialog = host.wait_window("^Pack files$")
        host.idle(0.5)
        # The target path is selected: typing replaces it.
        host.type_text(os.path.join(self.out, "new.prw"), window=dialog)
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        host.idle(1)
        log = self.probe_log()
        self.assertIn(f"PackFilesW PackedFile=[{self.out}/new.prw] SubPath=[(null)] "
                      f"SrcPath=[{self.files}/src/] Flags=2", log)
        self.assertEqual(self.calls(log, "PackFilesW item"),
                         ["PackFilesW item [a.txt]", "PackFilesW item [sub/]", "PackFilesW item [sub/b.txt]"])

    def test_message_box(self):
        image = os.path.join(self.files, "msgbox.prb")
        self.host.start(image, self.out)
        host = self.host
        host.wait_cursor(image)
        mark = host.mark()
        host.key("Return")
        # The host's MessageBox (from ExtensionInitialize) is a top-level window with
        # the caption as its title; then the host shows its own text for the code.
        box, title, texts = host.read_box("^Probe error$", mark)
        self.assertEqual(title, "Probe error")
        self.assertIn("Probe message line 1\nline 2", texts)
        mark = host.mark()
        host.key("Return", window=box)
        box, title, texts = host.read_box("^Double Commander$", mark)
        self.assertIn(f"CRC error in archive data\n{self.files}/msgbox.prb", texts)
        host.key("Return", window=box)
        host.wait_window_gone(box)
        self.assertTrue(host.alive())
        self.assertIn("MessageBox answered 1", self.probe_log())

    def test_content_columns(self):
        self.host.start(os.path.join(self.files, "image.pdx"), self.out)
        self.host.wait_cursor(os.path.join(self.files, "image.pdx"))
        rows = [r for r in details(self.host.copy("cm_CopyFileDetailsToClip"), 7)
                if r[0] == "image.pdx"]
        self.assertEqual(rows[0][4:], ["123456", "5000000000", "probe text"])
        log = self.probe_log()
        # The only hint of a settings folder a content plug-in gets.
        self.assertIn(f"ContentSetDefaultParams size=4108 version=1.50 ini=[{self.host.config}/wdx.ini]",
                      log)
        self.assertTrue(self.calls(log, f"ContentGetValueW file=[{self.files}/image.pdx] index=0 "
                                        "unit=0 maxlen=2049 flags=0"))
        self.assertFalse(self.calls(log, "ContentGetValue "))
        # A content plug-in gets no ExtensionInitialize: no host MessageBox for it.
        self.assertFalse(self.calls(log, "ExtensionInitialize"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
