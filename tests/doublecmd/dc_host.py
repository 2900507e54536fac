"""Double Commander (Debian's doublecmd-gtk, or its Qt build) driven headless, as
a user would.

Each `Host` runs its own Xvfb display with a small window manager (openbox: without
one the main window takes about 10 s to appear and keyboard focus never reaches the
file panel) and its own configuration folder (--config-dir), in which the plug-ins
under test are registered (doublecmd.xml) and the keys the tests press are bound
(shortcuts.scf). What the host shows is read back as a user would copy it:
"copy full names" and "copy file details" put the panel's listing on the
clipboard. Every text the host lays out for drawing (a message box's text among
them) is also logged by a small preloaded library, so that a message box, a
separate top-level window, can be read without reading pixels.
"""
import os
import shutil
import subprocess
import time
import unittest
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

# The two builds of the host: Debian's doublecmd-gtk, installed, and its Qt5
# build, unpacked beside the builds by scripts/doublecmd-qt (the two packages
# conflict). A Host runs the build it is given, by default DC_BUILD's.
QT_DIR = os.environ.get("DC_QT_DIR", os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "doublecmd-qt"))
BUILDS = ("gtk", "qt")


def default_build():
    return os.environ.get("DC_BUILD", "gtk")


def qt_unavailable():
    """Why the Qt build cannot be run here, or None."""
    if os.access(os.path.join(QT_DIR, "doublecmd"), os.X_OK):
        return None
    try:
        return _read(os.path.join(QT_DIR, "unavailable")).strip()
    except OSError:
        return f"no Qt build in {QT_DIR} (scripts/doublecmd-qt makes it)"


# Keys bound in the host's shortcuts.scf; one per command the tests need.
KEYS = {
    "cm_Copy": "F5",
    "cm_Delete": "F8",
    "cm_PackFiles": "Alt+F5",
    "cm_MarkMarkAll": "Ctrl+A",
    "cm_MarkUnmarkAll": "Ctrl+Shift+A",
    "cm_FlatView": "Ctrl+B",
    "cm_Refresh": "Ctrl+R",
    "cm_CopyFullNamesToClip": "Ctrl+Shift+C",
    "cm_CopyFileDetailsToClip": "Ctrl+Shift+D",
    "cm_FocusCmdLine": "Ctrl+Shift+L",
    "cm_FocusSwap": "Tab",
    "cm_View": "F3",
    "cm_QuickView": "Ctrl+Q",
    "cm_Exit": "Alt+X",
}

# Columns of the file panels: the full name, the size in bytes, the date with
# seconds and the attributes, separated by tabs in "copy file details". Content
# plug-in columns are added after them.
BASE_COLUMNS = [
    ("Name", "[DC().GETFILENAME{}]"),
    ("Size", "[DC().GETFILESIZE{}]"),
    ("Date", "[DC().GETFILETIME{}]"),
    ("Attr", "[DC().GETFILEATTR{}]"),
]


def _read(path):
    with open(path) as f:
        return f.read()


def xdotool_key(shortcut):
    """"Ctrl+Shift+C" as xdotool names it: modifiers in lower case, and a letter in
    lower case too (an upper-case keysym would add Shift)."""
    *modifiers, key = shortcut.split("+")
    return "+".join([m.lower() for m in modifiers] + [key.lower() if len(key) == 1 else key])


class HostError(Exception):
    pass


def _xdotool(*args, env):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout


