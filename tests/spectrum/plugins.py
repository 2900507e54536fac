"""The plug-ins as a file manager drives them, through our command-line hosts:
the 64-bit DLLs with build/win64/bin/host.exe under wine64, and the Linux
libraries with build/linux/bin/host. Both take the same commands and print the
same output.

Environment: WIN64_BIN and LINUX_BIN (the builds' bin folders); for Wine, from
make test, WINEPREFIX and DISPLAY (scripts/with-display).
"""
import os
import re
import shutil
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# "host list" prints one entry a line: unpacked and packed size, date and time,
# attributes, name.
_ENTRY = re.compile(r"^\s*(-?\d+)\s+(-?\d+)  (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  0x([0-9A-Fa-f]+)  (.*)$")

# A message box the plug-in showed, as the hosts print it: "[caption] text"
# (a dialog answered by a script is "[caption] (dialog)").
_BOX = re.compile(r"^\[[^\]]*\] (?!\(dialog\)\r?$)", re.M)

# Parvel's new-image dialog, answered as a user would: the first disk format
# (list 1112, line 1), then "Create & Pack" (1101).
NEW_DISK_DIALOG = "select 1112 1; click 1101"


class HostError(Exception):
    pass


class Build:
    """One build's host and plug-ins. Each plug-in is used from a copy in a
    folder of its own, with the settings file given (the plug-ins keep their
    settings next to themselves and write them there)."""

    def __init__(self, name, bin_dir, host, suffix, work):
        self.name = name
        self.bin = bin_dir
        self.host = host
        self.suffix = suffix
        self.work = work
        self.copies = 0

    def missing(self):
        files = [self.host] + [os.path.join(self.bin, p + self.suffix) for p in ("Gostra.wcx", "Parvel.wcx")]
        return [f for f in files if not os.path.exists(f)]

    def plugin(self, name, settings=()):
        """A copy of plug-in `name` ("Gostra", "Parvel") with `settings` (lines
        of its section) in its settings file; its path."""
        self.copies += 1
        folder = os.path.join(self.work, f"{name}-{self.copies}")
        os.makedirs(folder)
        path = os.path.join(folder, name + ".wcx" + self.suffix)
        shutil.copy(os.path.join(self.bin, name + ".wcx" + self.suffix), path)
        text = "".join(f"{line}\r\n" for line in (f"[{name}]", *settings))
        with open(os.path.join(folder, name + ".cfg"), "w", newline="") as f:
            f.write(text)
        return path

    def run(self, command, plugin, *args):
        """Runs one host command; its output. A command that fails (any exit
        code but 0, or a message box shown) raises HostError with the output."""
        output, code = self._run([command, plugin, *args])
        if code != 0 or _BOX.search(output):
            raise HostError(f"{self.name} host {command} {os.path.basename(plugin)} failed ({code}):\n{output}")
        return output

    def pack(self, plugin, image, folder, names, new_disk=False):
        return self.run("pack", plugin, image, folder, *names, *self._new_disk_answer(new_disk))

    def delete(self, plugin, image, names):
        return self.run("delete", plugin, image, *names)

    def extract(self, plugin, image, folder):
        os.makedirs(folder, exist_ok=True)
        return self.run("extract", plugin, image, folder)

    def view(self, file, picture, size="256x192"):
        """The viewer (Vidok) showing `file` in a window area of `size`, its own
        size and place asked for (no fitting, no centring): a picture of what
        it drew, saved as `picture` (PNG). The Windows build's alone."""
        viewer = os.path.join(self.bin, "Vidok.wlx" + self.suffix)
        output = self.run("view", viewer, file, f"--size={size}", f"--picture={picture}")
        if "ListLoad: shown" not in output:
            raise HostError(f"the viewer did not show {file}:\n{output}")
        return output

    def names(self, plugin, image):
        """The entries of `image` as the plug-in lists them, in their order."""
        return [m.group(5).rstrip("\r") for m in map(_ENTRY.match, self.run("list", plugin, image).splitlines())
                if m]

    def _new_disk_answer(self, new_disk):
        return []


class WindowsBuild(Build):
    def __init__(self, work):
        bin_dir = os.environ.get("WIN64_BIN", os.path.join(ROOT, "build", "win64", "bin"))
        super().__init__("Windows", bin_dir, os.path.join(bin_dir, "host.exe"), "64", work)

    def _run(self, words):
        # The output goes through a file: a Wine service that the run starts
        # inherits it and outlives host.exe, and a pipe would not end before it.
        with tempfile.TemporaryFile() as output:
            code = subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), self.host, *words],
                                  stdout=output, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL).returncode
            output.seek(0)
            return output.read().decode("utf-8", "surrogateescape"), code

    def _new_disk_answer(self, new_disk):
        return ["--dialog=" + NEW_DISK_DIALOG] if new_disk else []


class LinuxBuild(Build):
    """The Linux host hands the plug-in's own folder over as the configuration
    folder, where Double Commander would hand its own; it draws no dialogs, so a
    new disk is made from the stored choices (a blank disk by default)."""

    def __init__(self, work):
        bin_dir = os.environ.get("LINUX_BIN", os.path.join(ROOT, "build", "linux", "bin"))
        super().__init__("Linux", bin_dir, os.path.join(bin_dir, "host"), "", work)

    def _run(self, words):
        result = subprocess.run([self.host, *words, "--config-dir=" + os.path.dirname(words[1])],
                                capture_output=True, stdin=subprocess.DEVNULL)
        return result.stdout.decode("utf-8", "surrogateescape"), result.returncode
