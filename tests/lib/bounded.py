"""A test with a folder of its own, a time limit, and every process it started ended."""

from __future__ import annotations

import re
import shutil
import signal
import unittest
from pathlib import Path

from .procs import Proc


class _TestTimeout(Exception):
    pass


class BoundedTestCase(unittest.TestCase):
    """A test with a folder of its own below `runs_root()`, a time limit of `timeout`
    seconds, and every process it started (kept in `self._procs`) ended afterwards."""
    timeout = 120

    @classmethod
    def runs_root(cls) -> Path:
        raise NotImplementedError

    def setUp(self):
        super().setUp()
        self._procs: list[Proc] = []
        name = re.sub(r"[^A-Za-z0-9_.-]", "_", f"{type(self).__name__}.{self._testMethodName}")
        self.folder = self.runs_root() / "runs" / name
        if self.folder.exists():
            shutil.rmtree(self.folder)
        self.folder.mkdir(parents=True)
        self._old_alarm = signal.signal(signal.SIGALRM, self._on_timeout)
        signal.setitimer(signal.ITIMER_REAL, self.timeout)
        self.addCleanup(self._end_test)

    def _on_timeout(self, _signum, _frame):
        raise _TestTimeout(f"{self.id()} ran longer than {self.timeout} s")

    def _end_test(self):
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, self._old_alarm)
        for proc in self._procs:
            proc.kill()