class Host:
    """One running Double Commander, with its display and configuration folder.

    packers: list of (extension, library path, capability flags as the host
    stores them when the plug-in is added in its options); contents: list of (name, library
    path, detect string); content_columns: list of (title, "[Plugin(name).field{}]")
    shown after the base columns; viewers: list of (name, library path, detect
    string) of lister plug-ins; viewer_options: the host's picture options of
    its viewer ({"ImageStretch": True, ...}; the host's own defaults for those
    not given: stretch large pictures only, centred)."""

    def __init__(self, work, packers=(), contents=(), content_columns=(), text_log=None,
                 environment=None, cut_text=False, viewers=(), viewer_options=None, build=None):
        self.build = build or default_build()
        if self.build not in BUILDS:
            raise HostError(f"no such build of the host: {self.build}")
        if self.build == "qt" and qt_unavailable():
            raise unittest.SkipTest(f"Double Commander's Qt build: {qt_unavailable()}")
        self.work = os.path.abspath(work)
        self.config = os.path.join(self.work, "config")
        shutil.rmtree(self.config, ignore_errors=True)
        os.makedirs(self.config)
        self.packers = list(packers)
        self.contents = list(contents)
        self.viewers = list(viewers)
        self.viewer_options = dict(viewer_options or {})
        self.columns = BASE_COLUMNS + list(content_columns)
        self.text_log = os.path.join(self.work, "texts.log")
        self.preload = text_log
        self.extra_env = dict(environment or {})
        # Names cut at their column's edge, as the host draws them by default (a
        # picture for people); the tests read whole names from the clipboard.
        self.cut_text = cut_text
        self.processes = []
        self.env = None
        self.dc = None
        self.main = None
        self.rewrite_config()

    # ---- configuration ----

    def rewrite_config(self):
        """Writes doublecmd.xml and shortcuts.scf from the current settings; the
        host reads them when it starts."""
        wcx = "".join(
            f'      <WcxPlugin Enabled="True">\n'
            f"        <ArchiveExt>{escape(ext)}</ArchiveExt>\n"
            f"        <Path>{escape(path)}</Path>\n"
            f"        <Flags>{flags}</Flags>\n"
            f"      </WcxPlugin>\n"
            for ext, path, flags in self.packers)
        wdx = "".join(
            f"      <WdxPlugin>\n"
            f"        <Name>{escape(name)}</Name>\n"
            f"        <Path>{escape(path)}</Path>\n"
            f"        <DetectString>{escape(detect)}</DetectString>\n"
            f"      </WdxPlugin>\n"
            for name, path, detect in self.contents)
        wlx = "".join(
            f'      <WlxPlugin Enabled="True">\n'
            f"        <Name>{escape(name)}</Name>\n"
            f"        <Path>{escape(path)}</Path>\n"
            f"        <DetectString>{escape(detect)}</DetectString>\n"
            f"      </WlxPlugin>\n"
            for name, path, detect in self.viewers)
        viewer = "".join(f"    <{key}>{value}</{key}>\n" for key, value in self.viewer_options.items())
        columns = "".join(
            f"        <Column>\n"
            f"          <Title>{escape(title)}</Title>\n"
            f"          <FuncString>{escape(func)}</FuncString>\n"
            f"          <Width>{300 if i == 0 else 150}</Width>\n"
            f"          <Align>0</Align>\n"
            f"        </Column>\n"
            for i, (title, func) in enumerate(self.columns))
        xml = f"""<?xml version="1.0" encoding="UTF-8"?>
<doublecmd DCVersion="1.0.10" ConfigVersion="13">
  <Behaviours>
    <FileSizeFormat>1</FileSizeFormat>
    <DateTimeFormat>yyyy-mm-dd hh:nn:ss</DateTimeFormat>
    <ShowSystemFiles>True</ShowSystemFiles>
    <CutTextToColumnWidth>{self.cut_text}</CutTextToColumnWidth>
    <ListFilesInThread>False</ListFilesInThread>
  </Behaviours>
  <FileOperations>
    <UseTrash>False</UseTrash>
  </FileOperations>
  <Plugins>
    <WcxPlugins>
{wcx}    </WcxPlugins>
    <WdxPlugins>
{wdx}    </WdxPlugins>
    <WlxPlugins>
{wlx}    </WlxPlugins>
  </Plugins>
  <Viewer>
{viewer}  </Viewer>
  <ColumnsSets DefaultTitleHash="0">
    <ColumnsSet UseFrameCursor="False">
      <Name>Default</Name>
      <CustomView>False</CustomView>
      <FileSystem>&lt;General&gt;</FileSystem>
      <Columns>
{columns}      </Columns>
    </ColumnsSet>
  </ColumnsSets>
</doublecmd>
"""
        with open(os.path.join(self.config, "doublecmd.xml"), "w", encoding="utf-8") as f:
            f.write(xml)
        hotkeys = "".join(
            f"      <Hotkey><Shortcut>{escape(key)}</Shortcut><Command>{command}</Command></Hotkey>\n"
            for command, key in KEYS.items())
        with open(os.path.join(self.config, "shortcuts.scf"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<doublecmd DCVersion="1.0.10">\n'
                    '  <Hotkeys Version="53">\n    <Form Name="Main">\n'
                    f"{hotkeys}    </Form>\n  </Hotkeys>\n</doublecmd>\n")

    # ---- start and stop ----

    def start(self, left, right):
        """Starts the display, the window manager and the host with the cursor of the
        left panel on `left` (a file: the cursor on it; a folder: opened) and the
        right panel in `right`; returns once the main window has the focus."""
        display_file = os.path.join(self.work, "display")
        with open(display_file, "w") as fd:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd.fileno()), "-nolisten", "tcp",
                                     "-screen", "0", "1280x800x24"], pass_fds=(fd.fileno(),),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        # Xvfb writes the display's number and a line end once it accepts clients.
        display = self._wait(lambda: (lambda t: t.endswith("\n") and t.strip())(_read(display_file)),
                             30, "Xvfb did not start")
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.update({"DISPLAY": ":" + display, "HOME": self.work, "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8", "NO_AT_BRIDGE": "1", "DC_TEXT_LOG": self.text_log})
        env.update(self.extra_env)
        self.env = env
        self._start_window_manager(env)
        host_env = dict(env)
        program = "doublecmd"
        if self.build == "qt":
            program = os.path.join(QT_DIR, "doublecmd")
            host_env["QT_QPA_PLATFORM"] = "xcb"
        if self.preload:
            host_env["LD_PRELOAD"] = self.preload
        with open(os.path.join(self.work, "doublecmd.out"), "w") as log:
            self.dc = subprocess.Popen([program, "--config-dir=" + self.config, "--no-splash",
                                        "-L", left, "-R", right], env=host_env, stdout=log,
                                       stderr=subprocess.STDOUT, cwd=self.work)
        self.processes.append(self.dc)
        self.main = self._wait(lambda: self.find_window("^Double Commander"), 60,
                               "the main window did not appear")
        self.activate(self.main)
        # The panels are filled once the window shows; let the first listing finish.
        time.sleep(0.5)
        return self

    def _start_window_manager(self, env, tries=3):
        """Starts openbox and waits until it manages the display. On a busy machine
        it was seen once in a few dozen starts to stay up without ever taking the
        display; such a start is ended and made again."""
        wm_log = os.path.join(self.work, "openbox.log")
        for attempt in range(tries):
            with open(wm_log, "w") as log:
                wm = subprocess.Popen(["openbox"], env=env, stdout=log, stderr=subprocess.STDOUT)
            self.processes.append(wm)
            try:
                self._wait(lambda: "window id" in subprocess.run(
                               ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                               capture_output=True, text=True).stdout,
                           15, "")
                return
            except HostError:
                wm.kill()
                wm.wait()
                self.processes.remove(wm)
        raise HostError(f"openbox did not take display {env['DISPLAY']} in {tries} starts: "
                        f"{_read(wm_log)}")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        self.processes = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def alive(self):
        return self.dc is not None and self.dc.poll() is None

    # ---- windows and keys ----

    @staticmethod
    def wait(probe, seconds, message):
        """Calls `probe` until it gives something true, which it returns; raises
        HostError with `message` after `seconds`."""
        return Host._wait(probe, seconds, message)

    @staticmethod
    def _wait(probe, seconds, message):
        end = time.monotonic() + seconds
        while True:
            try:
                value = probe()
            except (OSError, ValueError):
                value = None
            if value:
                return value
            if time.monotonic() > end:
                raise HostError(message)
            time.sleep(0.05)

    def windows(self):
        """Visible top-level windows of the host: [(id, title)]."""
        ids = _xdotool("search", "--all", "--onlyvisible", "--pid", str(self.dc.pid), "--name", ".",
                       env=self.env).split()
        return [(w, _xdotool("getwindowname", w, env=self.env).rstrip("\n")) for w in ids]

    def find_window(self, pattern):
        found = _xdotool("search", "--all", "--onlyvisible", "--pid", str(self.dc.pid), "--name", pattern,
                         env=self.env).split()
        return found[0] if found else None

    def wait_window(self, pattern, seconds=20):
        return self._wait(lambda: self.find_window(pattern), seconds,
                          f"no window titled {pattern!r}; open: {self.windows()}")

    def wait_window_gone(self, window, seconds=60):
        self._wait(lambda: window not in [w for w, _ in self.windows()], seconds,
                   f"window {window} stayed open")

    def activate(self, window):
        if _xdotool("getactivewindow", env=self.env).strip() != window:
            _xdotool("windowactivate", "--sync", window, env=self.env)

    def key(self, *keys, window=None):
        """Presses keys (xdotool names) in the given window, the main one by default."""
        self.activate(window or self.main)
        _xdotool("key", "--delay", "30", *keys, env=self.env)

    def command(self, name, window=None):
        """Runs one of the host's commands through the key bound to it."""
        self.key(xdotool_key(KEYS[name]), window=window)

    def type_text(self, text, window=None):
        """Types `text` into the focused control of `window` (the main one by
        default), once that window has the focus."""
        self.activate(window or self.main)
        _xdotool("type", "--delay", "5", text, env=self.env)

    def idle(self, seconds=0.3):
        """Lets the host finish what the last key started."""
        time.sleep(seconds)

    # ---- the clipboard ----

    def clear_clipboard(self):
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.env)

    def clipboard(self):
        # The Qt build copies nothing (the details of an empty folder) as one
        # NUL byte, where the GTK build copies nothing at all.
        return subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env,
                              capture_output=True).stdout.decode("utf-8", "surrogateescape").rstrip("\x00")

    def copy(self, command, seconds=10, allow_empty=False):
        """Marks everything in the active panel and copies it with `command`
        (cm_CopyFullNamesToClip or cm_CopyFileDetailsToClip). A folder with
        nothing in it copies nothing: with `allow_empty`, that gives ""."""
        self.clear_clipboard()
        self.command("cm_MarkMarkAll")
        self.command(command)
        try:
            text = self._wait(self.clipboard, 1.5 if allow_empty else seconds,
                              f"{command} put nothing on the clipboard")
        except HostError:
            if not allow_empty:
                raise
            text = ""
        self.command("cm_MarkUnmarkAll")
        return text

    # ---- navigation ----

    def cursor_name(self):
        """The full name of the entry under the active panel's cursor."""
        self.clear_clipboard()
        self.command("cm_CopyFullNamesToClip")
        try:
            return self._wait(self.clipboard, 1, "")
        except HostError:
            return ""

    def wait_cursor(self, path, seconds=30):
        """Waits until the panel is filled and its cursor is on `path`."""
        self._wait(lambda: self.cursor_name() == path, seconds, f"the cursor never reached {path}")

    def open_image(self, image, other, empty=False, seconds=30):
        """Starts the host with the left panel's cursor on `image` and the right
        panel in `other`, opens the image through its plug-in (Return), and waits
        until the panel lists it (an `empty` image lists nothing to wait for)."""
        self.start(image, other)
        self.wait_cursor(image, seconds)
        self.key("Return")
        if empty:
            self.idle(1)
            return
        self._wait(lambda: any(n.startswith(image + "/") for n in
                               self.copy("cm_CopyFullNamesToClip", allow_empty=True).splitlines()),
                   seconds, f"{image} did not open")

    def current_folder(self):
        """The folder of the active panel's entries (inside an image too)."""
        names = self.copy("cm_CopyFullNamesToClip").splitlines()
        return os.path.dirname(names[0])

    def listed_in(self, folder):
        """Whether the active panel lists the inside of `folder`. An empty folder
        holds nothing but "..", whose details are empty."""
        if not self.copy("cm_CopyFileDetailsToClip", allow_empty=True):
            return True
        names = self.copy("cm_CopyFullNamesToClip", allow_empty=True).splitlines()
        return all(n.startswith(folder + "/") for n in names)

    def enter_row(self, index, folder=None, seconds=30):
        """Opens the entry on row `index` of the active panel's listing (rows as
        "copy file details" gives them; the ".." row above them is not counted):
        a folder, or an image through its plug-in. With `folder` (its full name),
        waits until the panel lists it."""
        self.key("Home", *["Down"] * (index + 1), "Return")
        if folder:
            self._wait(lambda: self.listed_in(folder), seconds, f"{folder} did not open")
        else:
            self.idle(0.7)

    def leave(self, folder=None, seconds=30):
        """Goes up one level through the ".." row; with `folder` (the one left),
        waits until the panel lists its parent."""
        self.key("Home", "Return")
        if folder:
            self._wait(lambda: not self.listed_in(folder), seconds, f"{folder} was not left")
        else:
            self.idle(0.7)

    def open_named(self, name, seconds=30):
        """Opens the entry called `name` in the active panel's folder (an image
        through its plug-in, or a folder) and waits until the panel lists it; an
        image is opened after another in one session so."""
        rows = [line.split("\t")[0] for line in
                self.copy("cm_CopyFileDetailsToClip").splitlines()]
        if name not in rows:
            raise HostError(f"{name} is not in the panel: {rows}")
        path = self.current_folder() + "/" + name
        self.enter_row(rows.index(name), path, seconds)

    def tree(self, folder=None, prefix=""):
        """Every entry below the active panel's folder as "copy file details" shows
        it, depth first, each row's name replaced by its path from that folder
        ("/" between levels; a folder's own name without the brackets the panel
        puts around it)."""
        if folder is None:
            folder = self.current_folder()
        rows = [line.split("\t") for line in self.copy("cm_CopyFileDetailsToClip",
                                                          allow_empty=True).splitlines()]
        found = []
        for index, row in enumerate(rows):
            is_folder = len(row) > 1 and row[1] == "<DIR>" and row[0].startswith("[") \
                and row[0].endswith("]")
            name = row[0][1:-1] if is_folder else row[0]
            found.append([prefix + name] + row[1:])
            if is_folder:
                inside = folder + "/" + name
                self.enter_row(index, inside)
                found += self.tree(inside, prefix + name + "/")
                self.leave(inside)
        return found

    # ---- what the host drew ----

    def texts(self):
        """Every text the host laid out so far, in order."""
        try:
            with open(self.text_log, "rb") as f:
                data = f.read().decode("utf-8", "surrogateescape")
        except FileNotFoundError:
            return []
        return [t for t in data.split("\n\x1e\n") if t]

    def texts_since(self, mark):
        return self.texts()[mark:]

    def mark(self):
        return len(self.texts())

    def read_box(self, pattern, mark, seconds=20):
        """Waits for a top-level window titled `pattern` (a message box) and returns
        (window, title, texts drawn since `mark`)."""
        window = self.wait_window(pattern, seconds)
        self.idle(0.5)
        title = _xdotool("getwindowname", window, env=self.env).rstrip("\n")
        return window, title, self.texts_since(mark)

    def click(self, window, x, y):
        """A mouse click at (x, y) inside `window` (a button the keys do not reach)."""
        self.activate(window)
        _xdotool("mousemove", "--window", window, str(x), str(y), "click", "1", env=self.env)

    def pack_dialog(self, tries=3):
        """The host's "Pack files" dialog for the marked files (or the one under
        the cursor). On a busy machine the first key press right after a start
        was seen to get lost, so the command is given again."""
        for attempt in range(tries):
            self.activate(self.main)
            self.command("cm_PackFiles")
            try:
                dialog = self.wait_window("^Pack files$", 10 if attempt + 1 < tries else 20)
                break
            except HostError:
                if attempt + 1 == tries:
                    raise
        self.idle(0.5)
        return dialog

    def pack_into(self, target):
        """The host's pack command into the archive `target`, confirmed in its
        "Pack files" dialog."""
        dialog = self.pack_dialog()
        self.type_text(target, window=dialog)
        self.key("Return", window=dialog)
        self.wait_window_gone(dialog)

    def describe(self):
        """The host's windows, for a failure's message."""
        return f"windows {self.windows()}" if self.env and self.alive() else "the host is not running"

    def picture(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
