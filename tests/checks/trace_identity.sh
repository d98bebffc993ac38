#!/usr/bin/env bash
# The ring field gives the same frames run after run and build after build:
# spirelle-tool trace must print the same bytes twice from the Release build
# and once more from the Debug build with sanitizers. Run from the repository
# root after both host builds (SPIRELLE_RELEASE_TOOL and SPIRELLE_DEBUG_TOOL
# name other builds).
set -eu

release=${SPIRELLE_RELEASE_TOOL:-build/host/spirelle-tool}
debug=${SPIRELLE_DEBUG_TOOL:-build/host-asan/spirelle-tool}
source "$(dirname "$0")/lib/ini.bash"
for tool in "$release" "$debug"; do
    need_tool trace_identity "$tool" "build the host and host-asan presets first"
done
for settings in defaults manual autowhite; do ini "$settings"; done

status=0
check() { # ini, size, frames
    label="$1 $2 x $3 frames"
    set -- --ini "$work/$1.ini" --size "$2" --frames "$3"
    "$release" trace "$@" >"$work/a.txt"
    "$release" trace "$@" >"$work/b.txt"
    "$debug" trace "$@" >"$work/c.txt"
    if [ ! -s "$work/a.txt" ]; then
        echo "trace_identity: $label: no output" >&2
        status=1
    elif ! cmp -s "$work/a.txt" "$work/b.txt"; then
        echo "trace_identity: $label: two Release runs differ" >&2
        status=1
    elif ! cmp -s "$work/a.txt" "$work/c.txt"; then
        echo "trace_identity: $label: Release and Debug differ" >&2
        cmp "$work/a.txt" "$work/c.txt" >&2 || true
        status=1
    else
        echo "trace_identity: $label: $(wc -l <"$work/a.txt") identical lines"
    fi
}

check defaults 1920x1080 30
check defaults 1001x777 60
check manual 1920x1080 200
check manual 640x480 1500
check autowhite 1280x1024 3000
exit $status
