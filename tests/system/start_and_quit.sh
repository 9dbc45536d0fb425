#!/usr/bin/env bash
# The game starts into its attract screen, full screen, and Q or X ends it with
# exit code 0 and the best score written to "hi.dat".
#   start_and_quit.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

# key, "hi.dat" before (- for none), "hi.dat" after
cases=(
    "q - 10000"
    "q 250\n 250"
    "x - 10000"
)

for i in "${!cases[@]}"; do
    read -r key before after <<<"${cases[$i]}"
    what="quit with $key, hi.dat ${before/-/missing}"
    dir=$(make_workdir "run-$i")
    if [ "$before" != - ]; then
        printf '%b' "$before" >"$dir/hi.dat"
    fi

    start_game "$dir"
    if ! wait_for_window 60; then
        fail "$what: no window titled Quasarkin"
        wait_for_game_exit
        continue
    fi
    if ! wait_for_first_frame 60; then
        fail "$what: no frame shown"
    fi
    capture "$dir.ppm"
    # The attract screen is mostly black, the empty root white: a dark capture
    # shows the game's frame covering the screen.
    read -r size brightness < <(identify -format '%wx%h %[fx:mean]\n' "$dir.ppm") || true
    if [ "$size" != 640x480 ] || ! awk -v b="$brightness" 'BEGIN { exit !(b != "" && b < 0.5) }'; then
        fail "$what: capture is $size of mean brightness $brightness, expected 640x480 and dark"
    fi

    if ! game_alive; then
        fail "$what: the game ended before the key was pressed"
    fi
    hold_until_exit "$key" 60
    if [ "$game_status" != 0 ]; then
        fail "$what: exit code $game_status, expected 0"
    fi
    if ! printf '%s' "$after" | cmp -s - "$dir/hi.dat"; then
        fail "$what: hi.dat holds '$(cat "$dir/hi.dat" 2>/dev/null)', expected '$after' without a line end"
    fi
done

finish
