"""Our INI service against the system's own, byte for byte.

ini_oracle.exe runs under Wine with the ANSI code page 932. For every case below it
applies the same reads and writes to two copies of one starting file: one through
GetPrivateProfileStringA / WritePrivateProfileStringA, one through Spirelle's
Ini_Read / Ini_Write. The values read and the files' bytes after the writes must be
equal, except where DELIBERATE says why ours differs on purpose.
"""

import unittest

import harness
from lib import settings

S = "Section"


def read(section, key):
    return ("read", section, key)


def write(section, key, value):
    return ("write", section, key, value)


ini = settings.lines


LONG = "x" * 300
# A double-byte character whose first byte is the 255th byte of the value.
LONG_DBCS = "x" * 254 + "あ" + "y" * 20
ASCII_TRAIL = "ア"       # 83 41: second byte 'A'
ASCII_TRAIL_LOWER = "ヂ"  # 83 61: the same with 'a'
BRACKET_TRAIL = "ゾ"      # 83 5D: second byte ']'

# The save sequence of the dialog: ten keys into a file that does not exist yet.
SAVE_SEQUENCE = [
    write(S, "色の範囲(F)", " 16777215"),
    write(S, "色の範囲(T)", " 0"),
    write(S, "色の波長", " 255"),
    write(S, "ﾁｭｰﾌﾞの数", " 300"),
    write(S, "渦巻き度", " 0"),
    write(S, "渦巻きｵｰﾄ", " 1"),
    write(S, "背景色", " 0"),
    write(S, "BGM区分", " 2"),
    write(S, "BGMﾘﾋﾟｰﾄ", " 0"),
    write(S, "BGMﾌｧｲﾙ", "C:\\曲\\ソング.mp3"),
]

