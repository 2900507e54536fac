"""What only Double Commander's Qt build shows. The plug-ins hand a dialog asked
for on a worker thread (a new image while packing) to the host's main thread
through GLib's idle queue, which the Qt build's main loop runs unless QT_NO_GLIB
is set. Without it the dialog is given up after a wait, with the plug-in's
box saying why, instead of the packing waiting for ever; dialogs asked for on
the main thread (the configuration) still open.

Run one case: python3 run_case.py qt qt_test.py QtTest.test_new_image_without_glib_main_loop
Environment: LINUX_BIN, TEST_TMP, DC_PROBE_DIR (text_log.so), DC_QT_DIR."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_ops  # noqa: E402
from dc_host import Host  # noqa: E402

LINUX_BIN = os.environ.get("LINUX_BIN", "")
TMP = os.path.join(os.environ.get("TEST_TMP", "/tmp"), "doublecmd-qt")
TEXT_LOG = os.path.join(os.environ.get("DC_PROBE_DIR", ""), "text_log.so")
# Where the host's pack dialog shows its "Configure" button, inside that dialog.
CONFIGURE_BUTTON = (467, 132)


class QtTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(TEXT_LOG):
            self.skipTest(f"no {TEXT_LOG}: the host's boxes cannot be read")
        self.work = os.path.join(TMP, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        self.src = os.path.join(self.work, "src")
        self.out = os.path.join(self.work, "out")
        os.makedirs(self.src)
        os.makedirs(self.out)
        with open(os.path.join(self.src, "a.txt"), "w") as f:
            f.write("a" * 100)
        self.host = None

    def tearDown(self):
        if self.host is not None:
            host_ops.stop(self, self.host, self.work)

    def test_new_image_without_glib_main_loop(self):
        host = self.host = Host(os.path.join(self.work, "host"), build="qt", text_log=TEXT_LOG,
                                packers=[("mbh", os.path.join(LINUX_BIN, "Lumeck.wcx"), 23)],
                                environment={"QT_NO_GLIB": "1"})
        source = os.path.join(self.src, "a.txt")
        host.start(source, self.out)
        host.wait_cursor(source)
        image = os.path.join(self.out, "new.mbh")
        mark = host.mark()
        host.pack_into(image)
        box, _, texts = host.read_box("^Lumeck error$", mark, 30)
        self.assertIn("Double Commander did not show the dialog: its main loop runs no GLib events "
                      "(is QT_NO_GLIB set?).", texts)
        self.assertIsNone(host.find_window("^Lumeck - Create new MBH image$"))
        host.key("Return", window=box)
        host.wait_window_gone(box)
        # The packing ends as cancelled: its progress window closes, no image is left.
        host.wait(lambda: [w for w, _ in host.windows()] == [host.main], 20,
                  f"the packing did not end: {host.windows()}")
        self.assertEqual(os.listdir(self.out), [])

        # On the main thread the plug-in needs no queue: its configuration opens.
        pack = host.pack_dialog()
        host.click(pack, *CONFIGURE_BUTTON)
        dialog = host.wait_window("^Lumeck config$")
        host.key("Escape", window=dialog)
        host.wait_window_gone(dialog)
        host.key("Escape", window=pack)
        host.wait_window_gone(pack)
        self.assertTrue(host.alive())


if __name__ == "__main__":
    unittest.main()
