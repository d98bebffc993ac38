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

import argparse
import os
import sys
import threading
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import harness  # noqa: E402


class Result(unittest.TextTestResult):
    """Counts passes too, and shows how long each test took."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0
        self._began = 0.0

    def startTest(self, test):
        self._began = time.monotonic()
        super().startTest(test)

    def addSuccess(self, test):
        self.passed += 1
        super().addSuccess(test)
        self.stream.writeln(f"    ({time.monotonic() - self._began:.1f} s)")

    def addExpectedFailure(self, test, err):
        self.passed += 1
        super().addExpectedFailure(test, err)

    def counts(self):
        """Tests passed, failed and skipped; a test with several failing sub-cases (or a
        failure and an error in clean-up) counts once."""
        failed = {_test_id(t) for t, _ in self.failures + self.errors}
        failed |= {_test_id(t) for t in self.unexpectedSuccesses}
        skipped = {_test_id(t) for t, _ in self.skipped} - failed
        return self.passed, len(failed), len(skipped)


def _test_id(test):
    return getattr(test, "test_case", test).id()


def summary(passed, failed, skipped):
    line = f"e2e: {passed} passed, {failed} failed"
    return line + (f", {skipped} skipped" if skipped else "")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="run only tests whose id holds this pattern (fnmatch, repeatable)")
    parser.add_argument("-q", "--quiet", action="store_true", help="less output")
    options = parser.parse_args()

    loader = unittest.TestLoader()
    if options.patterns:
        loader.testNamePatterns = [p if "*" in p else f"*{p}*" for p in options.patterns]
    suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))

    runner = unittest.TextTestRunner(stream=sys.stderr, verbosity=1 if options.quiet else 2,
                                     resultclass=Result)
    result_box = {}

    def on_total_timeout():
        print(f"e2e: the whole run took longer than {limit:g} s; stopping", file=sys.stderr)
        harness.close_session()
        result = result_box.get("result")
        passed, failed, skipped = result.counts() if result else (0, 0, 0)
        print(summary(passed, failed + 1, skipped), flush=True)
        os._exit(1)

    limit = float(os.environ.get("SPIRELLE_E2E_TOTAL_TIMEOUT", "1500"))
    watchdog = threading.Timer(limit, on_total_timeout)
    watchdog.daemon = True
    watchdog.start()

    original_make_result = runner._makeResult

    def make_result():
        result_box["result"] = original_make_result()
        return result_box["result"]
    runner._makeResult = make_result

    began = time.monotonic()
    try:
        result = runner.run(suite)
    finally:
        harness.close_session()
        watchdog.cancel()
    passed, failed, skipped = result.counts()
    print(f"e2e: took {time.monotonic() - began:.1f} s", file=sys.stderr)
    print(summary(passed, failed, skipped), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
