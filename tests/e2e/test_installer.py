"""Spirelle-Setup.exe under Wine, silently: what an install, an upgrade and an uninstall
leave in the files and the registry, for the current user and for all users.

The prefix's user is an administrator (Wine's always is), so /AllUsers is allowed. Each
test puts back the screen-saver choice it found and removes whatever the installer left,
so that the shared prefix stays as the other tests know it."""

import os
import pwd
import re
import shutil
import struct
import time
import unittest
from pathlib import Path

import harness

DESKTOP = r"HKCU\Control Panel\Desktop"
OWN_KEY = r"HKCU\Software\Spirelle"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Spirelle"
USER_ENTRY = "HKCU\\" + UNINSTALL
MACHINE_ENTRY = "HKLM\\" + UNINSTALL
CHOICE = ("SCRNSAVE.EXE", "ScreenSaveActive")
PREVIOUS = r"C:\windows\system32\previous.scr"
SETTINGS_LINK = "Microsoft/Windows/Start Menu/Programs/Spirelle settings.lnk"
DIALOG_TITLE = "Spirelleの設定"  # the prefix speaks Japanese


def shell_link(blob: bytes) -> dict[str, str]:
    """The strings of a shell link (.lnk): its target's local path (from its LinkInfo)
    and its relative path, working folder, arguments and icon, as far as it has them."""
    assert blob[:4] == b"L\0\0\0", "not a shell link"
    flags = struct.unpack_from("<I", blob, 0x14)[0]
    at = 0x4C
    found = {}
    if flags & 0x01:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", blob, at)[0]
    if flags & 0x02:  # HasLinkInfo
        size, header, info_flags, _, base = struct.unpack_from("<IIIII", blob, at)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if header >= 0x24:
                wide = struct.unpack_from("<I", blob, at + 0x1C)[0]
                end = blob.index(b"\0\0", at + wide)
                end += (end - at - wide) % 2
                found["target"] = blob[at + wide:end].decode("utf-16-le")
            else:
                found["target"] = blob[at + base:blob.index(b"\0", at + base)].decode("cp932")
        at += size
    unicode = bool(flags & 0x80)
    for flag, name in ((0x04, "name"), (0x08, "relative"), (0x10, "folder"),
                       (0x20, "arguments"), (0x40, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", blob, at)[0]
            width = 2 if unicode else 1
            raw = blob[at + 2:at + 2 + count * width]
            # Wine counts the terminating NUL too; Windows does not.
            found[name] = raw.decode("utf-16-le" if unicode else "cp932").rstrip("\0")
            at += 2 + count * width
    return found


def project_version() -> str:
    text = (harness.REPO / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*Spirelle\s+VERSION\s+([0-9.]+)", text).group(1)


class InstallerCase(harness.TestCase):
    """The prefix's files and registry as the setup left them, and put back afterwards."""
    timeout = 180

    def setUp(self):
        super().setUp()
        self.setup_exe = harness.build_dir() / "packages" / "Spirelle-Setup.exe"
        if not self.setup_exe.exists():
            self.skipTest(f"{self.setup_exe} is not built: the win64 build makes it when "
                          "makensis is installed (Debian package nsis, in scripts/lib.sh)")
        self.calls = 0
        self.drive_c = self.session.prefix / "drive_c"
        self.profile = self.drive_c / "users" / pwd.getpwuid(os.getuid()).pw_name  # as Wine names it
        self.user_dir = self.profile / "AppData/Local/Programs/Spirelle"
        self.roaming_ini = self.profile / "AppData/Roaming/Spirelle/Spirelle.ini"
        self.system_scr = self.drive_c / "windows/system32/Spirelle.scr"
        self.machine_dir = self.drive_c / "Program Files/Spirelle"
        self.choice_before = self.query(DESKTOP)
        self.roaming_before = self.roaming_ini.read_bytes() if self.roaming_ini.is_file() else None
        self.addCleanup(self.put_prefix_back)

    # -- Wine's registry and paths

    def wine(self, *args: str, within: float = 60):
        """Runs a Windows program to its end; its exit code and output (code page 932)."""
        self.calls += 1
        log = self.folder / f"wine-{self.calls}.out"
        proc = self.session.wine(Path(args[0]), *args[1:], cwd=self.folder, log=log)
        self._procs.append(proc)
        code = self.assert_exits(proc, within=within)
        return code, log.read_bytes().decode("cp932", "replace")

    def query(self, key: str) -> dict[str, str] | None:
        """The values of a key (names as Windows spells them), or None without the key."""
        code, text = self.wine("reg", "query", key)
        if code != 0:
            return None
        values, head = {}, key.split("\\", 1)[1].lower()
        in_key = False
        for line in text.splitlines():
            if line.startswith("HKEY_"):
                in_key = line.split("\\", 1)[1].lower() == head
            elif in_key and (match := re.match(r"^    (.+?)    (REG_\w+)    ?(.*)$", line)):
                values[match.group(1)] = match.group(3)
        return values

    def set_value(self, key: str, name: str, data: str | None) -> None:
        args = ["add", key, "/v", name, "/d", data] if data is not None else ["delete", key, "/v", name]
        self.wine("reg", *args, "/f")

    def unix(self, windows: str) -> Path:
        """The Linux path of a C: path, matching names without regard to case as Wine does."""
        self.assertRegex(windows, r"^[Cc]:\\", "a path on drive C:")
        path = self.drive_c
        for part in filter(None, windows[3:].split("\\")):
            found = [p for p in path.iterdir() if p.name.lower() == part.lower()] if path.is_dir() else []
            path = found[0] if found else path / part
        return path

    def put_prefix_back(self) -> None:
        for name in CHOICE:
            self.set_value(DESKTOP, name, (self.choice_before or {}).get(name))
        for key in (USER_ENTRY, MACHINE_ENTRY, OWN_KEY):
            self.wine("reg", "delete", key, "/f")
        shutil.rmtree(self.user_dir, ignore_errors=True)
        shutil.rmtree(self.machine_dir, ignore_errors=True)
        self.system_scr.unlink(missing_ok=True)
        if self.roaming_before is None:
            shutil.rmtree(self.roaming_ini.parent, ignore_errors=True)
        else:
            self.roaming_ini.write_bytes(self.roaming_before)

    # -- the installer

    def install(self, *switches: str, code: int = 0) -> None:
        result, output = self.wine(str(self.setup_exe), "/S", *switches)
        self.assertEqual(result, code, f"Spirelle-Setup.exe /S {' '.join(switches)}: {output}")

    def uninstall(self, entry_key: str, *switches: str) -> None:
        """Runs the entry's UninstallString, as Settings > Apps does, and waits for the
        copy of itself that it leaves running to remove the entry, its last step."""
        command = self.query(entry_key)["UninstallString"]
        program = re.fullmatch(r'"([^"]+)"', command)
        self.assertIsNotNone(program, f"UninstallString {command!r} is one quoted path")
        self.assertEqual(self.wine(program.group(1), "/S", *switches)[0], 0, "uninstaller exit code")
        deadline = time.monotonic() + 30
        while self.query(entry_key) is not None:
            self.assertLess(time.monotonic(), deadline, f"{entry_key} still there after 30 s")
            time.sleep(0.2)

    def choose_before(self, saver: str | None, active: str | None) -> None:
        self.set_value(DESKTOP, "SCRNSAVE.EXE", saver)
        self.set_value(DESKTOP, "ScreenSaveActive", active)

    def choice(self) -> tuple[str | None, str | None]:
        values = self.query(DESKTOP) or {}
        return tuple(values.get(name) for name in CHOICE)

    def assert_installed(self, entry_key: str, scr: Path, folder: Path) -> None:
        """The entry describes an install whose program is `scr` and whose uninstaller
        is in `folder`, and Spirelle is the screen saver."""
        entry = self.query(entry_key)
        self.assertIsNotNone(entry, f"no {entry_key}")
        built = (harness.build_dir() / "Spirelle.scr").read_bytes()
        self.assertEqual(scr.read_bytes(), built, f"{scr} is the built Spirelle.scr")
        self.assertEqual(
            {k: entry.get(k) for k in ("DisplayName", "DisplayVersion", "Publisher", "NoModify", "NoRepair")},
            {"DisplayName": "Spirelle", "DisplayVersion": project_version(), "Publisher": "Spirelle",
             "NoModify": "0x1", "NoRepair": "0x1"})
        self.assertEqual(self.unix(entry["InstallLocation"]), folder)
        self.assertEqual(entry["UninstallString"], f'"{entry["InstallLocation"]}\\Uninstall.exe"')
        self.assertTrue((folder / "Uninstall.exe").is_file())
        size_kb = int(entry["EstimatedSize"], 16)
        self.assertAlmostEqual(size_kb, len(built) / 1024, delta=64, msg="EstimatedSize in KB")
        saver, active = self.choice()
        self.assertNotIn(" ", saver, "SCRNSAVE.EXE is started unquoted")
        self.assertTrue(self.unix(saver).samefile(scr), f"SCRNSAVE.EXE {saver!r} is {scr}")
        self.assertEqual(active, "1")



class InstallerTest(InstallerCase):
    def test_for_the_current_user_an_upgrade_keeps_the_first_choice_and_uninstall_restores_it(self):
        self.choose_before(PREVIOUS, "0")
        self.install()
        scr = self.user_dir / "Spirelle.scr"
        self.assert_installed(USER_ENTRY, scr, self.user_dir)
        self.assertIsNone(self.query(MACHINE_ENTRY), "a per-user install writes nothing to HKLM")

        scr.write_bytes(b"an older Spirelle.scr")
        self.install()
        self.assert_installed(USER_ENTRY, scr, self.user_dir)

        # The settings the saver's dialog writes: beside the program and per user.
        (self.user_dir / "Spirelle.ini").write_bytes(b"[Section]\r\n")
        self.roaming_ini.parent.mkdir(parents=True, exist_ok=True)
        self.roaming_ini.write_bytes(b"[Section]\r\n")
        self.uninstall(USER_ENTRY)
        self.assertEqual(self.choice(), (PREVIOUS, "0"), "the choice from before the first install")
        self.assertEqual(sorted(p.name for p in self.user_dir.iterdir()), ["Spirelle.ini"])
        self.assertTrue(self.roaming_ini.is_file(), "the per-user settings file is kept")
        self.assertIsNone(self.query(OWN_KEY), "HKCU\\Software\\Spirelle is removed")

    def assert_settings_link(self, link: Path, scr: Path) -> None:
        """The Start menu's "Spirelle settings" runs `scr` with /c, and opening it (as the
        Start menu does, through the shell) opens the settings dialog."""
        self.assertTrue(link.is_file(), f"no {link}")
        fields = shell_link(link.read_bytes())
        self.assertEqual(fields.get("arguments"), "/c", fields)
        self.assertIn("target", fields, f"the link names no local target: {fields}")
        self.assertTrue(self.unix(fields["target"]).samefile(scr), f"{fields} is not {scr}")
        opener = self.session.wine("start", "/unix", str(link), cwd=self.folder,
                                   log=self.folder / "start-link.out")
        self._procs.append(opener)
        self.wait_window(DIALOG_TITLE, timeout=30)
        dialogs = self.prefix_processes_running(scr.name)
        self.assertEqual(len(dialogs), 1, f"one {scr.name} runs the dialog: {dialogs}")
        [(pid, command)] = dialogs.items()
        self.assertEqual(command[-1:], ["/c"], f"{scr.name} runs with /c")
        harness.kill_pid(pid)
        self.session.wait_no_window(DIALOG_TITLE, timeout=15)

    def prefix_processes_running(self, name: str) -> dict[int, list[str]]:
        """The command lines of this prefix's processes that run the program `name`."""
        return harness.prefix_processes(
            self.session,
            lambda args: any(a.lower().endswith(name.lower()) for a in args[:2]))

    def test_the_start_menu_entry_opens_the_settings_and_the_uninstall_removes_it(self):
        for mode, switches, entry, scr, menu in (
                ("current user", (), USER_ENTRY, self.user_dir / "Spirelle.scr",
                 self.profile / "AppData/Roaming"),
                ("all users", ("/AllUsers",), MACHINE_ENTRY, self.system_scr,
                 self.drive_c / "ProgramData")):
            with self.subTest(mode=mode):
                self.choose_before(PREVIOUS, "0")
                self.install(*switches)
                link = menu / SETTINGS_LINK
                self.assert_settings_link(link, scr)
                help_page = scr.parent / "Spirelle.html"
                self.assertIn(b"Spirelle settings", help_page.read_bytes(),
                              "the help page the dialog's link opens is beside the program")
                self.uninstall(entry)
                self.assertFalse(link.exists(), f"{link} is left after the uninstall")
                self.assertFalse(help_page.exists(), f"{help_page} is left after the uninstall")

    def test_uninstall_asked_to_remove_the_settings_leaves_nothing_and_no_screen_saver(self):
        self.choose_before(None, None)
        self.install()
        (self.user_dir / "Spirelle.ini").write_bytes(b"[Section]\r\n")
        self.roaming_ini.parent.mkdir(parents=True, exist_ok=True)
        self.roaming_ini.write_bytes(b"[Section]\r\n")
        self.uninstall(USER_ENTRY, "/RemoveSettings")
        self.assertFalse(self.user_dir.exists(), "the program folder is removed")
        self.assertFalse(self.roaming_ini.parent.exists(), "%APPDATA%\\Spirelle is removed")
        self.assertEqual(self.choice(), (None, None), "no screen saver, as before")
        self.assertIsNone(self.query(OWN_KEY))

    def test_for_all_users_into_the_system_folder_with_the_entry_in_hklm(self):
        self.choose_before(PREVIOUS, "1")
        self.install("/AllUsers")
        self.assert_installed(MACHINE_ENTRY, self.system_scr, self.machine_dir)
        self.assertIsNone(self.query(USER_ENTRY), "an all-users install has no per-user entry")
        self.uninstall(MACHINE_ENTRY)
        self.assertFalse(self.system_scr.exists())
        self.assertFalse(self.machine_dir.exists())
        self.assertEqual(self.choice(), (PREVIOUS, "1"))

    def test_a_screen_saver_chosen_after_the_install_survives_the_uninstall(self):
        self.choose_before(PREVIOUS, "0")
        self.install()
        later = r"C:\windows\system32\chosen-later.scr"
        self.set_value(DESKTOP, "SCRNSAVE.EXE", later)
        self.uninstall(USER_ENTRY)
        self.assertEqual(self.choice(), (later, "1"))
        self.assertIsNone(self.query(OWN_KEY), "the kept choice goes with the install")

    def test_a_program_file_that_cannot_be_written_fails_the_setup_and_changes_nothing(self):
        self.choose_before(PREVIOUS, "0")
        blocked = self.folder / "blocked"
        (blocked / "Spirelle.scr").mkdir(parents=True)  # a folder where the file would go
        self.install("/D=" + harness.windows_path(blocked), code=2)
        self.assertIsNone(self.query(USER_ENTRY))
        self.assertFalse((blocked / "Uninstall.exe").exists())
        self.assertEqual(self.choice(), (PREVIOUS, "0"))
        self.assertIsNone(self.query(OWN_KEY))


LOG_PIXELS = (r"HKCU\Control Panel\Desktop", "LogPixels")


class PagesTest(InstallerCase):
    """The setup's pages as a user goes through them (welcome, the choice of users that
    an administrator gets, the folder, the finish page), at 96 and 144 dots per inch:
    every label, box and button text fits its control in the control's own font
    (page_text_fit.exe measures it in the running setup). The Japanese prefix shows the
    Japanese pages; EnglishPagesTest the English ones."""
    title = "Spirelle セットアップ"

    def set_dpi(self, dpi: int | None) -> None:
        key, name = LOG_PIXELS
        if dpi is None:
            self.wine("reg", "delete", key, "/v", name, "/f")
        else:
            self.wine("reg", "add", key, "/v", name, "/t", "REG_DWORD", "/d", str(dpi), "/f")

    def page(self, seen: list[str]) -> list[dict]:
        """The fit of the page shown now, once it is another than the one before."""
        report = self.folder / "page.txt"
        deadline = time.monotonic() + 20
        while True:
            report.unlink(missing_ok=True)
            self.assertEqual(self.assert_exits(self.start_program(
                "page_text_fit", harness.windows_path(report), self.title), within=30), 0)
            fits, report_title = [], ""
            for line in report.read_text(encoding="utf-8").splitlines():
                kind, *fields = line.split("\t")
                if kind == "dpi":
                    dpi = int(fields[0])
                elif kind == "title":
                    report_title = fields[0]
                elif kind == "fit":
                    what, tw, rw, th, rh, text = fields
                    fits.append(dict(dpi=dpi, kind=what, width=int(tw), room=int(rw),
                                     height=int(th), room_height=int(rh), text=text))
            texts = sorted(f["text"] for f in fits if f["kind"] != "button")
            texts.append(report_title)
            if texts != seen:
                seen[:] = texts
                return fits
            self.assertLess(time.monotonic(), deadline, "the setup stays on its page")
            time.sleep(0.3)

    def test_every_text_of_the_pages_fits_at_96_and_144_dpi(self):
        self.choose_before(PREVIOUS, "0")
        self.addCleanup(self.set_dpi, None)
        for dpi in (96, 144):
            with self.subTest(dpi=dpi):
                self.set_dpi(dpi)
                setup = self.session.wine(self.setup_exe, cwd=self.folder,
                                          log=self.folder / f"setup-{dpi}.out")
                self._procs.append(setup)
                seen: list[str] = []
                # Welcome, users and folder, each left with Enter (Next, Next, Install),
                # then the files' progress until the finish page.
                for page in range(8):
                    fits = self.page(seen)
                    self.assertEqual({f["dpi"] for f in fits}, {dpi})
                    for f in fits:
                        with self.subTest(text=f["text"]):
                            self.assertLessEqual(f["width"], f["room"], "wider than its control")
                            self.assertLessEqual(f["height"], f["room_height"],
                                                 "cut at the foot of its control")
                    if page < 3:
                        self.session.key("Return", window=self.setup_window())
                    elif any("Spirelle settings" in f["text"] for f in fits):
                        break
                else:
                    self.fail("the setup showed no finish page")
                setup.kill()
                self.wait_no_setup()
                self.uninstall(USER_ENTRY)

    def setup_window(self) -> int:
        """The setup's X window: its title is the setup's, and the page's name after it."""
        pattern = "^" + re.escape(self.title)
        for line in self.session.xdotool("search", "--name", pattern, check=False).split():
            if self.session.xdotool("getwindowname", line, check=False).startswith(self.title):
                return int(line)
        self.fail(f"no window titled {self.title!r}...")

    def wait_no_setup(self) -> None:
        deadline = time.monotonic() + 15
        while self.session.xdotool("search", "--name", "^" + re.escape(self.title),
                                   check=False).split():
            self.assertLess(time.monotonic(), deadline, "the setup's window stays")
            time.sleep(0.2)


class EnglishPagesTest(PagesTest):
    prefix = harness.ENGLISH
    title = "Spirelle Setup"


if __name__ == "__main__":
    unittest.main()
