"""With ?seed=0&frames=N, once N frames are drawn, the canvas holds spirelle-tool render's
picture of the same size, settings and seed, pixel for pixel."""

import time

import web_harness


class PixelTest(web_harness.WebTestCase):
    def test_the_canvas_is_the_tools_picture(self):
        # (CSS viewport, device pixel ratio, frames): the canvas is at device pixels.
        for width, height, ratio, frames in [(800, 600, 1, 40), (1920, 1080, 1, 25), (800, 600, 2, 30)]:
            with self.subTest(size=f"{width}x{height}@{ratio}"):
                self.load(f"?seed=0&frames={frames}", width, height, ratio)
                self.wait_frames(frames)
                time.sleep(0.2)
                self.assertEqual(self.frames(), frames, "the picture stays after the frame limit")
                w, h, rgb = self.canvas_rgb()
                self.assertEqual((w, h), (round(width * ratio), round(height * ratio)))
                expected = self.tool_rgb(w, h, frames)
                self.assertGreater(len(set(expected[i:i + 3] for i in range(0, len(expected), 3 * 97))), 20,
                                   "the picture shows rings")
                if rgb != expected:
                    wrong = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != expected[i:i + 3])
                    self.fail(f"{wrong} of {w * h} pixels differ from spirelle-tool render")

    def test_a_frame_copies_only_the_tiles_it_changed(self):
        # Every putImageData's rectangle, summed a frame.
        self.page.call("Page.addScriptToEvaluateOnNewDocument", source="""
            window.copied = [];
            const put = CanvasRenderingContext2D.prototype.putImageData;
            CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, w, h) {
                window.copied.push(w * h);
                return put.apply(this, arguments);
            };""")
        self.load("?seed=0&frames=60", 1920, 1080)
        self.wait_frames(60)
        copied, rects = self.page.evaluate("[window.copied.reduce((a, b) => a + b, 0), window.copied.length]")
        whole = 1920 * 1080
        # The field's start copies the whole picture once; the 60 frames after it far less.
        self.assertGreater(rects, 60)
        # (the box of the circles would be nearly all of it; the tiles are under a quarter)
        self.assertLess(copied - whole, 60 * whole // 3, "the frames copy a fraction of the picture")
        w, h, rgb = self.canvas_rgb()
        self.assertEqual(rgb, self.tool_rgb(w, h, 60))
