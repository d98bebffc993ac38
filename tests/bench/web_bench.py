#!/usr/bin/env python3
"""The web page in headless Chromium (tests/web/web_harness.py) at a 1920x1080 and a
3840x2160 canvas, held at 60 frames/s with the default settings: the frames per second
it keeps, the frame's own time (the WebAssembly frame and the canvas copy of its tiles)
beside the native spirelle-tool render of the same frames in the same run, the time from
the page's load to its first frame, and the size of the .wasm and the scripts compressed.
A benchmark: nothing passes or fails.

    python3 tests/bench/web_bench.py [seconds measured, default 5]
"""

import gzip
import os
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE.parent / "web"))

import web_harness  # noqa: E402
from lib import procs  # noqa: E402

SIZES = [(1920, 1080), (3840, 2160)]


def native_ms_per_frame(width: int, height: int, frames: int, folder: Path) -> float:
    """The cost of a frame of spirelle-tool render: two runs, of frames and twice as
    many, so that the set-up and the PNG fall out."""
    tool = str(web_harness.HOST_DIR / "spirelle-tool")
    times = []
    for n in (frames, 2 * frames):
        began = time.perf_counter()
        procs.run([tool, "render", "--ini", str(folder / "none.ini"), "--size", f"{width}x{height}",
                   "--frames", str(n), "--out", str(folder / "native.png")], timeout=600)
        times.append(time.perf_counter() - began)
    return (times[1] - times[0]) / frames * 1000


def main() -> int:
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 5
    warm_up = float(os.environ.get("SPIRELLE_BENCH_WARM_UP", "10"))
    reason = web_harness.why_not_runnable()
    if reason:
        print(f"Web page: not measured ({reason})")
        return 0
    sizes = {name: (web_harness.WEB_DIR / name).stat().st_size for name in ("spirelle.wasm", "spirelle.js", "page.js")}
    packed = sum(len(gzip.compress((web_harness.WEB_DIR / n).read_bytes(), 9)) for n in sizes)
    print("Web page in headless Chromium, 60 frames/s, default settings")
    print(f"  spirelle.wasm + spirelle.js + page.js: {sum(sizes.values()) / 1024:.0f} KB, "
          f"{packed / 1024:.0f} KB compressed (gzip -9)")
    with tempfile.TemporaryDirectory(prefix="spirelle-web-bench-") as tmp:
        folder = Path(tmp)
        started: list = []
        try:
            base = web_harness.serve(folder, started)
            page = web_harness.open_browser(folder, started)
            for width, height in SIZES:
                web_harness.view(page, width, height)
                web_harness.load(page, base)
                first = page.evaluate("window.spirelle.firstFrameMs")
                time.sleep(warm_up)
                read = "[window.spirelle.frames, window.spirelle.timed, window.spirelle.frameMs, " \
                       "window.spirelle.drawMs, window.spirelle.rects]"
                before = page.evaluate(read)
                began = time.monotonic()
                time.sleep(seconds)
                after = page.evaluate(read)
                took = time.monotonic() - began
                frames, timed, frame_ms, draw_ms, rects = (a - b for a, b in zip(after, before))
                page_ms = frame_ms / timed if timed else float("nan")
                f1 = after[0]
                native = native_ms_per_frame(width, height, max(2000, int(f1)), folder)
                print(f"  {width}x{height}: {frames / took:5.1f} frames/s, frame {page_ms:6.2f} ms, "
                      f"native render {native:6.2f} ms, "
                      f"page / native {page_ms / native:5.2f}")
                print(f"      of the frame: WebAssembly {draw_ms / timed:.2f} ms, canvas copy "
                      f"{(frame_ms - draw_ms) / timed:.2f} ms of {rects / timed:.0f} rectangles; "
                      f"first frame {first:.0f} ms after the load")
        except web_harness.Unavailable as e:
            print(f"  not measured: {e}")
        finally:
            for proc in started:
                proc.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
