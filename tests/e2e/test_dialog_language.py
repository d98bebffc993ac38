"""The settings dialog in the user's language, under three Windows: Japanese (code page 932
with the harness's font substitutes), English (code page 1252, no substitutes) and English
with no Japanese font at all.

`SPIRELLE_TEXT_CHECK` makes `/c` write how each caption comes out in the dialog's font at
100, 150 and 200 % (its extent against its control, and the characters without a glyph),
and whether the system's fonts have the glyphs of the title and the messages. A Japanese
Windows gets today's texts, byte for byte; any other gets English ones; every caption fits
and has all its glyphs in both."""

import time
import unittest

import harness
from test_dialog import (CANCEL_LABEL, FILE_BUTTON_LABEL, FILE_OPTION_LABEL, OK_LABEL,
                         DialogDriver, cp932)

JAPANESE_TITLE = "Spirelleの設定"
ENGLISH_TITLE = "Spirelle Settings"
# The dialog's Japanese texts in the order of its text keys: title, the six headings,
# From, To, the background button, auto twirl, the three music options, the repeat
# label, the file button, OK, Cancel, the file chooser's filter and title, the messages,
# then the monitors' heading and its three options.
JAPANESE_TEXTS = [
    "Spirelleの設定", "色の範囲", "ﾘﾝｸﾞの大きさ", "ﾁｭｰﾌﾞの数", "渦巻き度", "背景色", "BGM",
    "From...", "To...", "色指定...", "ｵｰﾄﾁｪﾝｼﾞ", "無し", "音楽CD", "MP3、MAV", "曲目をﾘﾋﾟｰﾄ",
    "ﾌｧｲﾙ名...", "設定", "ｷｬﾝｾﾙ", "BGMﾌｧｲﾙ", "ﾌｧｲﾙを開く",
    "設定を保存できませんでした。次のファイルに書き込めません:",
    "このファイルは使えません。設定ファイルに保存できない名前です:",
    "ﾓﾆﾀｰ", "ﾓﾆﾀｰごとに描く", "全体で1つ描く", "ﾌﾟﾗｲﾏﾘだけ描く",
]
JAPANESE_FACES = {"ＭＳ Ｐゴシック", "MS PGothic", "Yu Gothic UI", "Meiryo UI", "MS UI Gothic",
                  "ＭＳ ゴシック", "MS Gothic"}
SAVE_FAILED = {"ja": "設定を保存できませんでした。次のファイルに書き込めません:",
               "en": "The settings could not be saved. These files cannot be written:"}


class Check:
    """What SPIRELLE_TEXT_CHECK wrote."""

    def __init__(self, text: str):
        self.fits, self.glyphs = [], []
        for line in text.splitlines():
            kind, *fields = line.split("\t")
            if kind == "language":
                self.language = fields[0]
            elif kind == "face":
                self.face, self.given_face = fields
            elif kind == "fit":
                dpi, key, tw, cw, th, ch, missing, caption = fields
                self.fits.append(dict(dpi=int(dpi), key=key, width=int(tw), room=int(cw),
                                      height=int(th), missing=int(missing), text=caption))
            elif kind == "glyphs":
                key, missing, caption = fields
                self.glyphs.append(dict(key=key, missing=int(missing), text=caption))

    def texts(self) -> dict[int, str]:
        """Text key -> text, of every keyed caption and message."""
        found = {int(f["key"]): f["text"] for f in self.fits if f["key"].isdigit()}
        found.update({int(g["key"]): g["text"] for g in self.glyphs})
        return found


