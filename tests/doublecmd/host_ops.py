"""File operations in Double Commander as a user runs them, on a running
dc_host.Host: copying out (F5), copying in from the other panel, deleting (F8),
and waiting until the host is done, answering its error boxes."""
import os
import re

from dc_host import HostError

# The host's box for an entry it could not copy out names it after the image.
_FAILED_EXTRACT = re.compile(r"^Error: Extract file .*?\.\w+/(.*) -> ")


def failed_extractions(errors):
    """The entries named by the host's "Extract file" error boxes among `errors`."""
    return sorted(m.group(1) for m in map(_FAILED_EXTRACT.match, errors) if m)


def finish(host, done, mark, seconds=60):
    """Waits until `done()` holds and the host shows no window but its main one;
    answers each of its boxes with Return on the way (an error: Skip; a name that
    exists: Overwrite). The texts of those boxes ("Error: ..." or "Overwrite: ..."
    as drawn since `mark`, or their titles)."""
    errors = []

    def settled():
        for window, title in host.windows():
            if window != host.main and title == "Double Commander":
                try:
                    text = host.wait(lambda: [t for t in host.texts_since(mark)
                                              if t.startswith(("Error:", "Overwrite:\n"))], 5, "")[-1]
                except HostError:
                    text = title
                errors.append(text)
                host.key("Return", window=window)
                host.wait_window_gone(window)
                return False
        return done() and [w for w, _ in host.windows()] == [host.main]

    host.wait(settled, seconds, f"the operation did not end; windows {host.windows()}")
    # The texts of an answered box stay in the log: the next box is read after them.
    return errors


def copy_out(host, destination, done, seconds=60):
    """F5 with everything in the active panel marked, into `destination` (typed
    over the target the dialog offers); waits until `done()`. The host's error
    boxes on the way."""
    host.command("cm_MarkMarkAll")
    host.command("cm_Copy")
    dialog = host.wait_window("^Copy file")
    host.idle(0.3)
    host.type_text(destination + "/*.*", window=dialog)
    mark = host.mark()
    host.key("Return", window=dialog)
    host.wait_window_gone(dialog)
    return finish(host, done, mark, seconds)


def start_copy_in(host):
    """F5 from the other panel, everything in it, into the folder the active panel
    shows, confirmed; returns the copy dialog and the log mark taken just before
    it was confirmed, for reading what follows."""
    host.command("cm_FocusSwap")
    host.command("cm_MarkMarkAll")
    host.command("cm_Copy")
    dialog = host.wait_window("^Copy file")
    mark = host.mark()
    host.key("Return", window=dialog)
    return dialog, mark


def copy_in(host, seconds=60):
    """start_copy_in, waited for; the active panel is the image's again
    afterwards. The host's error boxes on the way."""
    dialog, mark = start_copy_in(host)
    host.wait_window_gone(dialog)
    errors = finish(host, lambda: True, mark, seconds)
    host.command("cm_MarkUnmarkAll")
    host.command("cm_FocusSwap")
    return errors


def mark_rows(host, names, tries=3):
    """Marks exactly the rows called `names` ("copy file details" names: a folder
    in brackets) in the active panel, and checks what is marked: a key pressed
    while the panel fills again can land on another row."""
    for _ in range(tries):
        rows = [line.split("\t")[0] for line in host.copy("cm_CopyFileDetailsToClip").splitlines()]
        missing = set(names) - set(rows)
        if missing:
            raise AssertionError(f"{sorted(missing)} not in the panel: {rows}")
        host.key("Home")
        for row in rows:
            host.key("Down")
            if row in names:
                host.key("Insert", "Up")
        # With rows marked, "copy file details" copies those alone.
        host.clear_clipboard()
        host.command("cm_CopyFileDetailsToClip")
        marked = host.wait(host.clipboard, 10, "nothing was copied").splitlines()
        if sorted(line.split("\t")[0] for line in marked) == sorted(names):
            return
        host.command("cm_MarkUnmarkAll")
    raise AssertionError(f"could not mark {sorted(names)}")


def delete_rows(host, names, seconds=60):
    """Deletes the rows called `names` ("copy file details" names: a folder in
    brackets) of the active panel: marks them, F8, then Return. The host's error
    boxes on the way."""
    mark_rows(host, names)
    host.command("cm_Delete")
    dialog = host.wait_window("^Double Commander$")
    mark = host.mark()
    host.key("Return", window=dialog)
    host.wait_window_gone(dialog)
    return finish(host, lambda: True, mark, seconds)


def stop(test, host, work):
    """Stops the host; when `test` has failed, first saves the screen into `work`
    and prints what the host was showing."""
    result = getattr(test._outcome, "result", None)
    if result is not None and host.env and any(
            failed is test for failed, _ in result.failures + result.errors):
        picture = os.path.join(work, "failure.png")
        host.picture(picture)
        print(f"\n{test.id()}: {host.describe()}; the screen: {picture}")
    host.stop()
