"""The suites' runner counts tests, not failures: a test whose sub-cases fail (or whose
clean-up errors after a failure) counts once, so its closing line adds up."""

import io
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from lib import runner  # noqa: E402


def _sample() -> type:
    """Made on call, so that discovery never runs its failing tests for real."""
    class _Sample(unittest.TestCase):
        def test_passes(self):
            pass

        def test_two_sub_cases_fail(self):
            for case in (1, 2, 3):
                with self.subTest(case=case):
                    self.assertEqual(case, 3)

        def test_fails_and_its_clean_up_errors(self):
            self.addCleanup(lambda: 1 / 0)
            self.fail("on purpose")

        @unittest.skip("on purpose")
        def test_skipped(self):
            pass
    return _Sample


class RunnerCountsTest(unittest.TestCase):
    def test_a_test_counts_once_however_many_of_its_parts_fail(self):
        suite = unittest.TestLoader().loadTestsFromTestCase(_sample())
        result = runner.Result(unittest.runner._WritelnDecorator(io.StringIO()), True, 0)
        suite.run(result)
        self.assertEqual(len(result.failures) + len(result.errors), 4)  # what it used to count
        self.assertEqual(result.counts(), (1, 2, 1))
        self.assertEqual(runner.summary("x11", *result.counts()),
                         "x11: 1 passed, 2 failed, 1 skipped")
