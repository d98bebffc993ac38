#!/usr/bin/env python3
"""Runs the tests of the web page, tests/web/test_*.py, in headless Chromium.

    python3 tests/web/run.py              # all of them
    python3 tests/web/run.py -k pixels    # only tests whose id holds a pattern

SPIRELLE_WEB_DIR (default build/web) names the web build, SPIRELLE_HOST_DIR (default
build/host) the build whose spirelle-tool the pictures are held to, SPIRELLE_CHROMIUM the
browser (default /usr/bin/chromium). The last line is `web: N passed, N failed`.
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from lib import runner  # noqa: E402

if __name__ == "__main__":
    sys.path.insert(0, str(HERE))
    sys.exit(runner.main("web", HERE, __doc__.split("\n")[0]))
