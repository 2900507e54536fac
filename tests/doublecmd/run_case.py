"""Runs one case of a test file of this folder in a given build of Double
Commander (DC_BUILD, read by dc_host.Host), for CTest: exit status 0 when it
passed, 1 when it failed, 77 (the entries' SKIP_RETURN_CODE) when it skipped
itself or the build cannot be had here, with the reason on the output.

  python3 run_case.py qt listing_test.py ListingTest.test_disks
"""
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77


def main(build, path, name):
    os.environ["DC_BUILD"] = build
    sys.path.insert(0, HERE)
    import dc_host
    if build == "qt" and dc_host.qt_unavailable():
        print(f"skipped: Double Commander's Qt build: {dc_host.qt_unavailable()}")
        return SKIPPED
    spec = importlib.util.spec_from_file_location(os.path.splitext(os.path.basename(path))[0], path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    suite = unittest.defaultTestLoader.loadTestsFromName(name, module)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    if not result.wasSuccessful() or result.testsRun == 0:
        return 1
    if result.skipped:
        for _, reason in result.skipped:
            print(f"skipped: {reason}")
        return SKIPPED
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