# name: (starting file bytes or None for no file, operations)
CASES = {
    # -- reading
    "plain": (ini("[Section]", "key=value"), [read(S, "key"), read(S, "other"), read("Other", "key")]),
    "missing_file": (None, [read(S, "key")]),
    "empty_file": (b"", [read(S, "key")]),
    "letter_case_of_names": (ini("[SECTION]", "KeY=v"), [read("section", "kEy"), read("SeCtIoN", "KEY")]),
    "blanks_around_value": (ini("[Section]", "a=  v v  ", "b=\tv\t", "c= ", "d="),
                            [read(S, "a"), read(S, "b"), read(S, "c"), read(S, "d")]),
    "blanks_around_names": (ini("  [ Section ]  ", "  key  =v", "\tk2\t=w"),
                            [read(S, "key"), read(S, "k2"), read(" Section ", "key")]),
    "blanks_in_the_asked_names": (ini("[Section]", "key=v"), [read(" Section", "key"), read(S, " key ")]),
    "quotes": (ini("[Section]", 'a="q"', "b='s'", "c=\"m'", 'd="', 'e=""', 'f=" p "', 'g= "x" ',
                   'h="a"b"', "i=\"x"),
               [read(S, k) for k in "abcdefghi"]),
    "duplicate_keys": (ini("[Section]", "k=first", "k=second"), [read(S, "k")]),
    "duplicate_sections": (ini("[Section]", "a=1", "[Other]", "a=9", "[Section]", "a=2", "b=3"),
                           [read(S, "a"), read(S, "b"), read("Other", "a")]),
    "line_without_equals": (ini("[Section]", "lone", "k", "k=v"), [read(S, "lone"), read(S, "k")]),
    "comment_lines": (ini("[Section]", ";c=1", "; k=2", "k=3", "#h=4"),
                      [read(S, ";c"), read(S, "k"), read(S, "#h")]),
    "value_holding_equals": (ini("[Section]", "k=a=b"), [read(S, "k")]),
    "keys_before_any_section": (ini("k=0", "[Section]", "k=1"), [read(S, "k"), read("", "k")]),
    "section_line_with_more": (ini("[Section] tail", "k=1", "[Open", "k=2"),
                               [read(S, "k"), read("Open", "k")]),
    "no_final_line_break": (ini("[Section]", "k=v", final=False), [read(S, "k")]),
    "lf_line_ends": (ini("[Section]", "a=1", "b=2", eol="\n"), [read(S, "a"), read(S, "b")]),
    "cr_line_ends": (ini("[Section]", "a=1", "b=2", eol="\r"), [read(S, "a"), read(S, "b")]),
    "value_of_300_bytes": (ini("[Section]", "k=" + LONG), [read(S, "k")]),
    "quoted_value_of_300_bytes": (ini("[Section]", 'k="' + LONG + '"'), [read(S, "k")]),
    "double_byte_character_at_the_cut": (ini("[Section]", "k=" + LONG_DBCS), [read(S, "k")]),
    "japanese_keys": (ini("[Section]", "ﾁｭｰﾌﾞの数= 300", "チューブの数= 5", "BGMﾌｧｲﾙ=C:\\曲\\ソ.mp3"),
                      [read(S, "ﾁｭｰﾌﾞの数"), read(S, "チューブの数"), read(S, "BGMﾌｧｲﾙ"), read(S, "ﾁｭｰﾌﾞの")]),
    "second_byte_an_ascii_letter": (ini("[Section]", ASCII_TRAIL + "=A", "窟=B"),
                                    [read(S, ASCII_TRAIL), read(S, ASCII_TRAIL_LOWER), read(S, "窟"),
                                     read(S, "径")]),
    "second_byte_a_bracket": (ini("[" + BRACKET_TRAIL + "]", "k=1", "[" + BRACKET_TRAIL + "x]", "k=2"),
                              [read(BRACKET_TRAIL, "k"), read(BRACKET_TRAIL + "x", "k")]),
    "utf8_byte_order_mark": (b"\xef\xbb\xbf" + ini("[Section]", "k=v"), [read(S, "k")]),
    "utf8_byte_order_mark_write": (b"\xef\xbb\xbf" + "[Section]\r\n色=あ\r\n".encode("utf-8"),
                                   [read(S, "色"), write(S, "k", "ソ"), read(S, "k")]),
    "utf8_without_byte_order_mark": ("[Section]\r\n色=あ\r\n".encode("utf-8"), [read(S, "色")]),
    "utf8_without_byte_order_mark_write": ("[Section]\r\n色=あ\r\n".encode("utf-8"),
                                           [write(S, "k", "ソ"), read(S, "k")]),
    "utf16_byte_order_mark": (b"\xff\xfe" + "[Section]\r\n色=あ\r\nk=1\r\n".encode("utf-16-le"),
                              [read(S, "色"), write(S, "k", "ソ"), write(S, "n", "2"), read(S, "k")]),
    "lone_first_byte_of_a_double_byte_character": (b"[Section]\r\na=x\x80y\r\nb=x\x82\r\n",
                                                   [read(S, "a"), read(S, "b")]),
    "bytes_outside_code_page_932": (b"[Section]\r\nc=\xa0\r\nd=x\xfd\r\n", [read(S, "c"), read(S, "d")]),
    "full_width_letters": (ini("[Section]", "Ａ=1"), [read(S, "Ａ"), read(S, "ａ")]),

    # -- writing
    "write_creates_the_file": (None, [write(S, "k", "v"), read(S, "k")]),
    "write_into_an_empty_file": (b"", [write(S, "k", "v")]),
    "write_replaces_the_value_in_its_line": (ini("; head", "[Section]", "a=1", "k = old", "b=2", "", "[Other]",
                                                 "k=keep"),
                                             [write(S, "k", "new")]),
    "write_adds_a_key_at_the_end_of_its_section": (ini("[Section]", "a=1", "", "[Other]", "b=2"),
                                                   [write(S, "k", "v")]),
    "write_adds_a_key_to_the_last_section": (ini("[Other]", "b=2", "[Section]", "a=1"), [write(S, "k", "v")]),
    "write_creates_the_section_at_the_end": (ini("[Other]", "b=2"), [write(S, "k", "v")]),
    "write_after_a_missing_final_line_break": (ini("[Section]", "a=1", final=False), [write(S, "k", "v")]),
    "write_section_after_a_missing_final_line_break": (ini("[Other]", "a=1", final=False),
                                                       [write(S, "k", "v")]),
    "write_keeps_the_spelling_of_the_key": (ini("[section]", "KEY=1"), [write(S, "key", "2")]),
    "write_value_with_blanks": (ini("[Section]", "k=1"), [write(S, "k", " 255"), write(S, "t", "  a b  "),
                                                          read(S, "k"), read(S, "t")]),
    "write_empty_value": (ini("[Section]", "k=1"), [write(S, "k", ""), write(S, "n", ""), read(S, "k")]),
    "write_quoted_value": (None, [write(S, "k", '"q"'), read(S, "k")]),
    "write_to_duplicate_keys": (ini("[Section]", "k=1", "k=2"), [write(S, "k", "3")]),
    "write_to_duplicate_sections": (ini("[Section]", "a=1", "[Section]", "b=2"), [write(S, "b", "3"),
                                                                                   write(S, "c", "4")]),
    "write_into_lf_file": (ini("[Section]", "a=1", eol="\n"), [write(S, "a", "2"), write(S, "b", "3")]),
    "write_keeps_comments_and_blank_lines": (ini("; top", "", "[Section]", "; note", "a=1", "", "; end"),
                                             [write(S, "a", "2")]),
    "write_keeps_the_other_lines_as_they_stand": (ini("  [ Section ]  ", "  a  =  1  ", "lone", "k=1", "[ Other ]",
                                                      "  b = 2"),
                                                  [write(S, "k", "2")]),
    "write_names_with_blanks": (ini("[Section]", "k=1"), [write(S, " k ", "2"), write(S, " n ", "3"),
                                                          write(" New ", " m ", "4")]),
    "write_value_of_300_bytes": (None, [write(S, "k", LONG), read(S, "k")]),
    "write_second_byte_an_ascii_letter": (ini("[Section]", ASCII_TRAIL + "=1"),
                                          [write(S, ASCII_TRAIL_LOWER, "2"), write(S, ASCII_TRAIL, "3")]),
    "write_save_sequence_into_a_new_file": (None, SAVE_SEQUENCE + [read(S, "BGMﾌｧｲﾙ")]),
    "write_save_sequence_over_an_old_file": (ini("[Section]", "色の範囲(F)= 255", "BGMﾌｧｲﾙ=", "渦巻きｵｰﾄ= 0"),
                                             SAVE_SEQUENCE),
}

