#!/usr/bin/env bash
# Every sample present but no sound device to play them on: start-up stops
# with the sound message, which says no device could be opened and why, and
# exit code 1, and "hi.dat" is neither read nor written.
#   no_sound_device.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

# A default device on a card that is not there: install_sound fails here as it
# does on a machine without a sound card, even where this one has one.
printf 'pcm.!default { type hw card 99 }\n' >"$scratch/alsa-none.conf"
export ALSA_CONFIG_PATH="$scratch/alsa-none.conf"

dir=$(make_workdir run)
plant_hi_dat "$dir"
run_game "$dir" 60
# The reason is the library's own text, whatever its wording.
check_failed_start "without a sound device" "$dir" "Error 15: Missing sound sample(s).
No sound device could be opened: ?*. The game needs one to start: check that a sound device \
is connected and that no other program holds it." pattern

finish
