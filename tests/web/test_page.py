"""The page's behaviour: a hidden page draws nothing and goes on from the same frame, full
screen ends by the Windows saver's rule on input, a resize starts a new field, every bad
input gets its notice and still a picture, and a browser without WebAssembly or without
the canvas's memory gets a plain message."""

import time

import web_harness

HIDE = """(() => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => %s});
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => '%s'});
    document.dispatchEvent(new Event('visibilitychange'));
})()"""


class PageTest(web_harness.WebTestCase):
    def key(self, key: str, code: str) -> None:
        for kind in ("keyDown", "keyUp"):
            self.page.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                           text=key if kind == "keyDown" else "", windowsVirtualKeyCode=ord(key.upper()))

    def move(self, x: int, y: int) -> None:
        self.page.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    def full_screen(self) -> bool:
        return bool(self.page.evaluate("document.fullscreenElement !== null"))

    def test_a_hidden_page_draws_no_frame(self):
        self.load()
        self.wait_frames(5)
        self.page.evaluate(HIDE % ("true", "hidden"))
        hidden_at = self.frames()
        time.sleep(0.6)
        self.assertEqual(self.frames(), hidden_at)
        self.page.evaluate(HIDE % ("false", "visible"))
        self.wait_frames(hidden_at + 5)
        self.assertEqual(self.page.evaluate("window.spirelle.fields"), 1, "the same field goes on")

    def test_full_screen_ends_by_the_savers_rule(self):
        # What is done in full screen, and whether it ends it.
        cases = [
            ("a key", [("key", "a")], True),
            ("a first move only anchors", [("move", 100, 100)], False),
            ("a move on one axis", [("move", 100, 100), ("move", 100, 300), ("move", 250, 100)], False),
            ("a move on both axes", [("move", 100, 100), ("move", 101, 101)], True),
            ("a button", [("button",)], True),
        ]
        self.load()
        for name, steps, ends in cases:
            with self.subTest(name):
                self.key("f", "KeyF")
                self.page.wait_for("document.fullscreenElement !== null", timeout=5)
                self.assertEqual(self.page.evaluate("getComputedStyle(document.getElementById('field')).cursor"), "none")
                for step in steps:
                    if step[0] == "key":
                        self.key("a", "KeyA")
                    elif step[0] == "move":
                        self.move(step[1], step[2])
                    else:
                        self.page.call("Input.dispatchMouseEvent", type="mousePressed", x=5, y=5,
                                       button="left", clickCount=1)
                        self.page.call("Input.dispatchMouseEvent", type="mouseReleased", x=5, y=5,
                                       button="left", clickCount=1)
                if ends:
                    self.page.wait_for("document.fullscreenElement === null", timeout=5)
                else:
                    time.sleep(0.3)
                    self.assertTrue(self.full_screen())
                    self.page.evaluate("document.exitFullscreen()")
                    self.page.wait_for("document.fullscreenElement === null", timeout=5)

    def test_a_resize_starts_a_new_field(self):
        self.load("?seed=0&frames=12")
        self.wait_frames(12)
        self.view(640, 480)
        self.page.wait_for("window.spirelle.fields === 2 && window.spirelle.frames >= 12")
        w, h, rgb = self.canvas_rgb()
        self.assertEqual((w, h), (640, 480))
        self.assertEqual(rgb, self.tool_rgb(640, 480, 12), "the new field is the tool's at the new size")

    def test_each_bad_input_gets_its_notice_and_a_picture(self):
        cases = [
            ("?tubes=900", "tubes=900 is out of range: 500 is taken"),
            ("?wavelength=abc", "wavelength=abc is not a value it can use: the default, 255, is taken"),
            ("?twirl=-30", "twirl=-30 is out of range: -10 is taken"),
            ("?from=2.5e9", "from=2.5e9 is not a value it can use: the default, 16777215, is taken"),
            ("?bogus=1", "bogus=1 is ignored"),
            ("?seed=-1", "seed=-1 is ignored"),
            ("?frames=many", "frames=many is ignored"),
            ("?tubes", "tubes= is ignored"),
        ]
        for query, notice in cases:
            with self.subTest(query):
                self.load(query)
                self.assertEqual(self.page.evaluate("window.spirelle.notices()"), [notice])
                self.wait_frames(3)
        # A file's bad values, by their keys.
        self.page.evaluate("window.spirelle.openBytes(%s)" % list(
            "[Section]\r\nﾁｭｰﾌﾞの数=900\r\n色の波長=x\r\n".encode("cp932")))
        self.assertEqual(self.page.evaluate("window.spirelle.notices()"), [
            "色の波長=x is not a value it can use: the default, 255, is taken",
            "ﾁｭｰﾌﾞの数=900 is out of range: 500 is taken"])
        shown = self.frames()
        self.wait_frames(shown + 3)

    def test_without_webassembly_or_memory_a_plain_message(self):
        cases = [("no WebAssembly", "delete window.WebAssembly", "cannot run WebAssembly"),
                 ("no memory for the canvas", "window.ImageData = function () { throw new RangeError('out of memory'); }",
                  "memory for a picture of this size cannot be had")]
        for name, script, words in cases:
            with self.subTest(name):
                added = self.page.call("Page.addScriptToEvaluateOnNewDocument", source=script)
                self.load(ready=False)
                self.page.wait_for("window.spirelle && window.spirelle.failed")
                self.assertIn(words, self.page.evaluate("document.getElementById('message').textContent"))
                self.assertFalse(self.page.evaluate("document.getElementById('message').hidden"))
                self.page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=added["identifier"])

    def test_the_rings_follow_a_change_which_is_kept_for_the_next_visit(self):
        self.load("?seed=0&frames=10")
        self.wait_frames(10)
        self.page.evaluate("""(() => {
            const bar = document.querySelector('#panel input[name=tubes]');
            bar.value = 420;
            bar.dispatchEvent(new Event('input'));
        })()""")
        self.page.wait_for("window.spirelle.fields === 2 && window.spirelle.frames >= 10")
        ini = self.folder / "tubes.ini"
        ini.write_bytes(web_harness.settings.ini(Tube_Count=420))
        expected = self.tool_rgb(800, 600, 10, ini)
        self.assertEqual(self.canvas_rgb()[2], expected, "the new field has 420 rings")
        self.load("?seed=0&frames=10")
        self.wait_frames(10)
        self.assertEqual(self.page.evaluate("document.querySelector('#panel input[name=tubes]').value"), "420")
        self.assertEqual(self.canvas_rgb()[2], expected, "the next visit keeps the setting")
