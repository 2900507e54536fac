"""The plug-ins' dialogs as Double Commander draws them from the Linux builds:
the configuration opened from the host's pack dialog ("Configure"), a control
changed, OK, and the settings file read back; new images made through the
new-image dialogs of Parvel and Lumeck, and Cancel leaving no file.

Environment: LINUX_BIN (from CTest), TEST_TMP; DC_PICTURE_DIR, when set, gets a
picture of every dialog (make demo)."""
import configparser
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dc_host import Host  # noqa: E402

LINUX_BIN = os.environ.get("LINUX_BIN", "")
TMP = os.path.join(os.environ.get("TEST_TMP", "/tmp"), "doublecmd-dialogs")
PICTURES = os.environ.get("DC_PICTURE_DIR", "")
PACKERS = {"mbd": ("Parvel.wcx", 159), "tap": ("Gostra.wcx", 159), "mbh": ("Lumeck.wcx", 23)}
# Where the host's pack dialog shows its "Configure" button, inside that dialog.
CONFIGURE_BUTTON = (467, 132)


def settings(path, section):
    parser = configparser.ConfigParser(strict=False)
    parser.read(path)
    return parser[section]


def listing(image):
    """Our command-line host's listing of an image (the names)."""
    ext = image.rsplit(".", 1)[-1]
    out = subprocess.run([os.path.join(LINUX_BIN, "host"), "list", os.path.join(LINUX_BIN, PACKERS[ext][0]), image],
                         capture_output=True, text=True).stdout
    return out


class DialogsTest(unittest.TestCase):
    def setUp(self):
        self.work = os.path.join(TMP, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        self.src = os.path.join(self.work, "src")
        self.out = os.path.join(self.work, "out")
        os.makedirs(self.src)
        os.makedirs(self.out)
        for name in ("a.txt", "b.txt"):
            with open(os.path.join(self.src, name), "w") as f:
                f.write(name * 100)

    def start(self, ext, first="a.txt"):
        library, flags = PACKERS[ext]
        self.host = Host(os.path.join(self.work, "host"), packers=[(ext, os.path.join(LINUX_BIN, library), flags)])
        self.addCleanup(self.host.stop)
        source = os.path.join(self.src, first)
        self.host.start(source, self.out)
        self.host.wait_cursor(source)
        return self.host

    def picture(self, name):
        if PICTURES:
            os.makedirs(PICTURES, exist_ok=True)
            self.host.picture(os.path.join(PICTURES, name))

    def config_file(self, name):
        return os.path.join(self.host.config, name)

    def open_configuration(self, title):
        host = self.host
        pack = host.pack_dialog()
        host.click(pack, *CONFIGURE_BUTTON)
        dialog = host.wait_window(title)
        host.idle(0.5)
        return pack, dialog

    def test_gostra_configuration_saves_what_ok_accepts(self):
        host = self.start("tap")
        pack, dialog = self.open_configuration("^Gostra config$")
        self.picture("dc-gostra-config.png")
        # The first control has the focus: "Parvel compatible".
        host.key("space", window=dialog)
        host.idle(0.5)
        self.picture("dc-gostra-config-changed.png")
        host.click(dialog, 300, 618)  # "About...", as the host scales the form to its font
        about = host.wait_window("^About Gostra$")
        host.idle(0.5)
        self.picture("dc-gostra-about.png")
        # Escape: a Return or space would reach the About button of the
        # configuration once the box has closed on its key press, and open it again.
        host.key("Escape", window=about)
        host.wait_window_gone(about)
        host.click(dialog, 408, 618)  # OK (the About button has the focus now)
        host.wait_window_gone(dialog)
        self.assertEqual(settings(self.config_file("Gostra.cfg"), "Gostra")["ParvelCompatible"], "1")
        host.key("Escape", window=pack)

    def test_parvel_configuration_cancel_saves_nothing(self):
        host = self.start("mbd")
        pack, dialog = self.open_configuration("^Parvel config$")
        self.picture("dc-parvel-config.png")
        host.key("Escape", window=dialog)
        host.wait_window_gone(dialog)
        self.assertFalse(os.path.exists(self.config_file("Parvel.cfg")))
        host.key("Escape", window=pack)

    def test_lumeck_configuration_has_no_options(self):
        host = self.start("mbh")
        pack, dialog = self.open_configuration("^Lumeck config$")
        self.picture("dc-lumeck-config.png")
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        self.assertFalse(os.path.exists(self.config_file("Lumeck.cfg")), "nothing to save")
        host.key("Escape", window=pack)

    def test_lumeck_new_image_of_several_disks_and_cancel(self):
        host = self.start("mbh")
        image = os.path.join(self.out, "new.mbh")
        host.pack_into(image)
        dialog = host.wait_window("^Lumeck - Create new MBH image$")
        host.idle(0.5)
        self.picture("dc-lumeck-new-image.png")
        host.type_text("3", window=dialog)  # the count is selected: typing replaces it
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        host.wait(lambda: os.path.exists(image) and os.path.getsize(image) == 3 * 2097152, 30,
                  "no image of three disks")
        self.assertEqual(settings(self.config_file("Lumeck.cfg"), "Lumeck")["NewImage_DiskCount"], "3")

        cancelled = os.path.join(self.out, "cancelled.mbh")
        host.pack_into(cancelled)
        dialog = host.wait_window("^Lumeck - Create new MBH image$")
        host.idle(0.5)
        host.key("Escape", window=dialog)
        host.wait_window_gone(dialog)
        host.idle(2)
        self.assertFalse(os.path.exists(cancelled), "Cancel leaves no file")

    def test_parvel_new_image_from_a_format_then_from_that_as_a_template(self):
        host = self.start("mbd")
        first = os.path.join(self.out, "first.mbd")
        host.pack_into(first)
        dialog = host.wait_window("^Parvel - Creating new image$")
        host.idle(0.5)
        self.picture("dc-parvel-new-image.png")
        # Nothing stored: "From template" and "Empty template", which make no
        # image; the next format is chosen, and "Create & Pack" is the default.
        host.key("Down", window=dialog)
        host.idle(0.3)
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        host.wait(lambda: os.path.exists(first) and os.path.getsize(first) == 1847296, 30, "no 82x11x2 image")
        self.assertIn("a.txt", listing(first))
        host.wait(lambda: os.path.exists(self.config_file("Parvel.cfg")), 10, "the choice was not stored")

        templates = os.path.join(host.config, "mbd_templates")
        os.makedirs(templates, exist_ok=True)
        shutil.copy(first, os.path.join(templates, "mine.mbd"))
        host.key("Down")  # b.txt
        second = os.path.join(self.out, "second.mbd")
        host.pack_into(second)
        dialog = host.wait_window("^Parvel - Creating new image$")
        host.idle(0.5)
        # The format list has the focus: "From template"; then the template list: its one template.
        host.key("Home", window=dialog)
        host.key("Tab", window=dialog)
        host.key("End", window=dialog)
        host.idle(0.5)
        self.picture("dc-parvel-new-image-template.png")
        host.key("Return", window=dialog)
        host.wait_window_gone(dialog)
        host.wait(lambda: os.path.exists(second) and "b.txt" in listing(second), 30, "no image from the template")
        self.assertIn("a.txt", listing(second), "the template's file is kept")


if __name__ == "__main__":
    unittest.main()
