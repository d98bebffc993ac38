#!/usr/bin/env bash
# Builds the packages with scripts/package and looks inside them.
#  - The ZIP holds Spirelle.scr (the very file the win64 build made) and
#    INSTALL.txt, nothing else.
#  - Spirelle-Setup.exe is a 64-bit Windows program whose version resource gives
#    the version in the ZIP's name (tests/e2e/test_installer.py runs it under Wine).
#  - The .deb holds the hack, its settings description, desktop entry and man
#    page at the paths Debian's xscreensaver uses, the link /usr/bin/spirelle,
#    spirelle-tool and its man page, the AppStream metainfo where software centres
#    look, its copyright and changelog, and no other file; it depends on the X
#    libraries and libwayland-client0; the desktop entry is written as Debian's hack entries are, it, the
#    man pages and the metainfo (appstreamcli validate, also as a build with a home
#    page writes it) are free of errors, each man page lists every exit status, the
#    programs are stripped and hardened (PIE, -z now, relro, fortified, stack guard),
#    and lintian finds no error and no warning in the package.
#  - No placeholder address (example.com and the like) in the .scr, the ZIP, the
#    installer or the .deb (tests/checks/lib/placeholder_addresses.py looks inside).
#  - `scripts/package deb` on a PATH without mingw-w64 and makensis makes the .deb
#    (the one the checks of the .deb look at) and leaves build/win64 alone;
#    `scripts/package` there makes the .deb and says that it skipped the Windows
#    packages, and why.
#  - As root (SPIRELLE_NO_INSTALL=1 leaves the system alone), and only when no
#    spirelle package is installed already: dpkg -i installs it and says once how
#    a user lists it, `spirelle` runs from the PATH, `spirelle --add-to-xscreensaver`
#    (as nobody) lists it in a new ~/.xscreensaver, xscreensaver-settings (run as
#    nobody on a virtual display) is seen finding the hack from that list and
#    reading its settings there, mate-screensaver runs it from its desktop entry
#    (tests/x11/test_other_clients.py), and dpkg -r removes it again, always.
# Without the X11 program in the host build, the .deb part is skipped.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
work=$(mktemp -d)
xvfb_pid=
strace_pid=
installed=0
cleanup() {
    if [ -n "$strace_pid" ]; then
        end_traced
        kill "$strace_pid" 2>/dev/null || true
        wait "$strace_pid" 2>/dev/null || true
    fi
    if [ "$installed" -eq 1 ]; then
        dpkg_when_free -r spirelle || echo "packages: dpkg -r spirelle failed" >&2
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Ends what xscreensaver-settings and its preview left running under strace, each
# by its id, when that id still runs a program the trace saw started.
end_traced() {
    local pid exe
    [ -f "$work/trace" ] || return 0
    for pid in $(awk '{ print $1 }' "$work/trace" | sort -u); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        if grep -qF "execve(\"$exe\"" "$work/trace"; then
            kill "$pid" 2>/dev/null || true
        fi
    done
}

# dpkg with its arguments, waiting (up to ten minutes, said once) while another dpkg
# or apt on this machine holds the package database's lock.
dpkg_when_free() {
    local deadline=$((SECONDS + 600)) said=0
    while true; do
        if dpkg "$@" >"$work/dpkg.log" 2>&1; then
            return 0
        fi
        grep -q 'lock' "$work/dpkg.log" && [ "$SECONDS" -lt "$deadline" ] || break
        if [ "$said" -eq 0 ]; then
            echo "packages: waiting for the package database's lock (dpkg $*)" >&2
            said=1
        fi
        sleep 1
    done
    cat "$work/dpkg.log" >&2
    return 1
}

fail() {
    echo "packages: $*" >&2
    exit 1
}

SPIRELLE_JOBS=${SPIRELLE_JOBS:-4} scripts/package >"$work/made" 2>"$work/package.log" ||
    { cat "$work/package.log" >&2; fail "scripts/package failed"; }
zip=$(grep '\.zip$' "$work/made") || fail "scripts/package made no ZIP"
deb=$(grep '\.deb$' "$work/made") || deb=

# --- the ZIP
[ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "INSTALL.txt Spirelle.scr " ] ||
    fail "$zip holds $(unzip -Z1 "$zip" | tr '\n' ' '), not INSTALL.txt and Spirelle.scr"
unzip -p "$zip" Spirelle.scr | cmp -s - build/win64/Spirelle.scr ||
    fail "the Spirelle.scr in $zip is not build/win64/Spirelle.scr"

# --- the installer
setup=$(grep 'Spirelle-Setup\.exe$' "$work/made") || fail "scripts/package made no Spirelle-Setup.exe"
version=$(basename "$zip" | sed -E 's/^Spirelle-(.*)-win64\.zip$/\1/')
python3 - "$setup" "$version" <<'PY' || fail "$setup is not the installer of Spirelle $version"
import struct, sys
blob = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", blob, 0x3C)[0]
assert blob[:2] == b"MZ" and blob[pe:pe + 4] == b"PE\0\0", "not a Windows program"
machine = struct.unpack_from("<H", blob, pe + 4)[0]
assert machine == 0x8664, f"machine {machine:#x}, not x86-64"
# A string of the version resource: its key, zero padding to 32 bits, the value.
key = "ProductVersion\0".encode("utf-16-le")
at = blob.index(key) + len(key)
at += (-at) % 4
end = at
while blob[end:end + 2] != b"\0\0":
    end += 2
value = blob[at:end].decode("utf-16-le")
assert value == sys.argv[2], f"ProductVersion {value!r}, not {sys.argv[2]!r}"
assert "Spirelle screen saver setup".encode("utf-16-le") in blob, "not the setup's description"
PY

# --- what the packages point to
placeholders=$(python3 tests/checks/lib/placeholder_addresses.py build/win64/Spirelle.scr "$zip" "$setup" \
    ${deb:+"$deb"}) || fail "placeholder addresses in the packages: $placeholders"

if [ -z "$deb" ]; then
    echo "packages: SKIP the .deb: the host build has no spirelle program yet (the ZIP and the installer are checked)" >&2
    exit 0
fi

# --- the .deb alone, on a machine without the Windows tools: a PATH of every program
# but mingw-w64's and makensis. The checks below look at the .deb made so.
farm=$work/no-windows-tools
mkdir "$farm"
IFS=: read -ra path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
    for program in "$dir"/*; do
        name=$(basename "$program")
        case $name in x86_64-w64-mingw32-* | makensis) continue ;; esac
        [ -x "$program" ] && [ ! -e "$farm/$name" ] && ln -s "$program" "$farm/$name"
    done
done
touch "$work/before-deb"
sleep 1 # a file the build writes is newer than the mark, even on a coarse clock
PATH=$farm SPIRELLE_JOBS=${SPIRELLE_JOBS:-4} scripts/package deb >"$work/made-deb" 2>"$work/package-deb.log" ||
    { cat "$work/package-deb.log" >&2; fail "scripts/package deb failed without the Windows tools"; }
[ "$(cat "$work/made-deb")" = "$deb" ] || fail "scripts/package deb made $(cat "$work/made-deb"), not $deb alone"
touched=$(find build/win64 -newer "$work/before-deb" -print -quit)
[ -z "$touched" ] || fail "scripts/package deb touched build/win64 ($touched)"
PATH=$farm SPIRELLE_JOBS=${SPIRELLE_JOBS:-4} scripts/package >"$work/made-any" 2>"$work/package-any.log" ||
    { cat "$work/package-any.log" >&2; fail "scripts/package failed without the Windows tools"; }
[ "$(cat "$work/made-any")" = "$deb" ] || fail "scripts/package without the Windows tools made $(cat "$work/made-any")"
grep -q 'skipped the win package: this machine needs x86_64-w64-mingw32-g++.*makensis' "$work/package-any.log" ||
    fail "scripts/package did not say that it skipped the Windows packages, and why: $(cat "$work/package-any.log")"

# --- the .deb: every file, its mode and place
hack=/usr/libexec/xscreensaver/spirelle
config=/usr/share/xscreensaver/config/spirelle.xml
desktop=/usr/share/applications/screensavers/spirelle.desktop
man=/usr/share/man/man6/spirelle.6.gz
on_path=/usr/bin/spirelle
tool=/usr/bin/spirelle-tool
tool_man=/usr/share/man/man1/spirelle-tool.1.gz
metainfo=$(find build/host/metainfo -name '*.metainfo.xml' -printf '/usr/share/metainfo/%f\n')
[ -n "$metainfo" ] || fail "build/host/metainfo holds no metainfo file"
doc=/usr/share/doc/spirelle
sort -k2 >"$work/want" <<EOF
-rwxr-xr-x .$hack
lrwxrwxrwx .$on_path
-rwxr-xr-x .$tool
-rw-r--r-- .$tool_man
-rw-r--r-- .$metainfo
-rw-r--r-- .$config
-rw-r--r-- .$desktop
-rw-r--r-- .$man
-rw-r--r-- .$doc/copyright
-rw-r--r-- .$doc/changelog.gz
EOF
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort -k2 >"$work/have"
diff -u "$work/want" "$work/have" >&2 || fail "$deb does not hold exactly these files (- wanted, + found)"
[ "$(dpkg-deb -f "$deb" Package)" = spirelle ] || fail "the package is not named spirelle"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libx11-6 libxext6 libwayland-client0; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends ($depends) lacks $lib"
done

dpkg-deb -x "$deb" "$work/tree"
[ "$(readlink "$work/tree$on_path")" = ../libexec/xscreensaver/spirelle ] ||
    fail "$on_path does not link to $hack"
grep -q 'example\.org' <<<"$(dpkg-deb -f "$deb" Maintainer)" && fail "the maintainer is a placeholder"
# The keys Debian's hack entries carry (mate-screensaver lists entries shown in MATE).
for line in "Exec=$hack --root" "TryExec=$hack" "Terminal=false" "StartupNotify=false" \
    "Categories=Screensaver;" "OnlyShowIn=MATE;"; do
    grep -qxF "$line" "$work/tree$desktop" || fail "the desktop entry lacks $line"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate --no-hints "$work/tree$desktop" >&2 || fail "the desktop entry is not valid"
fi
for page in "$man" "$tool_man"; do
    name=$(basename "$page" .gz)
    # man (through groff) reports every roff fault it meets as a warning.
    man_warnings=$(MANWIDTH=80 man --warnings -l "$work/tree$page" 2>&1 >/dev/null) || fail "man cannot show $name"
    [ -z "$man_warnings" ] || fail "$name: $man_warnings"
    # Every status the program ends with has its entry under EXIT STATUS.
    exit_statuses=$(MANWIDTH=80 man -l "$work/tree$page" 2>/dev/null |
        sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -oE '^ {7}[0-9]+ ' | tr -d ' ' | tr '\n' ' ')
    [ "$exit_statuses" = "0 1 2 " ] || fail "$name lists the exit statuses '$exit_statuses', not 0 1 2"
done
# The software centres' entry, as this build wrote it and as a build with a home page
# writes it (its address and the screenshot beside it).
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (Debian package appstream)"
appstreamcli validate --no-net "$work/tree$metainfo" >&2 || fail "appstreamcli finds fault with $metainfo"
grep -q '<binary>spirelle-tool</binary>' "$work/tree$metainfo" || fail "$metainfo does not name spirelle-tool"
cmake -DIN=packaging/linux/spirelle.metainfo.xml.in -DOUT="$work/with-home.metainfo.xml" \
    -DID="$(basename "$metainfo" .metainfo.xml)" -DVERSION=1.0.0 -DDATE=2026-12-20 -DDEVELOPER=Spirelle \
    -DHOME_URL='https://spirelle.test/a?b&c' -P cmake/metainfo.cmake || fail "cmake/metainfo.cmake failed"
grep -q '<image>https://spirelle.test/a?b&amp;c/spirelle.png</image>' "$work/with-home.metainfo.xml" ||
    fail "a metainfo with a home page names no screenshot beside it"
appstreamcli validate --no-net "$work/with-home.metainfo.xml" >&2 ||
    fail "appstreamcli finds fault with the metainfo of a build with a home page"
# The programs as Debian builds its own: stripped, position-independent, every
# relocation bound at start and then read-only, fortified calls, a guarded stack.
for program in "$hack" "$tool"; do
    elf=$(readelf -hdlSW --dyn-syms "$work/tree$program")
    grep -q 'Type: *DYN' <<<"$elf" || fail "$program is not position-independent"
    grep -Eq 'FLAGS.*(BIND_NOW| NOW)' <<<"$elf" || fail "$program is not linked with -z now"
    grep -q GNU_RELRO <<<"$elf" || fail "$program has no read-only relocations (relro)"
    grep -q '_chk@' <<<"$elf" || fail "$program calls no fortified functions"
    grep -q '__stack_chk_fail@' <<<"$elf" || fail "$program has no stack guard"
    ! grep -q '\.symtab' <<<"$elf" || fail "$program is not stripped"
done
if command -v lintian >/dev/null; then
    lintian --display-info "$deb" >"$work/lintian" 2>&1 || true
    if grep -E '^[EW]: ' "$work/lintian" >&2; then
        fail "lintian finds errors or warnings in $(basename "$deb")"
    fi
    grep -E '^[A-Z]: ' "$work/lintian" | sed 's/^/packages: lintian: /' >&2 || true
else
    fail "lintian is not installed"
fi

# --- installing it
if [ "$(id -u)" -ne 0 ] || [ -n "${SPIRELLE_NO_INSTALL:-}" ]; then
    echo "packages: SKIP dpkg -i (it needs root, and SPIRELLE_NO_INSTALL unset)" >&2
    exit 0
fi
if dpkg-query -W -f '${Status}' spirelle 2>/dev/null | grep -q installed; then
    echo "packages: SKIP dpkg -i: a spirelle package is installed already (left as it is)" >&2
    exit 0
fi
installed=1
dpkg_when_free -i "$deb" || fail "dpkg -i failed"
[ "$(grep -c 'spirelle --add-to-xscreensaver' "$work/dpkg.log")" -eq 1 ] ||
    fail "dpkg -i did not say once how to list it: $(cat "$work/dpkg.log")"
[ "$(env PATH=/usr/bin:/bin spirelle --version)" = "spirelle $(dpkg-deb -f "$deb" Version)" ] ||
    fail "spirelle --version from the PATH does not give the package's version"
for file in "$hack" "$on_path" "$tool" "$tool_man" "$metainfo" "$config" "$desktop" "$man" "$doc/copyright"; do
    [ -f "$file" ] || fail "$file is missing after dpkg -i"
done
[ "$(man -w 6 spirelle)" = "$man" ] || fail "man -w 6 spirelle does not find $man"
[ "$(man -w spirelle-tool)" = "$tool_man" ] || fail "man -w spirelle-tool does not find $tool_man"
env PATH=/usr/bin:/bin spirelle-tool --help | grep -q '^usage: spirelle-tool settings' ||
    fail "spirelle-tool does not run from the PATH"

# xscreensaver-settings looks for each listed program in its hack folder and reads
# its settings description from its config folder: watch it do that for spirelle.
# (No session bus: one started for it would outlive it under strace.)
if command -v xscreensaver-settings >/dev/null && command -v strace >/dev/null &&
    command -v Xvfb >/dev/null && id nobody >/dev/null 2>&1; then
    home=$work/home
    mkdir -p "$home"
    # The list made below keeps these lines; they show its first program.
    printf 'mode: one\nselected: 0\n' >"$home/.xscreensaver"
    chown -R nobody "$home"
    chmod 755 "$work"
    runuser -u nobody -- env HOME="$home" PATH=/usr/bin:/bin spirelle --add-to-xscreensaver >&2 ||
        fail "spirelle --add-to-xscreensaver failed"
    grep -q 'spirelle --root' "$home/.xscreensaver" || fail "--add-to-xscreensaver listed nothing"
    grep -qx 'selected: 0' "$home/.xscreensaver" || fail "--add-to-xscreensaver lost a line"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    display=:$(cat "$work/display")
    # No session bus: otherwise the toolkit starts a dbus-launch of its own, which
    # outlives xscreensaver-settings under strace and keeps the trace from ending.
    (cd "$home" && exec strace -f -qq -e trace=openat,newfstatat,execve -o "$work/trace" \
        runuser -u nobody -- env HOME="$home" DISPLAY="$display" NO_AT_BRIDGE=1 \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" xscreensaver-settings \
        >"$work/settings.log" 2>&1) &
    strace_pid=$!
    read_config="openat\\(AT_FDCWD, \"$config\", O_RDONLY\\) = [0-9]"
    for _ in $(seq 300); do
        grep -Eq "$read_config" "$work/trace" 2>/dev/null && break
        kill -0 "$strace_pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 1 # for a complaint about the file, if any
    end_traced
    sleep 0.5
    end_traced # a preview its parent started as it ended
    kill "$strace_pid" 2>/dev/null || true
    wait "$strace_pid" 2>/dev/null || true
    strace_pid=
    grep -q "newfstatat(AT_FDCWD, \"$hack\", {st_mode=S_IFREG" "$work/trace" ||
        fail "xscreensaver-settings did not find $hack"
    grep -Eq "$read_config" "$work/trace" || fail "xscreensaver-settings did not read $config"
    if grep -F "$config" "$work/settings.log" >&2; then
        fail "xscreensaver-settings finds fault with $config"
    fi
else
    echo "packages: SKIP the xscreensaver-settings probe (needs xscreensaver, strace, Xvfb, user nobody)" >&2
fi

# mate-screensaver runs only programs in its own folders: its test needs the
# package installed, so it runs here.
if command -v mate-screensaver >/dev/null; then
    chmod 755 "$work"
    SPIRELLE_X11_DIR="$work/x11" python3 tests/x11/run.py -k UnderMateScreensaver \
        >"$work/mate.log" 2>&1 || { cat "$work/mate.log" >&2; fail "the mate-screensaver test failed"; }
    grep -q '^x11: 1 passed, 0 failed$' "$work/mate.log" ||
        { cat "$work/mate.log" >&2; fail "the mate-screensaver test did not run"; }
else
    echo "packages: SKIP the mate-screensaver test (mate-screensaver is not installed)" >&2
fi

installed=0
dpkg_when_free -r spirelle || fail "dpkg -r spirelle failed"
for file in "$hack" "$on_path" "$tool" "$tool_man" "$metainfo" "$config" "$desktop" "$man" "$doc"; do
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file is left after dpkg -r"
done
echo "packages: ok ($(basename "$deb"), $(basename "$zip"), $(basename "$setup"))"
