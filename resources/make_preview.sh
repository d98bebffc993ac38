#!/bin/sh
# Renders the preview picture (art/preview.bmp, 152 x 112, 24 bits) with the
# saver's own ring field: white and grey tubes out of a dark centre over black.
#
#   resources/make_preview.sh            # needs build/host/spirelle-tool
#   SPIRELLE_TOOL=path/to/spirelle-tool resources/make_preview.sh
#
# The ring field starts from the same random state on every run, so the
# picture is the same every time. The BMP is committed: a build needs neither
# this script nor the tool.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${SPIRELLE_TOOL:-$root/build/host/spirelle-tool}
# The field is rendered four times as large (608 x 448) and shrunk with a box
# filter: its births (20 to 70 pixels out) and steps (0.04 x speed a frame)
# are in pixels, so at 152 x 112 itself the tubes would crowd the pane in a
# few frames, with hard one-pixel outlines. After 22 frames the fastest tubes
# reach the edges, the corners are still black and the centre is dark.
scale=4
frames=${PREVIEW_FRAMES:-22}

if [ ! -x "$tool" ]; then
    echo "make_preview.sh: $tool is not built (cmake --build --preset host)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The settings file is code page 932 with CRLF lines, as the saver reads it.
# From white, To grey, black background, the default wavelength and tube
# count, automatic twirl so that the tubes bend.
python3 "$root/tests/lib/settings.py" "$work/preview.ini" From=16777215 To=6316128 Background=0 Wave_Len=255 \
    Tube_Count=300 Twirl_Degree=0 Twirl_Auto=1

"$tool" render --ini "$work/preview.ini" --size $((152 * scale))x$((112 * scale)) --frames "$frames" \
    --out "$work/preview.png"
python3 "$root/resources/make_artwork.py" --png-to-bmp "$work/preview.png" "$root/resources/art/preview.bmp" \
    --shrink "$scale"
echo "wrote $root/resources/art/preview.bmp ($frames frames)"
