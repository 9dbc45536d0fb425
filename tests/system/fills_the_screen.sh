#!/usr/bin/env bash
# On a desktop bigger than 640 x 480 the game fills the screen without a change
# of mode: the picture enlarged by the largest whole number that fits, each
# game pixel a solid square, centred in black. A capture of the title page must
# match, pixel for pixel, the replay tool's picture of the same page enlarged
# and centred the same way.
#   fills_the_screen.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
replay=$(dirname "$harness_game")/quasarkin-replay

# The title page holds still from frame 400 to 699 of every attract pass.
title_frame=500
dir=$(make_workdir replay)
(cd "$dir" && "$replay" --frames $((title_frame + 1)) --snap "$title_frame" --snap-dir "$scratch") \
    >/dev/null 2>&1 || fail "the replay tool could not draw the title page"
title="$scratch/$title_frame.bmp"

rgb_hash() { convert "$1" -depth 8 rgb:- | md5sum; }
# The screen dump FILE as ImageMagick reads it.
screen_rgb_hash() { convert "xwd:$1" -depth 8 rgb:- | md5sum; }

# desktop, scale
cases=(
    "1920x1080x24 2"
    "2560x1440x24 3"
    "1366x768x16 1"
)

for entry in "${cases[@]}"; do
    read -r desktop scale <<<"$entry"
    size=${desktop%x*}
    expected="$scratch/expected-$desktop.png"
    convert "$title" -sample "$((scale * 100))%" -background black -gravity center \
        -extent "$size" "$expected"
    want=$(rgb_hash "$expected")

    start_xvfb "$desktop"
    dir=$(make_workdir "run-$desktop")
    start_game "$dir" 90
    if ! wait_for_window 10 || ! wait_for_first_frame 10; then
        fail "$desktop: no frame shown"
        stop_xvfb
        continue
    fi
    # The first pass of the title page comes some 7 s after start-up; two whole
    # passes of the attract sequence are given to it.
    matched=false
    before=""
    deadline=$(($(now_ms) + 40000))
    while game_alive && (($(now_ms) < deadline)); do
        xwd -root -silent >"$scratch/screen.xwd"
        # Only a screen that held still since the last look is compared.
        now=$(md5sum <"$scratch/screen.xwd")
        if [ "$now" = "$before" ] && [ "$(screen_rgb_hash "$scratch/screen.xwd")" = "$want" ]; then
            matched=true
            break
        fi
        before=$now
        # The page holds still for 5 s: a look every half second finds it
        # still, and leaves the processor to the game.
        sleep 0.5
    done
    if ! $matched; then
        capture "$scratch/last-$desktop.ppm"
        differing=$(compare -metric AE "$expected" "$scratch/last-$desktop.ppm" null: 2>&1 || true)
        fail "$desktop: no capture matched the title page enlarged ${scale}x (the last differs in $differing pixels)"
    fi
    hold_until_exit q 60
    if [ "$game_status" != 0 ]; then
        fail "$desktop: exit code $game_status after Q, expected 0"
    fi
    stop_xvfb
done

finish