class LanguageTest(DialogDriver):
    def open_checked(self, title, lang=None, ini=None):
        """Opens /c with the text check (and SPIRELLE_LANG when given); the check and the
        process."""
        folder = self.make_folder(ini=ini)
        report = folder.path / "text-check.txt"
        env = {"SPIRELLE_TEXT_CHECK": harness.windows_path(report)}
        if lang:
            env["SPIRELLE_LANG"] = lang
        folder, proc = self.open_dialog(title=title, env=env, folder=folder)
        return Check(report.read_text(encoding="utf-8")), proc

    def assert_legible(self, check: Check):
        self.assertEqual({f["dpi"] for f in check.fits}, {96, 144, 192})
        for f in check.fits:
            with self.subTest(text=f["text"], dpi=f["dpi"]):
                self.assertEqual(f["missing"], 0, f"characters without a glyph in {check.given_face}")
                self.assertLessEqual(f["width"], f["room"], "wider than its control")
        for g in check.glyphs:
            with self.subTest(text=g["text"]):
                self.assertEqual(g["missing"], 0, "characters without a glyph in the system font")

    def assert_captions_drawn(self, name):
        """Keeps a picture of the dialog; OK and Cancel show ink, and differently."""
        shot = self.session.screenshot()
        x, y, w, h = self.outer
        shot.crop(x, y, w, h).save(harness.e2e_dir() / f"{name}.png")
        inks = []
        for place in (OK_LABEL, CANCEL_LABEL):
            lx, ly, lw, lh = self.rect(place)
            label = shot.crop(lx, ly, lw, lh)
            inks.append([label.pixel(i, j) for j in range(lh) for i in range(lw)])
            self.assertGreater(label.count((0, 0, 0), tolerance=90), 10, f"{place} caption")
        self.assertNotEqual(inks[0], inks[1], "OK and Cancel look alike")

    def assert_save_failure_told(self, title, language):
        """OK with neither settings file writable: a message in the dialog's language names
        both files; after it the dialog ends."""
        folder = self.make_folder()
        folder.ini.mkdir()  # a folder where the file beside the program would go
        users = self.session.prefix / "drive_c" / "users"
        roaming = next(p for p in users.iterdir() if (p / "AppData" / "Roaming").is_dir()
                       and p.name != "Public") / "AppData" / "Roaming"
        blocker = roaming / "Spirelle"  # a file where the per-user folder would go
        aside = roaming / "Spirelle.aside"
        if blocker.exists():
            blocker.rename(aside)  # a per-user folder of the user's own, put back afterwards

        def put_back():
            blocker.unlink()
            if aside.exists():
                aside.rename(blocker)
        blocker.write_bytes(b"")
        self.addCleanup(put_back)

        _, proc = self.open_dialog(title=title, folder=folder)
        self.click(OK_LABEL)
        deadline = time.monotonic() + 15
        while len(self.session.find_windows(title)) < 2:  # the dialog and its message box
            if time.monotonic() > deadline:
                self.fail("no message box")
            time.sleep(0.2)
        time.sleep(0.3)
        line = self.wait_output(self.start_program("message_texts", title))
        box_title, message = line.split("\t", 1)
        self.assertEqual(box_title, title)
        self.assertEqual(message, SAVE_FAILED[language] + r"\n" + folder.windows + r"\Spirelle.ini"
                         + "\\n" + f"C:\\users\\{roaming.parent.parent.name}\\AppData\\Roaming"
                         + r"\Spirelle\Spirelle.ini")
        self.session.key("Return")
        self.assert_exits(proc, within=10, code=0)


class JapaneseDialogTest(LanguageTest):
    def test_a_japanese_windows_gets_todays_texts_in_a_face_that_has_their_glyphs(self):
        check, proc = self.open_checked(JAPANESE_TITLE)
        self.assertEqual(check.language, "ja")
        self.assertEqual(check.face, "ＭＳ Ｐゴシック")
        self.assertEqual(check.texts(), dict(enumerate(JAPANESE_TEXTS)))
        self.assert_legible(check)
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)

        # The hidden switch chooses English on a Japanese Windows.
        check, proc = self.open_checked(ENGLISH_TITLE, lang="en")
        self.assertEqual(check.language, "en")
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)

    def test_a_failed_save_is_told_in_japanese(self):
        self.assert_save_failure_told(JAPANESE_TITLE, "ja")


class EnglishChecks:
    def check_english_dialog(self, picture):
        # The prefix is a Western Windows: ANSI code page 1252.
        self.assertEqual(self.wait_output(self.start_program("acp_probe")), "1252")
        check, proc = self.open_checked(ENGLISH_TITLE)
        self.assertEqual(check.language, "en")
        self.assertNotIn(check.face, JAPANESE_FACES)  # the system's message font
        texts = check.texts()
        self.assertEqual(len(texts), len(JAPANESE_TEXTS))
        # Only "From..." and "To..." read the same in both languages.
        self.assertEqual({k for k, t in texts.items() if t == JAPANESE_TEXTS[k]}, {7, 8})
        self.assert_legible(check)
        self.assert_captions_drawn(picture)
        return proc


class EnglishDialogTest(LanguageTest, EnglishChecks):
    prefix = harness.ENGLISH

    def test_an_english_windows_gets_english_texts_that_fit_and_are_drawn(self):
        proc = self.check_english_dialog("dialog-en")
        # The file chooser speaks English too.
        self.click(FILE_OPTION_LABEL)
        self.click(FILE_BUTTON_LABEL)
        chooser = self.wait_window("Open music file", timeout=15)
        time.sleep(0.5)
        self.session.key("Escape", window=chooser)
        self.session.wait_no_window("Open music file", timeout=10)
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)

        # The hidden switch chooses Japanese on an English Windows; the file's keys
        # stay the Japanese ones whatever the language.
        folder = self.make_folder(name="ja")
        proc = self.start_scr("/c", folder=folder, env={"SPIRELLE_LANG": "ja"})
        self.wait_window(JAPANESE_TITLE, timeout=30)
        proc.kill()

    def test_a_failed_save_is_told_in_english(self):
        self.assert_save_failure_told(ENGLISH_TITLE, "en")

    def test_ok_writes_the_japanese_keys(self):
        folder, proc = self.open_dialog(title=ENGLISH_TITLE)
        self.press_ok(proc)
        text = folder.ini.read_bytes()
        for key in ("色の範囲(F)", "ﾁｭｰﾌﾞの数", "渦巻きｵｰﾄ", "BGMﾌｧｲﾙ"):
            self.assertIn(cp932(key + "="), text)


class NoJapaneseFontDialogTest(LanguageTest, EnglishChecks):
    prefix = harness.ENGLISH_NO_JAPANESE_FONTS

    def test_without_any_japanese_font_every_caption_is_drawn(self):
        proc = self.check_english_dialog("dialog-en-no-japanese-font")
        self.click(CANCEL_LABEL)
        self.assert_exits(proc, within=10, code=0)


if __name__ == "__main__":
    unittest.main()
