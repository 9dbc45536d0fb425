#!/usr/bin/env bash
# A few asset files of the real binary missing or damaged: start-up stops with
# the file's error message, which names it, the directory and what to do, and
# exit code 1, without a crash, and "hi.dat" is neither read nor written. One
# case of each kind of file proves the real binary's message path; the unit
# tests damage every file in every way.
#   damaged_assets.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

# The files start-up loads, in its order, and their kinds: data/manifest.tsv.
manifest="$harness_data/manifest.tsv"
declare -A kind_of=()
assets=()
while IFS=$'\t' read -r _ path kind _; do
    assets+=("$path")
    kind_of[$path]=$kind
done < <(grep -v '^#' "$manifest")
if ((${#assets[@]} == 0)); then
    fail "$manifest names no asset file"
fi
for asset in "${assets[@]}"; do
    if [ ! -f "$harness_data/$asset" ]; then
        fail "$asset is in $manifest but not in $harness_data"
    fi
done
if ((failures > 0)); then
    finish
fi

# The first and the last file of KIND in loading order.
first_of() {
    local asset
    for asset in "${assets[@]}"; do
        if [ "${kind_of[$asset]}" = "$1" ]; then
            echo "$asset"
            return
        fi
    done
}
last_of() {
    local asset found=""
    for asset in "${assets[@]}"; do
        if [ "${kind_of[$asset]}" = "$1" ]; then
            found=$asset
        fi
    done
    echo "$found"
}

# Damage done to one file: kind FILE
damage() {
    local kind=$1 file=$2
    case $kind in
        missing) rm "$file" ;;
        cut) truncate -s $(($(stat -c %s "$file") / 2)) "$file" ;;
        garbage)
            # The same bytes every run: a counter through a small mixing step.
            LC_ALL=C awk -v n="$(stat -c %s "$file")" 'BEGIN {
                x = 12345
                for (i = 0; i < n; i++) { x = (x * 1103 + 4721) % 65521; printf "%c", x % 256 }
            }' >"$file.new"
            mv "$file.new" "$file"
            ;;
    esac
}

# Files damaged; start-up must stop with the message that names the first: a
# picture missing, a sound of garbage, the last font sheet cut short, and then
# the last sample and the first font sheet missing together, where the sample,
# loaded first, wins.
cases=(
    "missing:$(first_of picture)"
    "garbage:$(first_of sound)"
    "cut:$(last_of font)"
    "missing:$(last_of sound) missing:$(first_of font)"
)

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
    run_game "$dir" 60
    if ((game_status > 128 && game_status != 124)); then
        fail "with $damaged: the game died of signal $((game_status - 128))"
    fi
    check_failed_start "with $damaged" "$dir" "$message"
done

finish
