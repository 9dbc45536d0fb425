#!/usr/bin/env bash
# Every asset file the game loads, missing in turn: start-up stops with the
# file's error message and exit code 1, and "hi.dat" is neither read nor written.
#   missing_assets.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

graphic_missing="Error 40: Graphic missing from library."
sound_missing="Error 15: Missing sound sample(s)."

# In the order start-up loads them.
assets=(
    sprites/starship/starship1.bmp
    sprites/starship/starship2.bmp
    sprites/starship/starshipexplosion1.bmp
    sprites/starship/starshipexplosion2.bmp
    sprites/starship/starshipexplosion3.bmp
    sprites/starship/starshipexplosion4.bmp
    sprites/starship/littlestarship.bmp
    sprites/logo/quasarkinlogo.bmp
    sprites/ufo/ufo1.bmp
    sprites/ufo/ufo2.bmp
    sprites/ufo/ufo3.bmp
    sprites/ufo/ufoexplosion1.bmp
    sprites/ufo/ufoexplosion2.bmp
    sprites/ufo/ufoexplosion3.bmp
    sprites/ufo/ufoexplosion4.bmp
    sprites/ufo/ufobullet.bmp
    sprites/claw/claw.bmp
    sound/laser.wav
    sound/bgsound.wav
    sound/ufobullet.wav
    sound/playerexplosion.wav
    sound/enemyexplosion.wav
    sound/claw.wav
    sound/gamestart.wav
    sound/levelend.wav
    font/font.bmp
    font/fontred.bmp
    font/fontblue.bmp
    font/fontgrn.bmp
    font/fontyel.bmp
    font/fontoth.bmp
)

for asset in "${assets[@]}"; do
    if [ ! -f "$harness_data/$asset" ]; then
        fail "$asset is not in $harness_data: the test needs every asset there"
    fi
done
if ((failures > 0)); then
    finish
fi

# Files taken away, and the message start-up must stop with: each file alone,
# then a sample and a font sheet together, where the sample, loaded first, wins.
cases=()
for asset in "${assets[@]}"; do
    case $asset in
        *.wav) cases+=("$asset|$sound_missing") ;;
        *) cases+=("$asset|$graphic_missing") ;;
    esac
done
cases+=("sound/levelend.wav font/font.bmp|$sound_missing")

for i in "${!cases[@]}"; do
    IFS='|' read -r missing message <<<"${cases[$i]}"
    dir=$(make_workdir "run-$i")
    for file in $missing; do
        rm "$dir/$file"
    done
    plant_hi_dat "$dir"
    run_game "$dir" 5
    check_failed_start "without $missing" "$dir" "$message"
done

finish
