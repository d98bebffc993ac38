#!/usr/bin/env python3
"""Runs the end-to-end tests tests/e2e/test_*.py against the Windows build.

    python3 tests/e2e/run.py                 # all of them
    python3 tests/e2e/run.py -k startup -k acp   # only tests whose name holds a pattern

The build folder comes from SPIRELLE_BUILD_DIR (default build/win64), the harness folder
(Wine prefix, runs, recordings) from SPIRELLE_E2E_DIR (default build/e2e). The last line
is always `e2e: N passed, N failed` (and `, N skipped` when tests were skipped); the exit
status is 1 when any test failed or errored. SPIRELLE_E2E_TOTAL_TIMEOUT (seconds, default
1500) bounds the whole run.
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import harness  # noqa: E402
from lib import runner  # noqa: E402  (harness put tests/ on the path)

if __name__ == "__main__":
    sys.exit(runner.main("e2e", HERE, __doc__.split("\n")[0], close=harness.close_session,
                         total_timeout=("SPIRELLE_E2E_TOTAL_TIMEOUT", 1500)))
