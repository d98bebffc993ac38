# Sourced by the checks: what they share. Settings files in code page 932, as the
# saver writes them, by the fields' names or as a case of tests/lib/settings.py (which
# has the keys), and the check's scratch folder and tool.
# shellcheck shell=bash

ini_writer=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../lib" && pwd)/settings.py

# ini NAME [FIELD=VALUE...]: writes $work/NAME.ini with the section's line and the
# fields, or without fields the settings case NAME.
ini() {
    local name=$1
    shift
    if [ "$#" -eq 0 ]; then
        python3 "$ini_writer" "$work/$name.ini" "$name"
    else
        python3 "$ini_writer" "$work/$name.ini" "$@"
    fi
}

# ini_lines [--bare] FIELD=VALUE...: prints the file (without the section's line with
# --bare) to stdout.
ini_lines() {
    if [ "${1:-}" = --bare ]; then
        shift
        python3 "$ini_writer" --bare - "$@"
    else
        python3 "$ini_writer" - "$@"
    fi
}

# need_tool CHECK PATH HINT: ends the check unless PATH is an executable.
need_tool() {
    if [ ! -x "$2" ]; then
        echo "$1: $2 is missing ($3)" >&2
        exit 1
    fi
}

# A scratch folder, $work, removed at the end.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
