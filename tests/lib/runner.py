"""The runner of the end-to-end suites: discovers `test_*.py` in one folder, runs those
whose id holds a pattern, and ends with one line `NAME: N passed, N failed[, N skipped]`
in which a test counts once, however many of its sub-cases failed."""

from __future__ import annotations

import argparse
import os
import signal
import sys
import threading
import time
import unittest
from pathlib import Path
from typing import Callable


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
        if self.showAll:
            self.stream.writeln(f"    ({time.monotonic() - self._began:.1f} s)")

    def addExpectedFailure(self, test, err):
        self.passed += 1
        super().addExpectedFailure(test, err)

    def counts(self) -> tuple[int, int, int]:
        """Tests passed, failed and skipped; a test with several failing sub-cases (or a
        failure and an error in clean-up) counts once."""
        failed = {_test_id(t) for t, _ in self.failures + self.errors}
        failed |= {_test_id(t) for t in self.unexpectedSuccesses}
        skipped = {_test_id(t) for t, _ in self.skipped} - failed
        return self.passed, len(failed), len(skipped)


def _test_id(test) -> str:
    return getattr(test, "test_case", test).id()


def summary(name: str, passed: int, failed: int, skipped: int) -> str:
    line = f"{name}: {passed} passed, {failed} failed"
    return line + (f", {skipped} skipped" if skipped else "")


def _end_on_signal(signum, _frame):
    raise SystemExit(128 + signum)  # unwinds, so every clean-up and atexit hook runs


def end_on_sigterm() -> None:
    """A SIGTERM (a CI timeout, scripts/test stopped) ends the run through its clean-up,
    which ends every process it started."""
    signal.signal(signal.SIGTERM, _end_on_signal)


def main(name: str, folder: Path, description: str, *,
         close: Callable[[], None] = lambda: None,
         total_timeout: tuple[str, float] | None = None) -> int:
    """Runs the suite of `folder` and returns the exit status: 1 when a test failed or
    errored. `close` ends what the tests share; `total_timeout` (a variable and its
    default, in seconds) bounds the whole run."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="run only tests whose id holds this pattern (fnmatch, repeatable)")
    parser.add_argument("-q", "--quiet", action="store_true", help="less output")
    options = parser.parse_args()
    end_on_sigterm()

    loader = unittest.TestLoader()
    if options.patterns:
        loader.testNamePatterns = [p if "*" in p else f"*{p}*" for p in options.patterns]
    suite = loader.discover(str(folder), pattern="test_*.py", top_level_dir=str(folder))

    results: list[Result] = []

    class Counted(Result):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            results.append(self)

    runner = unittest.TextTestRunner(stream=sys.stderr, verbosity=1 if options.quiet else 2,
                                     resultclass=Counted)
    watchdog = None
    if total_timeout:
        variable, default = total_timeout
        limit = float(os.environ.get(variable, default))

        def on_total_timeout():
            print(f"{name}: the whole run took longer than {limit:g} s; stopping",
                  file=sys.stderr)
            close()
            passed, failed, skipped = results[0].counts() if results else (0, 0, 0)
            print(summary(name, passed, failed + 1, skipped), flush=True)
            os._exit(1)
        watchdog = threading.Timer(limit, on_total_timeout)
        watchdog.daemon = True
        watchdog.start()

    began = time.monotonic()
    try:
        result = runner.run(suite)
    finally:
        close()
        if watchdog:
            watchdog.cancel()
    passed, failed, skipped = result.counts()
    print(f"{name}: took {time.monotonic() - began:.1f} s", file=sys.stderr)
    print(summary(name, passed, failed, skipped), flush=True)
    return 1 if failed else 0
