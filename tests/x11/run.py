#!/usr/bin/env python3
"""Runs the end-to-end tests of the Linux program, tests/x11/test_*.py (no Wine needed).

    python3 tests/x11/run.py              # all of them
    python3 tests/x11/run.py -k resize    # only tests whose id holds a pattern

SPIRELLE_HOST_DIR (default build/host) names the build, SPIRELLE_X11_DIR (default
build/x11) the folder of runs and logs. The last line is `x11: N passed, N failed` (and
`, N skipped` when tests were skipped); a test counts once however many of its sub-cases
failed. The exit status is 1 when any test failed or errored.
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from lib import runner  # noqa: E402

if __name__ == "__main__":
    sys.path.insert(0, str(HERE))
    sys.exit(runner.main("x11", HERE, __doc__.split("\n")[0]))
