"""Pictures of Double Commander's viewer showing files through Vidok.wlx, as a
person would see them: F3 on a program inside a tape (its listing), then on a
screen inside the same tape (its picture, stretched to the window).

usage: viewer_picture.py LISTING_PICTURE SCREEN_PICTURE TAPE LINUX_BIN
(the tape's first entry is the program, its second the screen)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dc_host import Host  # noqa: E402


def main(listing_picture, screen_picture, tape, linux):
    tape, linux = os.path.abspath(tape), os.path.abspath(linux)
    with tempfile.TemporaryDirectory() as work, Host(
            work, packers=[("tap", os.path.join(linux, "Gostra.wcx"), 159)],
            viewers=[("Vidok", os.path.join(linux, "Vidok.wlx"), "SIZE<66561")],
            viewer_options={"ImageStretch": "True", "ImageStretchLargeOnly": "False",
                            "ImageCenter": "True"}) as host:
        host.open_image(tape, os.path.dirname(tape))
        for row, picture in ((1, listing_picture), (2, screen_picture)):
            host.key("Home", *["Down"] * row)
            host.command("cm_View")
            viewer = host.wait(lambda: [w for w, _ in host.windows() if w != host.main], 20,
                               "no viewer window opened")[0]
            host.idle(1.5)
            host.picture(picture)
            # The viewer's window closed again (as its close button does).
            host.key("alt+F4", window=viewer)
            host.wait_window_gone(viewer, 20)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
