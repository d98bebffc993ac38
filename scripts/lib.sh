# Shared helpers for scripts/test and scripts/run. Source it; do not run it.
# shellcheck shell=bash

# The Debian/Ubuntu packages the build, the unit tests and the Wine end-to-end
# tests need. Checked with dpkg; installed only when something is missing.
SPIRELLE_PACKAGES=(
    cmake ninja-build g++ pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
    g++-mingw-w64-x86-64
    # The Linux program (plain Xlib with MIT-SHM) and the real daemon its tests run.
    libx11-dev libxext-dev xscreensaver
    wine wine64
    # Wine loads these at run time (recommended, not required, by its packages):
    # Xinerama for the two-monitor runs, the X extensions, its own fonts.
    libxinerama1 libxrandr2 libxrender1 libxcursor1 libxi6 libxcomposite1 fonts-wine
    xvfb xserver-xephyr xdotool xclip x11-utils imagemagick
    pulseaudio pulseaudio-utils gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    fonts-ipafont-gothic locales sox lame
    clang-format python3
    # The end-to-end tests talk to their X servers through python3-xlib.
    python3-xlib
    # Packages: dpkg-shlibdeps for the .deb's dependencies, unzip and
    # desktop-file-validate to look inside them, strace to see where
    # xscreensaver-settings finds a hack, lintian to hold the .deb to Debian's rules,
    # appstreamcli to validate its metainfo.
    dpkg-dev unzip desktop-file-utils strace lintian appstream
    # The other clients the Linux program's tests run it under, and the X fonts
    # (10x20) its frame counter is drawn in.
    mate-screensaver xsecurelock dbus dbus-x11 xfonts-base
    # The Windows installer (makensis).
    nsis
    # The Linux program's Wayland back end (libwayland-client, wayland-scanner, the
    # protocols' XML) and what its tests run it under: sway and weston headless,
    # grim's screenshots, wtype's keys, swayidle.
    libwayland-dev wayland-protocols sway grim wtype swayidle weston
    # The fuzz targets: clang and its runtime libraries (libFuzzer, the sanitizers).
    clang libclang-rt-dev
    # The web page: its WebAssembly build, and the browser its tests drive.
    emscripten chromium
)

spirelle_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}

log() { printf '==> %s\n' "$*" >&2; }

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        log "need root for: $* (no sudo found)"
        return 1
    fi
}

# The locks apt and dpkg take; another package manager (a fresh cloud machine runs its
# unattended upgrades in its first minutes) holds them while it runs.
APT_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
    /var/cache/apt/archives/lock)

# Prints "process PID (NAME)" of one that holds an apt or dpkg lock now (a POSIX lock
# on the file, as /proc/locks lists it by inode); fails when none is held.
apt_lock_holder() {
    local file inode pid
    for file in "${APT_LOCKS[@]}"; do
        inode=$(stat -c %i "$file" 2>/dev/null) || continue
        pid=$(awk -v inode="$inode" '{ n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' \
            /proc/locks 2>/dev/null)
        if [ -n "$pid" ]; then
            echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone))"
            return 0
        fi
    done
    return 1
}

# apt-get with its arguments, as root, once no other package manager holds the locks:
# it waits up to ten minutes, and says once that it waits. apt-get itself waits for
# dpkg's lock (DPkg::Lock::Timeout) but not for the lists lock of an update, so this
# waits for both, and tries again when a lock was taken between the look and the run.
APT_WAIT_SECONDS=600
APT_WAIT_SAID=0
apt_get() {
    local deadline=$((SECONDS + APT_WAIT_SECONDS)) holder
    while true; do
        while holder=$(apt_lock_holder); do
            if [ "$APT_WAIT_SAID" -eq 0 ]; then
                log "waiting for $holder to release the package manager's lock (up to $APT_WAIT_SECONDS s)"
                APT_WAIT_SAID=1
            fi
            if [ "$SECONDS" -ge "$deadline" ]; then
                log "the package manager's lock is still held by $holder: giving up"
                return 1
            fi
            sleep 2
        done
        as_root env DEBIAN_FRONTEND=noninteractive apt-get \
            -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 1)) "$@" && return 0
        # A failure for another reason than a lock taken meanwhile is final.
        apt_lock_holder >/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    done
}

# Installs whatever of SPIRELLE_PACKAGES is missing; apt-get update runs once,
# and only when there is something to install.
ensure_packages() {
    local missing=() p
    for p in "${SPIRELLE_PACKAGES[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    log "installing missing packages: ${missing[*]}"
    apt_get update -q || return 1
    apt_get install -y -q "${missing[@]}" </dev/null || return 1
}

# Wine reads its ANSI code page and the user's language from the locale:
# ja_JP.UTF-8 gives 932 and Japanese, en_US.UTF-8 gives 1252 and English.
SPIRELLE_LOCALES=(ja_JP en_US)

has_locale() {
    locale -a 2>/dev/null | grep -qiE "^$1\.utf-?8\$"
}

ensure_locale() {
    local name missing=()
    for name in "${SPIRELLE_LOCALES[@]}"; do
        has_locale "$name" || missing+=("$name")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    log "generating the locales ${missing[*]/%/.UTF-8}"
    if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null 2>&1; then
        for name in "${missing[@]}"; do
            if grep -qE "^#? *$name\.UTF-8 UTF-8" /etc/locale.gen; then
                as_root sed -i -E "s/^# *($name\.UTF-8 UTF-8)/\1/" /etc/locale.gen
            else
                echo "$name.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
            fi
        done
        as_root locale-gen >/dev/null
    fi
    for name in "${missing[@]}"; do
        has_locale "$name" || as_root localedef -i "$name" -f UTF-8 "$name.UTF-8" || return 1
    done
}

# Configures and builds one CMake preset, in parallel over all cores (or
# SPIRELLE_JOBS of them).
build_preset() {
    local preset=$1
    # Debian's emscripten finds its JavaScript modules only through NODE_PATH.
    [ "$preset" = web ] && export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    cmake --preset "$preset" >/dev/null &&
        cmake --build --preset "$preset" -j "${SPIRELLE_JOBS:-$(nproc)}"
}

# The C++ files the format rules cover: everything under src/ and tests/.
cpp_sources() {
    find src tests -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) | sort
}
