#!/usr/bin/env bash
# The generator on a source folder of one picture and one sound, with load
# orders right and wrong: the manifest follows the order given, and every way
# the order and the sources disagree stops it with its own message.
set -uo pipefail
generator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/pictures" "$work/src/sounds"
printf 'colour . mask\ncolour a 10 20 30\npicture sprites/dot.bmp 2 1\na.\n' > "$work/src/pictures/dot.pic"
printf '[voice]\nwave = square\nfrequency = 440 Hz\nsustain = 0.1 s\n' > "$work/src/sounds/beep.sound"

failures=0
# name | load order, lines split by ";" | exit status | text the output must hold
cases=(
    "the order given, not the alphabet|sound/beep.wav;sprites/dot.bmp|0|1	sound/beep.wav	sound	"
    "comments and blank lines skipped|# a comment;;sprites/dot.bmp;sound/beep.wav|0|2	sound/beep.wav	sound	"
    "a file made but not listed|sprites/dot.bmp|1|sound/beep.wav is made but not listed"
    "a file listed that nothing makes|sprites/dot.bmp;sound/beep.wav;sound/gone.wav|1|sound/gone.wav is listed but no source makes it"
    "a file listed twice|sprites/dot.bmp;sound/beep.wav;sprites/dot.bmp|1|sprites/dot.bmp is listed twice"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name order want_status want_text <<<"$entry"
    tr ';' '\n' <<<"$order" > "$work/src/load_order.txt"
    rm -rf "$work/out"
    output=$("$generator" "$work/src" "$work/out" 2>&1)
    status=$?
    [ -f "$work/out/manifest.tsv" ] && output+=$'\n'$(cat "$work/out/manifest.tsv")
    if [ "$status" -ne "$want_status" ] || [[ "$output" != *"$want_text"* ]]; then
        echo "FAIL: $name: exit $status (wanted $want_status), output:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
