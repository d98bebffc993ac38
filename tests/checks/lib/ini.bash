# Sourced by the checks: settings files in code page 932, as the saver writes them.
# shellcheck shell=bash

# ini_lines LINE...: prints the lines (given in UTF-8) in code page 932, each ended
# by CRLF.
ini_lines() {
    for line in "$@"; do printf '%s\r\n' "$line"; done | iconv -f UTF-8 -t CP932
}

# ini NAME LINE...: writes $work/NAME.ini with the section header and the key lines.
ini() {
    local name=$1
    shift
    ini_lines '[Section]' "$@" >"$work/$name.ini"
}
