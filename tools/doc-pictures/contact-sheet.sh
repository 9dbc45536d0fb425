#!/usr/bin/env bash
# Makes docs/contact-sheet.png: every picture in data/ at the size the game
# draws it, then enlarged three times, on the game's black sky.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/install-deps.sh test
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, file, drawn width and height of every sprite, from the manifest; the
# logo and the font sheets get rows of their own below.
sprites=()
logo=""
fonts_listed=()
while IFS=$'\t' read -r _ file kind size; do
    name=$(basename "$file" .bmp)
    case "$kind" in
        font) fonts_listed+=("$file") ;;
        picture)
            if [ "${size%%x*}" -gt 32 ]; then logo=$file; else sprites+=("$name $file ${size/x/ }"); fi ;;
    esac
done < <(grep -v '^#' data/manifest.tsv)
# The mask colour shows as the sky, as it does in the game.
sky() { convert "data/$1" -fill black -opaque 'rgb(255,0,255)' "$2"; }

row() {  # scale, output: one labelled row of every sprite at that scale
    local scale=$1 out=$2 tiles=()
    local tile=$((32 * scale > 112 ? 32 * scale : 112))  # wide enough for the label
    for entry in "${sprites[@]}"; do
        read -r name file width height <<<"$entry"
        sky "$file" "$work/$name.png"
        convert "$work/$name.png" -filter point -resize "$((width * scale))x$((height * scale))!" \
            -background black -gravity center -extent "${tile}x$((32 * scale))" \
            -set label "$name" "$work/$name-$scale.png"
        tiles+=("$work/$name-$scale.png")
    done
    montage "${tiles[@]}" -tile 8x -geometry +8+6 -background black -fill '#c0c0c0' \
        -font DejaVu-Sans -pointsize 11 "$out"
}
row 1 "$work/row1.png"
row 3 "$work/row3.png"

sky "$logo" "$work/logo.png"
convert "$work/logo.png" -filter point -resize 200% -set label "$(basename "$logo" .bmp) (drawn 2x)" \
    "$work/logo2.png"
convert "$work/logo.png" -filter point -resize 300% -set label "$(basename "$logo" .bmp) 3x" "$work/logo3.png"
montage "$work/logo2.png" "$work/logo3.png" -tile 2x -geometry +8+6 -background black \
    -fill '#c0c0c0' -font DejaVu-Sans -pointsize 11 "$work/logos.png"

fonts=()
for file in "${fonts_listed[@]}"; do
    sheet=$(basename "$file" .bmp)
    sky "$file" "$work/$sheet.png"
    convert "$work/$sheet.png" -set label "$sheet" "$work/$sheet-l.png"
    fonts+=("$work/$sheet-l.png")
done
montage "${fonts[@]}" -tile 1x -geometry +8+4 -background black -fill '#c0c0c0' -font DejaVu-Sans -pointsize 11 \
    "$work/fonts.png"
first_sheet=$(basename "${fonts_listed[0]}" .bmp)
convert "$work/$first_sheet.png" -crop 384x16+0+0 +repage -filter point -resize 300% "$work/f1.png"
convert "$work/$first_sheet.png" -crop 384x16+384+0 +repage -filter point -resize 300% "$work/f2.png"

convert -background black "$work/row1.png" "$work/row3.png" "$work/logos.png" "$work/fonts.png" \
    "$work/f1.png" "$work/f2.png" -gravity west -append -strip docs/contact-sheet.png
