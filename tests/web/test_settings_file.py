"""The settings file in the page: Save Spirelle.ini gives the bytes the Windows dialog's
OK writes (the end-to-end dialog tests' START and after_ok, tests/e2e/test_dialog.py),
through the program's own writer; spirelle-tool settings reads them as the page's record;
a file from Linux in UTF-8 opens with the values of the same file in code page 932."""

import json
import time

import web_harness
from lib import settings

cp932 = settings.text

# tests/e2e/test_dialog.py's START with a wavelength the dialog's bar takes (the page,
# like the Linux program, takes the nearest end of a value outside the range): a blank
# before a value, a twirl of 2.7, a rounded-down track, two keys missing, a key the dialog
# does not write.
START = cp932("[Section]\n色の範囲(F)=255\n色の範囲(T)= 65280\n背景色=16711680\n色の波長=255\n"
              "ﾁｭｰﾌﾞの数=250\n渦巻き度=2.7\nBGM区分=1\nBGMﾘﾋﾟｰﾄ=5.9\nﾌﾚｰﾑﾚｰﾄ=30\n")
# What the dialog's OK leaves of it (after_ok() there).
AFTER_OK = cp932("[Section]\n色の範囲(F)=255\n色の範囲(T)=65280\n背景色=16711680\n色の波長=255\n"
                 "ﾁｭｰﾌﾞの数=250\n渦巻き度=3\nBGM区分=1\nBGMﾘﾋﾟｰﾄ=5\nﾌﾚｰﾑﾚｰﾄ=30\n"
                 "渦巻きｵｰﾄ=1\nBGMﾌｧｲﾙ=\nﾓﾆﾀｰ=0\n")
# A new file: the section, then the dialog's writes in their order.
NEW_FILE = cp932("[Section]\n色の範囲(F)=16777215\n色の範囲(T)=0\n色の波長=255\nﾁｭｰﾌﾞの数=300\n"
                 "渦巻き度=0\n渦巻きｵｰﾄ=1\n背景色=0\nBGM区分=0\nBGMﾘﾋﾟｰﾄ=0\nBGMﾌｧｲﾙ=\nﾓﾆﾀｰ=0\n")

LINUX_TEXT = ("[Section]\n色の範囲(F)=65535\n色の範囲(T)=255\n背景色=4210752\n色の波長=400\n"
              "ﾁｭｰﾌﾞの数=420\n渦巻き度=-4\n渦巻きｵｰﾄ=0\nBGM区分=2\nBGMﾌｧｲﾙ={music}\nﾌﾚｰﾑﾚｰﾄ=50\n")


class SettingsFileTest(web_harness.WebTestCase):
    def open_bytes(self, data: bytes) -> None:
        self.page.evaluate(f"window.spirelle.openBytes({json.dumps(list(data))})")

    def saved(self) -> bytes:
        return bytes(self.page.evaluate("window.spirelle.savedBytes()"))

    def record(self) -> list[str]:
        """The page's settings as spirelle-tool settings prints a record."""
        return [f"{r['field']}={r['shown']}" for r in self.page.evaluate("window.spirelle.table().rows")]

    def tool_record(self, data: bytes, name: str) -> list[str]:
        path = self.folder / name
        path.write_bytes(data)
        return self.tool("settings", "--ini", str(path)).stdout.decode().splitlines()

    def choose_file(self, path) -> None:
        """The file given to the panel's Open Spirelle.ini as a user picks it."""
        root = self.page.call("DOM.getDocument")["root"]["nodeId"]
        node = self.page.call("DOM.querySelector", nodeId=root, selector="#open")["nodeId"]
        self.page.call("DOM.setFileInputFiles", files=[str(path)], nodeId=node)

    def download(self) -> bytes:
        """What Save Spirelle.ini downloads."""
        folder = self.folder / "downloads"
        folder.mkdir(exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        self.page.call("Page.setDownloadBehavior", behavior="allow", downloadPath=str(folder))
        self.page.evaluate("document.getElementById('save').click()")
        target = folder / "Spirelle.ini"
        for _ in range(100):
            if target.exists() and target.stat().st_size > 0:
                return target.read_bytes()
            time.sleep(0.05)
        self.fail(f"nothing downloaded: {list(folder.iterdir())}")

    def test_a_saved_file_is_the_dialogs(self):
        self.load()
        self.assertEqual(self.download(), NEW_FILE)
        start = self.folder / "Spirelle.ini"
        start.write_bytes(START)
        self.choose_file(start)
        self.page.wait_for("window.spirelle.table().rows[4].value === 250")
        saved = self.download()
        self.assertEqual(saved, AFTER_OK)
        self.assertEqual(self.tool_record(saved, "saved.ini"), self.record())
        self.assertEqual(self.page.evaluate("window.spirelle.notices()"), [])

    def test_a_linux_file_in_utf8_opens_with_the_same_values(self):
        self.load()
        # A music file that is there, so that spirelle-tool keeps it as the page does.
        music = self.folder / "音楽" / "曲\t1.mp3"  # a tab, which the panel's table must escape
        music.parent.mkdir()
        music.write_bytes(b"x")
        text = LINUX_TEXT.format(music=music)
        self.open_bytes(text.replace("\n", "\r\n").encode("cp932"))
        from_cp932 = self.record()
        self.assertIn("Tube_Count=420", from_cp932)
        self.assertIn(f"BGM_File={music}", from_cp932)  # kept as read: a page cannot play it
        self.assertIn("BGM_Kind=2", from_cp932)
        for name, data in [("utf-8", text.encode()), ("utf-8 with its mark", b"\xef\xbb\xbf" + text.encode())]:
            with self.subTest(name):
                self.open_bytes(data)
                self.assertEqual(self.record(), from_cp932)
                self.assertEqual(self.tool_record(data, "linux.ini"), from_cp932)
