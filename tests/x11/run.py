#!/usr/bin/env python3
"""Runs the end-to-end tests of the Linux program, tests/x11/test_*.py (no Wine needed).

    python3 tests/x11/run.py              # all of them
    python3 tests/x11/run.py -k resize    # only tests whose id holds a pattern

SPIRELLE_HOST_DIR (default build/host) names the build, SPIRELLE_X11_DIR (default
build/x11) the folder of runs and logs. The last line is `x11: N passed, N failed`; the
exit status is 1 when any test failed or errored.
"""

import argparse
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="run only tests whose id holds this pattern (repeatable)")
    options = parser.parse_args()
    loader = unittest.TestLoader()
    if options.patterns:
        loader.testNamePatterns = [p if "*" in p else f"*{p}*" for p in options.patterns]
    suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
    result = unittest.TextTestRunner(stream=sys.stderr, verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    passed = result.testsRun - failed - len(result.skipped)
    skipped = f", {len(result.skipped)} skipped" if result.skipped else ""
    print(f"x11: {passed} passed, {failed} failed{skipped}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
