"""A picture of Double Commander's two panels, each showing an image opened
through its plug-in, as a person would see them.

usage: panels_picture.py PICTURE LEFT_IMAGE RIGHT_IMAGE EXT=LIBRARY...
(each EXT=LIBRARY registers a packer plug-in for that extension)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dc_host import Host  # noqa: E402


def main(picture, left, right, *packers):
    left, right = os.path.abspath(left), os.path.abspath(right)
    registered = []
    for packer in packers:
        ext, library = packer.split("=", 1)
        # The capabilities the host stores for Parvel and Gostra when they are added.
        registered.append((ext, os.path.abspath(library), 159))
    with tempfile.TemporaryDirectory() as work, Host(work, packers=registered, cut_text=True) as host:
        host.open_image(left, right)
        host.command("cm_FocusSwap")
        host.wait_cursor(right)
        host.key("Return")
        host.wait(lambda: host.listed_in(right), 30, f"{right} did not open")
        host.command("cm_FocusSwap")
        host.idle(0.5)
        host.picture(picture)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
