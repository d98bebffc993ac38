"""Background music of the real Spirelle.scr /s, heard on the PulseAudio null sink.

The sound files are made here at run time with sox and lame: a 3-second WAV tone and a
1-second MP3 tone. Each test writes a Spirelle.ini that names one of them, runs the
saver, records the sink's monitor, ends the saver with a key and measures the recording.
"""

import shutil
import subprocess
import time
import unittest

import harness
from lib import settings

SAVER_TITLE = "Spirelle_Main"
THRESHOLD = 0.02  # RMS, full scale 1.0: the tones play at about 0.3, the null sink gives 0


def fixtures():
    """The folder of the generated sound files (made once per e2e folder)."""
    folder = harness.e2e_dir() / "sound-fixtures"
    wav, mp3 = folder / "tone3s.wav", folder / "tone1s.mp3"
    if not (wav.exists() and mp3.exists()):
        folder.mkdir(parents=True, exist_ok=True)
        plain = folder / "tone1s.wav"
        for args in (
                ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(wav),
                 "synth", "3", "sine", "440", "vol", "0.5"],
                ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(plain),
                 "synth", "1", "sine", "660", "vol", "0.5"],
                ["lame", "--quiet", "-b", "128", str(plain), str(mp3)]):
            subprocess.run(args, check=True, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wav, mp3


def ini(kind, file_windows=None):
    if file_windows is None:
        return settings.ini(BGM_Kind=kind)
    return settings.ini(BGM_Kind=kind, BGM_File=file_windows)


class SaverMusicTest(harness.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.wav, cls.mp3 = fixtures()

    def folder_with(self, source, name, kind=2):
        """A saver folder holding a copy of `source` as `name` (which may name a
        subfolder) and an INI that plays it."""
        folder = self.make_folder()
        target = folder.path / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)
        folder.ini.write_bytes(ini(kind, harness.windows_path(target)))
        return folder

    def run_saver(self, folder, seconds):
        """Runs /s for `seconds` after its window shows, then presses a key; returns the
        recording and the times (seconds into it) when the window showed and the key went."""
        rec = self.session.start_recording("sound")
        scr = self.start_scr("/s", folder=folder)
        window = self.wait_window(SAVER_TITLE, timeout=20)
        shown = time.monotonic() - rec.began
        time.sleep(seconds)
        self.assertTrue(scr.alive(), "the saver ended by itself")
        keyed = time.monotonic() - rec.began
        self.session.key("space", window=window)
        self.assert_exits(scr, within=10, code=0)
        time.sleep(2.0)
        rec.stop()
        return rec, shown, keyed

    def assert_silent_after_key(self, rec, keyed):
        level = rec.level_between(keyed + 1.0, rec.seconds())
        self.assertLess(level.rms, THRESHOLD, "sound went on after the key ended the saver")

    def first_sound(self, rec):
        for level in rec.levels(0.1):
            if level.rms > THRESHOLD:
                return level.start
        self.fail("nothing was heard")

    def test_wav_plays_in_a_loop_and_stops_at_the_exit(self):
        rec, shown, keyed = self.run_saver(self.folder_with(self.wav, "Tone.Wav"), 5)
        start = self.first_sound(rec)
        # The 3-second tone is still heard after its end: it loops.
        self.assertTrue(rec.sound_between(start + 3.3, keyed, THRESHOLD), "the WAV did not loop")
        self.assert_silent_after_key(rec, keyed)

    def test_one_second_mp3_is_heard_again_after_its_end(self):
        rec, shown, keyed = self.run_saver(self.folder_with(self.mp3, "Tone.mP3"), 5)
        start = self.first_sound(rec)
        self.assertLess(start, keyed, "the MP3 was first heard only after the key")
        # Sound more than the file's length after its start: the MP3 timer played it again.
        self.assertTrue(rec.sound_between(start + 1.5, keyed, THRESHOLD), "the MP3 did not loop")
        self.assert_silent_after_key(rec, keyed)

    def test_paths_with_blanks_and_mci_words_play(self):
        for name in ("with blanks/tone one.mp3", "play from 0 type waveaudio alias x.mp3",
                     "with blanks/tone one.wav"):
            with self.subTest(name):
                source = self.wav if name.endswith(".wav") else self.mp3
                rec, shown, keyed = self.run_saver(self.folder_with(source, name), 2.5)
                self.assertTrue(rec.sound_between(shown, keyed, THRESHOLD), "nothing was heard")
                self.assert_silent_after_key(rec, keyed)

    def test_other_extensions_play_nothing(self):
        for name in ("tone.ogg", "tone.wave", "tone.mp4"):
            with self.subTest(name):
                rec, shown, keyed = self.run_saver(self.folder_with(self.wav, name), 2.5)
                self.assertFalse(rec.sound_between(0, rec.seconds(), THRESHOLD), "sound was heard")

    def test_cd_mode_without_a_drive_runs_and_ends_normally(self):
        folder = self.make_folder(ini=ini(1))
        rec, shown, keyed = self.run_saver(folder, 2.0)  # ten CD timer ticks and more
        self.assertFalse(rec.sound_between(0, rec.seconds(), THRESHOLD), "sound was heard")


if __name__ == "__main__":
    unittest.main()
