#!/usr/bin/env bash
# The pictures of spirelle-tool render stay as they are: every case of
# render_checksums.txt (settings, size, frames) must give the pixels whose
# SHA-256 the table holds (the decoded RGB rows, not the PNG's bytes, which
# depend on the PNG library). Run from the repository root after the host
# build (SPIRELLE_RELEASE_TOOL names another tool). With --print, prints the
# table the tool gives now instead, for a change of picture made on purpose.
set -eu

tool=${SPIRELLE_RELEASE_TOOL:-build/host/spirelle-tool}
table=$(dirname "$0")/render_checksums.txt
source "$(dirname "$0")/lib/ini.bash"
need_tool render_checksums "$tool" "build the host preset first"
for settings in defaults manual manualplus autosmall; do ini "$settings"; done

digest() { # ini, size, frames
    "$tool" render --ini "$work/$1.ini" --size "$2" --frames "$3" --out "$work/out.png"
    convert "$work/out.png" -depth 8 rgb:- | sha256sum | cut -d' ' -f1
}

if [ "${1:-}" = "--print" ]; then
    grep '^#' "$table"
    grep -v '^#' "$table" | while read -r settings size frames _; do
        echo "$settings $size $frames $(digest "$settings" "$size" "$frames")"
    done
    exit 0
fi

status=0
cases=0
while read -r settings size frames want; do
    case $settings in '#'* | '') continue ;; esac
    cases=$((cases + 1))
    got=$(digest "$settings" "$size" "$frames")
    if [ "$got" != "$want" ]; then
        echo "render_checksums: $settings $size $frames frames: pixels changed ($got)" >&2
        status=1
    fi
done <"$table"
[ "$status" -eq 0 ] && echo "render_checksums: $cases pictures as in the table"
exit $status
