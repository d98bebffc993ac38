"""Checks of the harness itself, so that the other end-to-end tests cannot pass for the
wrong reason: a recorder that hears nothing, screenshots read at the wrong place, or a
two-screen display that Windows sees as one monitor."""

import math
import struct
import time
import unittest
import wave

import harness


def write_tone(path, seconds, amplitude, frequency=440, rate=44100):
    frames = bytearray()
    for i in range(int(seconds * rate)):
        sample = int(amplitude * 32767 * math.sin(2 * math.pi * frequency * i / rate))
        frames += struct.pack("<hh", sample, sample)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


class SoundRecordingTest(harness.TestCase):
    def test_recording_hears_a_tone_only_while_it_plays(self):
        tone = self.folder / "tone.wav"
        write_tone(tone, seconds=0.8, amplitude=0.5)
        recording = self.session.start_recording()
        time.sleep(0.5)
        started = time.monotonic() - recording.began
        player = self.start_program("play_wav", harness.windows_path(tone))
        self.assert_exits(player, within=30, code=0)
        ended = time.monotonic() - recording.began
        time.sleep(0.7)
        recording.stop()

        self.assertFalse(recording.sound_between(0, started), "silence before the tone")
        loudest = max(recording.levels(0.1), key=lambda level: level.rms)
        self.assertGreaterEqual(loudest.start, started - 0.1)
        self.assertLessEqual(loudest.end, ended + 0.2)
        self.assertAlmostEqual(loudest.peak, 0.5, delta=0.1)
        self.assertFalse(recording.sound_between(ended + 0.3, ended + 0.7), "silence after it")


class ScreenTest(harness.TestCase):
    def test_screenshot_shows_a_window_where_its_geometry_says(self):
        self.start_program("title_window", "harness probe")
        x, y, width, height = self.session.window_geometry(self.wait_window("harness probe"))
        time.sleep(0.3)  # let it paint
        shot = self.session.screenshot()
        self.assertEqual((shot.width, shot.height), (1920, 1080))
        inside = shot.crop(x + 2, y + 2, width - 4, height - 4)
        self.assertEqual(inside.count((255, 255, 255)), inside.width * inside.height)
        for outside in ((x - 2, y + height // 2), (x + width + 1, y + height // 2),
                        (x + width // 2, y + height + 1)):
            self.assertNotEqual(shot.pixel(*outside), (255, 255, 255), outside)


class TwoScreenTest(harness.TestCase):
    display = harness.Display(screens=[(1920, 1080), (1280, 1024)], xinerama=True)

    def test_two_screens_are_two_monitors_side_by_side(self):
        probe = self.start_program("monitor_probe")
        self.assert_exits(probe, within=15, code=0)
        lines = sorted(probe.output().splitlines())
        self.assertEqual(lines, ["0 0 1920 1080 primary", "1920 0 3200 1024",
                                 "virtual 0 0 3200 1080"])
        shot = self.session.screenshot()
        self.assertEqual((shot.width, shot.height), (3200, 1080))


if __name__ == "__main__":
    unittest.main()
