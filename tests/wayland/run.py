#!/usr/bin/env python3
"""Runs the end-to-end tests of the Linux program on Wayland, tests/wayland/test_*.py: the
real `spirelle` under Debian's sway (headless, the pixman renderer) and weston (headless).

    python3 tests/wayland/run.py              # all of them
    python3 tests/wayland/run.py -k across    # only tests whose id holds a pattern

SPIRELLE_HOST_DIR (default build/host) names the build, SPIRELLE_WAYLAND_DIR (default
build/wayland) the folder of runs and logs. The last line is `wayland: N passed, N failed`
(and `, N skipped` when tests were skipped). The exit status is 1 when any test failed.
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from lib import runner  # noqa: E402

if __name__ == "__main__":
    sys.path.insert(0, str(HERE))
    sys.exit(runner.main("wayland", HERE, __doc__.split("\n")[0]))
