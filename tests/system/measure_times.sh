#!/usr/bin/env bash
# Measures the game's start-up and shutdown times on a private X server (a
# measurement, not a test; ctest does not run it).
#   measure_times.sh GAME_BINARY DATA_DIR [RUNS]
# Per run, in milliseconds from the process start: the window titled
# Quasarkin exists (the library is up), and the screen first differs from the
# empty root (the first frame is shown; each look at the screen costs 40 ms or
# more, so this is that coarse). Then Q is pressed with xdotool and held: the
# time to the process gone, counted from before xdotool starts and from after it
# returns, which brackets the moment the key reached the game. Last, with no
# screen polling at all, the whole life of a run whose last asset file is
# missing: start-up up to its final load, then the error path.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$1" "$2"
runs=${3:-10}
start_xvfb

printf '%4s %7s %7s %15s %12s\n' run window frame 'Q to exit' 'last missing'
for ((run = 1; run <= runs; run++)); do
    dir=$(make_workdir "run-$run")
    started=$(now_ms)
    start_game "$dir"
    wait_for_window 10 || { echo "run $run: no window" >&2; exit 1; }
    window=$(($(now_ms) - started))
    wait_for_first_frame 10 || { echo "run $run: no frame" >&2; exit 1; }
    frame=$(($(now_ms) - started))
    sleep 0.5
    before_key=$(now_ms)
    xdotool keydown q
    after_key=$(now_ms)
    wait_for_game_exit
    gone=$(now_ms)
    xdotool keyup q
    [ "$game_status" = 0 ] || { echo "run $run: exit code $game_status" >&2; exit 1; }

    rm "$dir/$(asset_path fontoth font)"
    started=$(now_ms)
    run_game "$dir"
    failed=$(($(now_ms) - started))
    [ "$game_status" = 1 ] || { echo "run $run: exit code $game_status" >&2; exit 1; }
    printf '%4d %7d %7d %7d..%-7d %12d\n' "$run" "$window" "$frame" \
        $((gone - after_key)) $((gone - before_key)) "$failed"
done
