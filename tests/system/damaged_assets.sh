#!/usr/bin/env bash
# Every asset file the game loads, missing in turn and damaged in turn: start-up
# stops with the file's error message, which names it, the directory and what
# to do, and exit code 1, without a crash, and "hi.dat" is neither read nor written.
#   damaged_assets.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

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

# Damage done to one file: kind FILE
damage() {
    local kind=$1 file=$2
    case $kind in
        missing) rm "$file" ;;
        empty) : >"$file" ;;
        cut) truncate -s $(($(stat -c %s "$file") / 2)) "$file" ;;
        garbage)
            # The same bytes every run: a counter through a small mixing step.
            LC_ALL=C awk -v n="$(stat -c %s "$file")" 'BEGIN {
                x = 12345
                for (i = 0; i < n; i++) { x = (x * 1103 + 4721) % 65521; printf "%c", x % 256 }
            }' >"$file.new"
            mv "$file.new" "$file"
            ;;
        wrong) # a sound where a picture belongs and a picture where a sound does
            case $file in
                *.wav) cp "$harness_data/font/font.bmp" "$file" ;;
                *) cp "$harness_data/sound/laser.wav" "$file" ;;
            esac
            ;;
    esac
}

# Files damaged, in load order: each file missing, each file damaged in one of
# the other ways (taken in turn, so that every way meets pictures and sounds
# alike; the unit tests try every pair), then a sample and a font sheet missing
# together. Start-up stops with the message naming the first of them, the
# sample, loaded before the sheet.
damages=(empty cut garbage wrong)
cases=()
for i in "${!assets[@]}"; do
    asset=${assets[$i]}
    cases+=("missing:$asset" "${damages[$((i % ${#damages[@]}))]}:$asset")
done
cases+=("missing:sound/levelend.wav missing:font/font.bmp")

for i in "${!cases[@]}"; do
    damaged=${cases[$i]}
    dir=$(make_workdir "run-$i")
    for entry in $damaged; do
        damage "${entry%%:*}" "$dir/${entry#*:}"
    done
    first=${damaged%% *}
    problem=damaged
    [ "${first%%:*}" = missing ] && problem=missing
    message=$(unloadable_message "${first#*:}" "$dir" "$problem")
    plant_hi_dat "$dir"
    run_game "$dir" 5
    if ((game_status > 128 && game_status != 124)); then
        fail "with $damaged: the game died of signal $((game_status - 128))"
    fi
    check_failed_start "with $damaged" "$dir" "$message"
done

finish