# Cases where ours differs from the system's service on purpose:
#   name -> (why, {step: what ours gives there}); every other step must agree.
# Wine rewrites the whole file from its parsed copy on every write: blank lines go,
# blanks around names and values go, every line end becomes CR LF. Ours changes only
# the line of the key written (or adds one), as Windows edits the file in place, so a
# file that somebody arranged by hand keeps its layout. Values read back the same
# either way, and the lines that ours writes are the same as Wine's.
_KEPT_AS_THEY_STAND = "the lines not written keep their bytes (blank lines, blanks, line ends)"
DELIBERATE = {
    "write_replaces_the_value_in_its_line": (
        _KEPT_AS_THEY_STAND,
        {"file": ini("; head", "[Section]", "a=1", "k=new", "b=2", "", "[Other]", "k=keep")}),
    "write_adds_a_key_at_the_end_of_its_section": (
        _KEPT_AS_THEY_STAND + "; the new key goes behind the section's last key, in front of "
        "the blank line", {"file": ini("[Section]", "a=1", "k=v", "", "[Other]", "b=2")}),
    "write_into_lf_file": (
        _KEPT_AS_THEY_STAND + "; the line added ends in CR LF", {"file": b"[Section]\na=2\nb=3\r\n"}),
    "write_keeps_comments_and_blank_lines": (
        _KEPT_AS_THEY_STAND, {"file": ini("; top", "", "[Section]", "; note", "a=2", "", "; end")}),
    "write_keeps_the_other_lines_as_they_stand": (
        _KEPT_AS_THEY_STAND,
        {"file": ini("  [ Section ]  ", "  a  =  1  ", "lone", "k=2", "[ Other ]", "  b = 2")}),
    "write_names_with_blanks": (
        "names are matched without their blanks and written without them; Wine keeps the "
        "trailing blanks of the names when it creates a section ('[New ]', 'm =4')",
        {"file": ini("[Section]", "k=2", "n=3", "[New]", "m=4")}),
    "write_quoted_value": (
        "a value inside a pair of quotes would read back without them, so ours refuses it "
        "and writes nothing: every write that succeeds reads back as written",
        {"write 1": 0, "read 2": b"", "file": "-"}),
    "write_value_of_300_bytes": (
        "a value longer than the 255 bytes a read gives back would read back cut, so ours "
        "refuses it and writes nothing",
        {"write 1": 0, "read 2": b"", "file": "-"}),
    "utf8_without_byte_order_mark": (
        "a file that is UTF-8 throughout (as Notepad and the editors of Linux write it) "
        "reads as UTF-8; the system reads every file without a byte-order mark in code "
        "page 932, where the key's UTF-8 bytes are another name",
        {"read 1": "あ".encode("cp932")}),
    "utf8_without_byte_order_mark_write": (
        "a write keeps a file that is UTF-8 throughout in UTF-8, without a mark",
        {"file": "[Section]\r\n色=あ\r\nk=ソ\r\n".encode("utf-8")}),
    "bytes_outside_code_page_932": (
        "0xA0 and 0xFD to 0xFF are no characters of code page 932: ours reads each as the "
        "default character '・' (81 45), as for a lone first byte; the system passes them on "
        "as private-use characters that no number or file name can hold",
        {"read 1": "・".encode("cp932"), "read 2": "x・".encode("cp932")}),
}


