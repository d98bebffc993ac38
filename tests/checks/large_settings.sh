#!/usr/bin/env bash
# A settings file of 50 MB loads in one pass with little memory: spirelle-tool
# settings reads one of 50 MB of line breaks and one of 50 MB of "x=1" lines,
# each with two real keys around the bulk, under a limit of 256 MB of address
# space, and prints the record those two keys give. The time is scripts/bench's
# business. Run from the repository root after the host build
# (SPIRELLE_RELEASE_TOOL names another build).
set -eu

tool=${SPIRELLE_RELEASE_TOOL:-build/host/spirelle-tool}
source "$(dirname "$0")/lib/ini.bash"
need_tool large_settings "$tool" "build the host preset first"
make_file() { # name, then the command that prints the 50 MB in between
    local name=$1
    shift
    { ini_lines Wave_Len=400; "$@"; ini_lines --bare Tube_Count=222; } >"$work/$name.ini"
}
make_file breaks sh -c 'head -c 50000000 /dev/zero | tr "\0" "\n"'
make_file keys sh -c 'yes "x=1" | head -n 12500000'

expected="Ring_Color(0)=16777215
Ring_Color(1)=0
Ring_Color(2)=0
Wave_Len=400
Tube_Count=222
Twirl_Degree=0
Twirl_Auto=1
BGM_Kind=0
BGM_Track=0
BGM_File=
Frame_Rate=60
Monitor_Layout=0"
printf '%s\n' "$expected" >"$work/expected"

status=0
for name in breaks keys; do
    file="$work/$name.ini"
    size=$(wc -c <"$file")
    if ! out=$( (ulimit -v 262144 && timeout 120 "$tool" settings --ini "$file") 2>"$work/err"); then
        echo "large_settings: $name ($size bytes): failed under 256 MB" >&2
        cat "$work/err" >&2
        status=1
    elif [ "$out" != "$expected" ] || [ -s "$work/err" ]; then
        echo "large_settings: $name ($size bytes): not the expected record" >&2
        printf '%s\n' "$out" | diff "$work/expected" - >&2 || true
        cat "$work/err" >&2
        status=1
    else
        echo "large_settings: $name ($size bytes): the expected record under 256 MB"
    fi
done
exit $status
