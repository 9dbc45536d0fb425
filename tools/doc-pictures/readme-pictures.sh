#!/usr/bin/env bash
# Makes the README's pictures of the title page and of play with the replay
# tool: a scripted player starts a game, sweeps left and right and fires. The
# game runs in a scratch copy of data/ with a fixed "hi.dat", so that the
# pictures show the same hi-score on every machine, never the developer's own.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/install-deps.sh test
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target quasarkin-replay >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    echo "600 ENTER"
    echo "601"
    steer=(LEFT "" RIGHT "")
    for ((f = 760; f < 1400; f += 4)); do
        way=${steer[(f / 90) % 4]}
        echo "$f LCTRL $way"
        echo "$((f + 2)) $way"
    done
} >"$work/input"
cp -R data "$work/data"
printf '10000' >"$work/data/hi.dat"
replay=$(realpath build/quasarkin-replay)
(cd "$work/data" && "$replay" --frames 1325 --input "$work/input" \
    --snap 450,1324 --snap-dir "$work")
convert -strip "$work/450.bmp" docs/title-page.png
convert -strip "$work/1324.bmp" docs/play.png
