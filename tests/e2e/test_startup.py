"""Start-up of the real Spirelle.scr: the single-instance check, the switches that end at
once, and saver mode opening its window and ending on a key."""

import time
import unittest

import harness

SAVER_TITLE = "Spirelle_Main"
DIALOG_TITLE = "Spirelleの設定"
ENGLISH_DIALOG_TITLE = "Spirelle Settings"  # the dialog's title outside Japanese Windows
TITLES = (SAVER_TITLE, DIALOG_TITLE, ENGLISH_DIALOG_TITLE)
QUICK = 8.0  # seconds: "at once", with room for Wine starting a process on a busy machine


class CodePageTest(harness.TestCase):
    def test_wine_runs_programs_under_code_page_932(self):
        probe = self.start_program("acp_probe")
        self.assert_exits(probe, within=15, code=0)
        acp, oem = probe.output().split()[:2]
        self.assertEqual(acp, "932", "ANSI code page")
        self.assertEqual(oem, "932", "OEM code page")


class StartupTest(harness.TestCase):
    def run_to_quick_end(self, proc, within=QUICK):
        """Waits for `proc` to end with exit code 0 (a crash under Wine gives another
        code), watching that it opens neither of Spirelle's windows on the way."""
        before = {t: set(self.session.find_windows(t)) for t in TITLES}
        deadline = time.monotonic() + within
        while proc.alive():
            for title, known in before.items():
                opened = set(self.session.find_windows(title)) - known
                self.assertFalse(opened, f"{proc.name} opened a window titled {title!r}")
            if time.monotonic() > deadline:
                self.fail(f"{proc.name} still running after {within:g} s")
            time.sleep(0.05)
        self.assertEqual(proc.wait(1), 0, f"{proc.name} exit code")

    def dead_window_handle(self):
        probe = self.start_program("title_window", "--dead-handle")
        handle = self.wait_output(probe)
        self.assert_exits(probe, within=15, code=0)
        return handle

    def test_command_lines_that_end_at_once(self):
        cases = [
            ("unknown switch", ["/x"]),
            ("one character", ["s"]),
            ("preview of window 0", ["/p", "0"]),
            ("preview of a handle that is no window", ["/p", self.dead_window_handle()]),
        ]
        folder = self.make_folder()
        for label, args in cases:
            with self.subTest(label, args=args):
                self.run_to_quick_end(self.start_scr(*args, folder=folder))

    def test_second_start_ends_while_another_instance_window_exists(self):
        # A real host window for /p: without the instance check the preview would stay.
        host = self.wait_output(self.start_program("title_window", "preview host"))
        folder = self.make_folder()
        for title in TITLES:
            other = self.start_program("title_window", title)
            self.wait_window(title)
            for args in (["/s"], ["/c"], ["/p", host]):
                with self.subTest(title=title, args=args):
                    self.run_to_quick_end(self.start_scr(*args, folder=folder))
            self.assertTrue(other.alive(), "the other instance's window was left alone")
            other.kill()
            self.session.wait_no_window(title)

    def test_saver_opens_its_window_and_a_key_ends_it(self):
        saver = self.start_scr("/s")
        window = self.wait_window(SAVER_TITLE, timeout=20)
        self.assertTrue(saver.alive())
        time.sleep(0.5)  # let the saver reach its loop before the key arrives
        self.session.key("a", window=window)
        self.assert_exits(saver, within=QUICK, code=0)
        self.assertEqual(self.session.find_windows(SAVER_TITLE), [])


class OneInstanceRaceTest(harness.TestCase):
    """Two starts at the same moment: neither finds the other's window, which is not made
    yet, so only the instance lock can let exactly one of them through."""
    ROUNDS = 10

    def race(self, switch, title, end_winner):
        folder = self.make_folder()
        for round_ in range(1, self.ROUNDS + 1):
            pair = [self.start_scr(switch, folder=folder) for _ in range(2)]
            window = self.wait_window(title, timeout=20)
            deadline = time.monotonic() + QUICK
            while all(p.alive() for p in pair):
                if time.monotonic() > deadline:
                    self.fail(f"round {round_}: both {switch} still running")
                time.sleep(0.05)
            loser = next(p for p in pair if not p.alive())
            winner = next(p for p in pair if p is not loser)
            self.assertEqual(loser.wait(1), 0, f"round {round_}: exit code of the second")
            self.assertTrue(winner.alive(), f"round {round_}: both ended")
            self.assertEqual(self.session.find_windows(title), [window], f"round {round_}")
            end_winner(winner, window)
            self.session.wait_no_window(title)

    def test_two_dialogs_started_together_open_one(self):
        # Killed, not closed: the next round's starts find the lock abandoned, not held.
        self.race("/c", DIALOG_TITLE, lambda winner, _window: winner.kill())

    def test_two_savers_started_together_run_one_that_a_key_ends(self):
        def end(winner, window):
            time.sleep(0.5)  # let the saver reach its loop before the key arrives
            self.session.key("a", window=window)
            self.assert_exits(winner, within=QUICK, code=0)
        self.race("/s", SAVER_TITLE, end)


if __name__ == "__main__":
    unittest.main()
