"""The Windows build's view of an image, read through our command-line host
(build/win64/bin/host.exe) under Wine: what the real host's view of the Linux
build is compared with.

Environment: WIN64_BIN (the 64-bit build's bin folder) and, from make test,
WINEPREFIX and DISPLAY for Wine (scripts/with-display)."""
import os
import re
import subprocess
import tempfile
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIN64_BIN = os.environ.get("WIN64_BIN", os.path.join(ROOT, "build", "win64", "bin"))

# The packer serving each extension, by its Windows file name.
WINDOWS_PACKERS = {"mbd": "Parvel.wcx64", "tap": "Gostra.wcx64", "tzx": "Gostra.wcx64",
                   "mbh": "Lumeck.wcx64"}

# "host list" prints one entry a line: unpacked and packed size, the MS-DOS date
# and time, the attributes, the name (an overrun of the header record would follow
# it after "   !! ").
_ENTRY = re.compile(r"^\s*(-?\d+)\s+(-?\d+)  (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  0x([0-9A-Fa-f]+)  (.*)$")
_CODE = re.compile(r"^(\w+): (-?\d+)")


@dataclass(frozen=True)
class Entry:
    path: str        # "/" between levels, as the Linux builds name it
    size: int        # -1 where the plug-in reports none
    date: str        # "YYYY-MM-DD hh:mm:ss", local time
    directory: bool


def run_host(*args):
    """Runs host.exe with `args`; its output as text. The output goes through a
    file, not a pipe: a Wine service that the run starts inherits the output and
    outlives host.exe, and a pipe would not end before it does."""
    with tempfile.TemporaryFile() as output:
        subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), os.path.join(WIN64_BIN, "host.exe"), *args],
                       stdout=output, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        output.seek(0)
        return output.read().decode("utf-8", "surrogateescape")


def packer_for(image):
    return os.path.join(WIN64_BIN, WINDOWS_PACKERS[image.rsplit(".", 1)[-1].lower()])


_BEGIN = re.compile(r"^@@ begin (\d+)$")
_END = re.compile(r"^@@ end (\d+) (-?\d+)$")


def run_batch(commands, work):
    """Runs many host.exe commands (each a list of its arguments) in one Wine start;
    the output of each, in order. `work` is a folder for the command file."""
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "batch.txt")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for command in commands:
            f.write("\t".join(command) + "\n")
    outputs, current = [None] * len(commands), None
    for line in run_host("batch", path).splitlines():
        if _BEGIN.match(line):
            current = []
        elif _END.match(line) and current is not None:
            outputs[int(_END.match(line).group(1))] = "\n".join(current)
            current = None
        elif current is not None:
            current.append(line)
    missing = [i for i, o in enumerate(outputs) if o is None]
    if missing:
        raise RuntimeError(f"host.exe batch gave no output for commands {missing}")
    return outputs


def listing_of(output):
    """(entries, codes) from the output of "host list"."""
    entries, codes = [], {}
    for line in output.splitlines():
        entry = _ENTRY.match(line)
        if entry:
            name = entry.group(5).split("   !! ")[0]
            entries.append(Entry(name.replace("\\", "/"), int(entry.group(1)), entry.group(3),
                                 bool(int(entry.group(4), 16) & 0x10)))
            continue
        code = _CODE.match(line)
        if code:
            codes[code.group(1)] = int(code.group(2))
    return entries, codes


def windows_listing(image):
    """(entries, codes): the Windows build's listing of `image`, and the result of
    each call ("OpenArchive", "ReadHeader", "CloseArchive")."""
    return listing_of(run_host("list", packer_for(image), image))


def windows_listings(images, work):
    """{image: (entries, codes)} for many images, in one Wine start."""
    outputs = run_batch([["list", packer_for(image), image] for image in images], work)
    return {image: listing_of(output) for image, output in zip(images, outputs)}


def windows_extract(image, destination):
    """Extracts every entry of `image` into `destination` through the Windows build;
    returns host.exe's output."""
    os.makedirs(destination, exist_ok=True)
    return run_host("extract", packer_for(image), image, destination)


def host_entries(rows):
    """Entries from the rows `dc_host.Host.tree` read from the real host's panel."""
    entries = []
    for path, size, date, attributes, *_ in rows:
        directory = size == "<DIR>"
        entries.append(Entry(path, 0 if directory else int(size.replace(" ", "").replace("\u00a0", "")),
                             date, directory))
    return entries


def files_under(folder):
    """{relative path: bytes} of every file below `folder`."""
    found = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found
