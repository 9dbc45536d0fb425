#!/usr/bin/env bash
# The game started outside its data directory: start-up stops with exit code
# 1 and a message box naming the first file it looked for, the directory it
# looked in and what to do, and a "hi.dat" there is neither read nor written.
#   start_elsewhere.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

# An empty directory, and the data directory's parent, where the game's
# folders are one level down.
mkdir "$scratch/empty" "$scratch/games"
cp -R "$harness_data" "$scratch/games/quasarkin"
for dir in "$scratch/empty" "$scratch/games"; do
    plant_hi_dat "$dir"
    run_game "$dir" 5
    check_failed_start "started in $dir" "$dir" \
        "$(unloadable_message sprites/starship/starship1.bmp "$dir" missing)"
done

finish
