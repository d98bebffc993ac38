#!/usr/bin/env bash
# The ring field gives the same frames run after run and build after build:
# spirelle-tool trace must print the same bytes twice from the Release build
# and once more from the Debug build with sanitizers. Run from the repository
# root after both host builds (SPIRELLE_RELEASE_TOOL and SPIRELLE_DEBUG_TOOL
# name other builds).
set -eu

release=${SPIRELLE_RELEASE_TOOL:-build/host/spirelle-tool}
debug=${SPIRELLE_DEBUG_TOOL:-build/host-asan/spirelle-tool}
for tool in "$release" "$debug"; do
    if [ ! -x "$tool" ]; then
        echo "trace_identity: $tool is missing (build the host and host-asan presets first)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

source "$(dirname "$0")/lib/ini.bash"
ini defaults
ini manual Tube_Count=500 Wave_Len=500 Twirl_Degree=-7 Twirl_Auto=0 \
    From=16744448 To=255 Background=0
ini autosmall Tube_Count=200 Wave_Len=160 Twirl_Auto=1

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
check autosmall 1280x1024 3000
exit $status
