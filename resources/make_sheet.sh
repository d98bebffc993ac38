#!/bin/sh
# A contact sheet of the artwork for review (not used by the build):
#   resources/make_sheet.sh [OUT.png]        (default build/artwork-sheet.png)
# Every picture at its own size on the tiled texture, and enlarged with hard
# pixels; the faces also with captions and squeezed to 65 pixels, as the
# dialog's smaller buttons stretch them. Needs ImageMagick and the IPA fonts.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
art=$root/resources/art
out=${1:-$root/build/artwork-sheet.png}
font=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

big() { convert "$1" -filter point -resize "$2" "$3"; }

# The texture tiled over 480 x 240, as the dialog's panels show it.
convert -size 480x240 tile:"$art/texture.bmp" "$work/panel.png"

# Faces with captions, at their own size and squeezed to 65 x 22.
caption() {
    convert "$1" -font "$font" -pointsize 12 -fill black -gravity center -annotate +0+1 "$2" "$3"
}
caption "$art/heading_plate.bmp" "色の範囲" "$work/plate.png"
caption "$art/button_off.bmp" "設定" "$work/off.png"
caption "$art/button_on.bmp" "設定" "$work/on.png"
convert "$art/button_off.bmp" -resize 65x22! -font "$font" -pointsize 12 -gravity center -annotate +0+1 "From..." \
    "$work/off65.png"
convert "$work/panel.png" \
    "$work/plate.png" -geometry +12+12 -composite \
    "$work/off.png" -geometry +120+12 -composite \
    "$work/on.png" -geometry +228+12 -composite \
    "$work/off65.png" -geometry +336+12 -composite \
    "$art/option_off.bmp" -geometry +16+52 -composite \
    "$art/option_on.bmp" -geometry +16+72 -composite \
    "$art/hand.cur" -geometry +120+52 -composite \
    "$art/preview.bmp" -geometry +300+110 -composite \
    "$work/mock.png"
convert "$art/spirelle.ico" "$work/icon.png"
convert "$work/mock.png" \
    "$work/icon-0.png" -geometry +170+52 -composite \
    "$work/icon-1.png" -geometry +200+52 -composite \
    "$work/icon-2.png" -geometry +240+52 -composite \
    "$work/icon-3.png" -geometry +290+52 -composite \
    "$work/mock.png"

big "$work/mock.png" 200% "$work/mock2.png"
convert "$work/plate.png" "$work/off.png" "$work/on.png" +append -filter point -resize 400% "$work/faces4.png"
convert "$art/option_off.bmp" "$art/option_on.bmp" +append -filter point -resize 800% "$work/markers8.png"
convert "$art/hand.cur" -background "#CDCED1" -flatten -filter point -resize 800% "$work/hand8.png"
for i in 0 1 2 3; do
    convert "$work/icon-$i.png" -background "#CDCED1" -flatten -filter point -resize 128x128 "$work/iconbig-$i.png"
done
convert "$work/icon-4.png" -background "#202830" -flatten "$work/icon256.png"
convert "$work/iconbig-0.png" "$work/iconbig-1.png" "$work/iconbig-2.png" "$work/iconbig-3.png" +append \
    "$work/icons.png"
big "$art/preview.bmp" 300% "$work/preview3.png"

convert -background "#E8E8E8" \
    "$work/mock2.png" \
    \( "$work/faces4.png" "$work/markers8.png" -gravity center +append \) \
    \( "$work/hand8.png" "$work/icons.png" "$work/icon256.png" -gravity center +append \) \
    "$work/preview3.png" \
    -gravity north -splice 0x12 -append "$work/sheet.png"
mkdir -p "$(dirname "$out")"
convert "$work/sheet.png" +repage "$out"
echo "wrote $out"
