# Sourced by the checks: settings files in code page 932, as the saver writes them,
# by the fields' names; the keys are tests/lib/settings.py's.
# shellcheck shell=bash

ini_writer=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../lib" && pwd)/settings.py

# ini NAME FIELD=VALUE...: writes $work/NAME.ini with the section's line and the fields.
ini() {
    local name=$1
    shift
    python3 "$ini_writer" "$work/$name.ini" "$@"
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
