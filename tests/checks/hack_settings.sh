#!/bin/sh
# The settings xscreensaver-settings shows for the hack (packaging/linux/spirelle.xml)
# agree with the program: every slider's default lies between its ends; its ends,
# every toggle both ways and a colour in each text field make command lines that
# build/host/spirelle (or SPIRELLE_HACK) runs with on a virtual display until
# SIGTERM ends it with status 0, as does the preview's form (--root --window-id
# ID); one step past either end of the tubes, wavelength and twirl sliders (a
# hand-edited list) still runs, with one warning line on stderr, and is refused
# with status 2 and one line in a window of its own (--window). The page's
# command reads no settings file, so that what it shows is what runs. Skipped
# while the host build has no spirelle program.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
hack=${SPIRELLE_HACK:-$root/build/host/spirelle}
# The Ninja build knows its targets (a program left from an older build does not count).
if [ -z "${SPIRELLE_HACK:-}" ] && ! ninja -C "$root/build/host" -t query spirelle >/dev/null 2>&1; then
    echo "hack_settings: SKIP: the host build has no spirelle program yet" >&2
    exit 0
fi
[ -x "$hack" ] || { echo "hack_settings: $hack is not built" >&2; exit 1; }
exec python3 - "$hack" "$root/packaging/linux/spirelle.xml" "$root" <<'EOF'
import os
import re
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

hack, xml_path, root = sys.argv[1:]
sys.path.insert(0, os.path.join(root, "tests"))
from lib.xserver import Display, XServer  # noqa: E402
# The options whose ranges are the program's own (the settings dialog's); the
# frame delay's slider covers only a useful part of what the program takes.
BOUNDED = {"tubes", "wavelength", "twirl"}
faults = []
saver = ET.parse(xml_path).getroot()
command = [c.get("arg") for c in saver.iter("command")]
numbers = list(saver.iter("number"))
booleans = list(saver.iter("boolean"))
strings = list(saver.iter("string"))


def value(text):
    return float(text) if "." in text else int(text)


def with_value(element, v):
    arg = element.get("arg")
    return arg.replace("%", str(v), 1).split()


for n in numbers:
    low, high, default = (value(n.get(k)) for k in ("low", "high", "default"))
    if not low <= default <= high:
        faults.append(f"{n.get('id')}: default {default} is outside {low}..{high}")

# A virtual display of its own.
logs = tempfile.TemporaryDirectory(prefix="hack-settings-")
xvfb = XServer(Display([(640, 480)]), Path(logs.name) / "xvfb.log")
try:
    env = dict(os.environ, DISPLAY=xvfb.name)
    env.pop("XSCREENSAVER_WINDOW", None)
    root_id = re.search(r"Window id: (0x[0-9a-f]+)",
                        subprocess.run(["xwininfo", "-root"], env=env, capture_output=True, text=True,
                                       timeout=10).stdout).group(1)

    def run(args, accepted, warnings=0):
        line = " ".join([os.path.basename(hack)] + args)
        proc = subprocess.Popen([hack] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            if accepted:
                try:
                    proc.wait(timeout=1.0)
                    faults.append(f"{line}: ended by itself with status {proc.returncode}: {proc.stderr.read().strip()}")
                    return
                except subprocess.TimeoutExpired:
                    pass
                proc.send_signal(signal.SIGTERM)
                status = proc.wait(timeout=3)
                if status != 0:
                    faults.append(f"{line}: SIGTERM gave status {status}")
                message = proc.stderr.read().splitlines()
                if len(message) != warnings or not all("warning" in m for m in message):
                    faults.append(f"{line}: {len(message)} lines on stderr, not {warnings} warning(s): {message}")
            else:
                status = proc.wait(timeout=3)
                message = proc.stderr.read().splitlines()
                if status != 2 or len(message) != 1:
                    faults.append(f"{line}: status {status} and {len(message)} lines on stderr, not 2 and one")
        except subprocess.TimeoutExpired:
            faults.append(f"{line}: did not end")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    colours = ["#FF8000", "navy"]
    lows = [a for n in numbers for a in with_value(n, value(n.get("low")))]
    highs = [a for n in numbers for a in with_value(n, value(n.get("high")))]
    set_all = [a for b in booleans for a in b.get("arg-set", "").split()]
    unset_all = [a for b in booleans for a in b.get("arg-unset", "").split()]
    texts = [[a for s in strings for a in with_value(s, c)] for c in colours]
    run(command + lows + set_all + texts[0], True)
    run(command + highs + unset_all + texts[1], True)
    run(command + ["--window-id", root_id], True)
    if "--no-settings-file" not in command:
        faults.append("the page's command reads the settings file: the page and the file could differ")
    by_hand = [a for a in command if a not in ("--root", "--no-settings-file")] + ["--window"]
    for n in (n for n in numbers if n.get("id") in BOUNDED):
        step = 1 if isinstance(value(n.get("low")), int) else 0.5
        for past in (value(n.get("low")) - step, value(n.get("high")) + step):
            run(command + with_value(n, past), True, warnings=1)
            run(by_hand + with_value(n, past), False)
finally:
    xvfb.stop()
    logs.cleanup()

for fault in faults:
    print("hack_settings:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
EOF