def _field(text):
    if isinstance(text, bytes):
        return text.hex().upper() or "."
    return text.encode("cp932").hex().upper() or "."


def _script(cases):
    lines = []
    for name, (start, ops) in cases.items():
        lines.append(f"case {name}")
        lines.append("file " + ("-" if start is None else (start.hex().upper() or ".")))
        for op in ops:
            lines.append(" ".join([op[0]] + [_field(t) for t in op[1:]]))
        lines.append("end")
    return "\n".join(lines) + "\n"


def _decode(hex_text):
    if hex_text in ("-", "?"):
        return hex_text
    return b"" if hex_text == "." else bytes.fromhex(hex_text)


def parse_output(text):
    """{case: [(what, system, ours), ...]} from the oracle's lines."""
    results = {}
    current = None
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "case":
            current = results.setdefault(parts[1], [])
        elif parts[0] in ("read", "write") and current is not None:
            _, n, _, system, _, ours = parts
            convert = _decode if parts[0] == "read" else int
            current.append((f"{parts[0]} {n}", convert(system), convert(ours)))
        elif parts[0] == "file" and current is not None:
            _, _, system, _, ours = parts
            current.append(("file", _decode(system), _decode(ours)))
    return results


class IniOracleTest(harness.TestCase):
    timeout = 120

    results = None  # one run of the oracle serves both tests

    def run_oracle(self):
        if IniOracleTest.results is None:
            work = self.folder / "work"
            work.mkdir()
            script = self.folder / "cases.txt"
            script.write_text(_script(CASES), encoding="ascii")
            proc = self.start_program("ini_oracle", harness.windows_path(script), harness.windows_path(work))
            self.assert_exits(proc, within=60, code=0)
            IniOracleTest.results = parse_output(proc.output())
        return IniOracleTest.results

    def test_every_case_matches_the_system(self):
        results = self.run_oracle()
        self.assertEqual(sorted(results), sorted(CASES), "the oracle answered every case")
        for name, steps in results.items():
            if name in DELIBERATE:
                continue
            with self.subTest(case=name):
                for what, system, ours in steps:
                    self.assertEqual(ours, system, f"{name}: {what}")

    def test_deliberate_differences_are_the_ones_described(self):
        results = self.run_oracle()
        for name, (reason, ours_instead) in DELIBERATE.items():
            with self.subTest(case=name):
                steps = {what: (system, ours) for what, system, ours in results[name]}
                self.assertLessEqual(set(ours_instead), set(steps))
                for what, (system, ours) in steps.items():
                    if what in ours_instead:
                        self.assertEqual(ours, ours_instead[what], f"{name}: {what}: {reason}")
                        self.assertNotEqual(system, ours, f"{name}: {what} now agrees with the "
                                            "system; drop it from DELIBERATE")
                    else:
                        self.assertEqual(ours, system, f"{name}: {what}")

if __name__ == "__main__":
    unittest.main()
