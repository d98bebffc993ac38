# Sourced by the checks: settings files in code page 932, as the saver writes them.
# shellcheck shell=bash

# ini NAME LINE...: writes $work/NAME.ini with the section header and the key lines
# (given in UTF-8).
ini() {
    local name=$1
    shift
    { printf '[Section]\r\n'; for line in "$@"; do printf '%s\r\n' "$line"; done; } |
        iconv -f UTF-8 -t CP932 >"$work/$name.ini"
}
