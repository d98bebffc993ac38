"""Settings files as the saver writes them: code page 932, CRLF, one [Section]."""

from __future__ import annotations

import sys

# Each field of the settings record with its key in the file.
KEYS = {"From": "色の範囲(F)", "To": "色の範囲(T)", "Background": "背景色",
        "Wave_Len": "色の波長", "Tube_Count": "ﾁｭｰﾌﾞの数", "Twirl_Degree": "渦巻き度",
        "Twirl_Auto": "渦巻きｵｰﾄ", "Frame_Rate": "ﾌﾚｰﾑﾚｰﾄ", "Monitor_Layout": "ﾓﾆﾀｰ", "BGM_Kind": "BGM区分",
        "BGM_File": "BGMﾌｧｲﾙ", "BGM_Repeat": "BGMﾘﾋﾟｰﾄ"}


# The settings that the shell checks (tests/checks/) draw with, by name.
CASES = {
    "defaults": {},
    "manual": dict(Tube_Count=500, Wave_Len=500, Twirl_Degree=-7, Twirl_Auto=0, From=16744448,
                   To=255, Background=0),
    "manualplus": dict(Tube_Count=250, Wave_Len=300, Twirl_Degree=10, Twirl_Auto=0,
                       From=3194111, To=16719888, Background=16384),
    "autosmall": dict(Tube_Count=200, Wave_Len=160, Twirl_Auto=1, From=65535, To=8388736,
                      Background=3158064),
    # autosmall's numbers in the default colours
    "autowhite": dict(Tube_Count=200, Wave_Len=160, Twirl_Auto=1),
}


def lines(*text: str, eol: str = "\r\n", final: bool = True) -> bytes:
    """These lines (given as text) in code page 932, each ended by `eol` (the last one
    too unless `final` is False)."""
    return (eol.join(text) + (eol if final else "")).encode("cp932")


def text(body: str) -> bytes:
    """A file written as text with "\\n" line ends, in CRLF and code page 932."""
    return body.replace("\n", "\r\n").encode("cp932")


def ini(**values) -> bytes:
    """A settings file with the given fields (From, To, Background, Tube_Count, ...), in
    the order given."""
    return lines("[Section]", *(f"{KEYS[k]}={v}" for k, v in values.items()))


def main(argv: list[str]) -> int:
    """python3 tests/lib/settings.py [--bare] FILE|- FIELD=VALUE...|CASE: the shell
    checks' writer of settings files, by the fields' names (From=255 Tube_Count=500) or
    by a name of CASES; --bare leaves out the section's line, - writes to stdout."""
    bare = argv[:1] == ["--bare"]
    if bare:
        argv = argv[1:]
    if len(argv) == 2 and argv[1] in CASES:
        argv = [argv[0], *(f"{k}={v}" for k, v in CASES[argv[1]].items())]
    if not argv or any("=" not in a or a.split("=", 1)[0] not in KEYS for a in argv[1:]):
        print(main.__doc__, file=sys.stderr)
        return 2
    out, fields = argv[0], [a.split("=", 1) for a in argv[1:]]
    data = lines(*([] if bare else ["[Section]"]), *(f"{KEYS[k]}={v}" for k, v in fields))
    if out == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(out, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
