"""Settings files as the saver writes them: code page 932, CRLF, one [Section]."""

from __future__ import annotations

# Each field of the settings record with its key in the file.
KEYS = {"From": "色の範囲(F)", "To": "色の範囲(T)", "Background": "背景色",
        "Wave_Len": "色の波長", "Tube_Count": "ﾁｭｰﾌﾞの数", "Twirl_Degree": "渦巻き度",
        "Twirl_Auto": "渦巻きｵｰﾄ", "Frame_Rate": "ﾌﾚｰﾑﾚｰﾄ", "Monitor_Layout": "ﾓﾆﾀｰ", "BGM_Kind": "BGM区分",
        "BGM_File": "BGMﾌｧｲﾙ", "BGM_Repeat": "BGMﾘﾋﾟｰﾄ"}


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
