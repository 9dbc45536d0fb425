#!/usr/bin/env bash
# The generator on a source folder of one picture and one sound, with recorded
# load orders right and wrong: the manifest follows the order given, and every
# way the order and the sources disagree stops it with its own message and no
# manifest. Then the recorder on copies of the committed data.
# usage: check_load_order.sh GENERATOR RECORDER COMMITTED_DATA
set -euo pipefail
generator=$1 recorder=$2 committed=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/pictures" "$work/src/sounds"
printf 'colour . mask\ncolour a 10 20 30\npicture sprites/dot.bmp 2 1\na.\n' > "$work/src/pictures/dot.pic"
printf '[voice]\nwave = square\nfrequency = 440 Hz\nsustain = 0.1 s\n' > "$work/src/sounds/beep.sound"

failures=0
# Counts a failure unless the exit status and the output are as wanted; the
# checks add a line "unwanted: ..." to the output for what they saw go wrong.
expect() {
    local name=$1 status=$2 want_status=$3 output=$4 want_text=$5
    if [ "$status" -ne "$want_status" ] || [[ "$output" != *"$want_text"* ]] ||
        [[ "$output" == *"unwanted: "* ]]; then
        echo "FAIL: $name: exit $status (wanted $want_status), output:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
}

# name | generator options | load order, lines split by ";" | exit status | text the output must hold
cases=(
    "the order given, not the alphabet||sound/beep.wav;sprites/dot.bmp|0|1	sound/beep.wav	sound	"
    "comments and blank lines skipped||# a comment;;sprites/dot.bmp;sound/beep.wav|0|2	sound/beep.wav	sound	"
    "a file made but not loaded||sprites/dot.bmp|1|sound/beep.wav is made, but start-up does not load it"
    "a file loaded that nothing makes||sprites/dot.bmp;sound/beep.wav;sound/gone.wav|1|start-up loads sound/gone.wav, but no source makes it"
    "a file loaded twice||sprites/dot.bmp;sound/beep.wav;sprites/dot.bmp|1|start-up loads sprites/dot.bmp twice"
    "a new file listed last, when asked|--unloaded-last|sprites/dot.bmp|0|2	sound/beep.wav	sound	"
    "a file nothing makes, even so|--unloaded-last|sprites/dot.bmp;sound/gone.wav|1|start-up loads sound/gone.wav, but no source makes it"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name options order want_status want_text <<<"$entry"
    tr ';' '\n' <<<"$order" > "$work/order.txt"
    rm -rf "$work/out"
    status=0
    # shellcheck disable=SC2086 # the options are words
    output=$("$generator" --load-order "$work/order.txt" $options "$work/src" "$work/out" 2>&1) ||
        status=$?
    if [ -f "$work/out/manifest.tsv" ]; then
        output+=$'\n'$(cat "$work/out/manifest.tsv")
        [ "$want_status" -eq 0 ] || output+=$'\nunwanted: a manifest beside the error'
    fi
    expect "$name" "$status" "$want_status" "$output" "$want_text"
done

# The recorder: a start-up that fails is reported with the game's own message
# and no order is written; a later data folder fills in an earlier one, and
# the order is the committed manifest's.
missing=sound/levelend.wav
cp -r "$committed" "$work/data"
rm -f "$work/data/$missing" "$work/data/hi.dat"
mkdir -p "$work/fill/$(dirname "$missing")"
cp "$committed/$missing" "$work/fill/$missing"
rm -f "$work/recorded.txt"
status=0
output=$("$recorder" "$work/recorded.txt" "$work/data" 2>&1) || status=$?
[ ! -e "$work/recorded.txt" ] || output+=$'\nunwanted: an order beside the error'
expect "the recorder, a file missing" "$status" 1 "$output" "$missing"

status=0
output=$("$recorder" "$work/recorded.txt" "$work/data" "$work/fill" 2>&1) || status=$?
recorded=$(grep -v '^#' "$work/recorded.txt" 2>/dev/null || true)
listed=$(grep -v '^#' "$committed/manifest.tsv" | cut -f2)
[ "$recorded" = "$listed" ] || output+=$'\n'"unwanted: the order recorded:"$'\n'"$recorded"
expect "the recorder, a file filled in" "$status" 0 "$output" ""
exit $((failures > 0))
