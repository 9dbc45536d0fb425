#!/usr/bin/env bash
# How loud the real game plays: the integrated loudness (ITU-R BS.1770) and the
# sample peak of SECONDS of ordinary play, and the peak when every effect starts
# at once over the background loop.
#
#   tools/measure/loudness.sh [--record] [SECONDS [GAME_OPTION...]]
#
# SECONDS of play (default 60), the game started with GAME_OPTIONs (for example
# --volume 50). The game runs under Xvfb with the sound observer
# (tools/measure/sound-observer/) preloaded: it paces ALSA's null device as a
# real one (at most its 47.9 ms buffer ahead of the clock) and writes every
# block the game plays to a file. Ordinary play is the scripted player of
# tools/measure/sound-latency.sh: games started with Enter, steering left and
# right, a fire tap every 0.35 s. For the worst case the observer starts every
# other sample the game loaded in the moment the game first starts its loop.
# Needs build/quasarkin and build/quasarkin-sound-observer.so (cmake --build
# build --target quasarkin quasarkin-sound-observer); BUILD_DIR names another
# build. Exits 1 when ordinary play is outside -20 +- 2 LUFS or a peak reaches
# -1 dBFS.
set -euo pipefail
if [ "${1:-}" = --record ]; then shift; exec "$(dirname "$0")/record.py" "$0" "$@"; fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-60}
shift || true
loudness=$root/tools/measure/loudness.py
# shellcheck source=sound-observer/observed-game.sh
source "$root/tools/measure/sound-observer/observed-game.sh"
printf 'pcm.!default { type null }\n' >"$scratch/alsa.conf"

# Runs the game with the observer, writing what it plays to NAME.raw and its
# log to NAME.log, while COMMAND... drives it; then ends the game.
observe() {
    local name=$1 burst=$2
    shift 2
    (cd "$scratch/data" && ALSA_CONFIG_PATH="$scratch/alsa.conf" QUASARKIN_SOUND_LOG="$scratch/$name.log" \
        QUASARKIN_SOUND_RECORD="$scratch/$name.raw" QUASARKIN_SOUND_BURST=$burst \
        LD_PRELOAD="$observer" exec "$game" "${game_options[@]}" >"$scratch/$name.out" 2>&1) &
    local pid=$!
    own_pids+=("$pid")
    "$@"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# The burst: Enter starts a game, whose first play frame starts the loop; the
# longest effect lasts about 2 s.
start_and_listen() {
    /usr/bin/python3 "$session" drive 0.5 "$scratch/burst.keys" "$scratch/burst.log"
    local waited=0
    until grep -q '^burst ' "$scratch/burst.log"; do
        sleep 0.1
        waited=$((waited + 1))
        ((waited < 300)) || { echo "the game never started its loop" >&2; exit 1; }
    done
    sleep 3
}

game_options=("$@")
observe play 0 /usr/bin/python3 "$session" drive "$seconds" "$scratch/play.keys" "$scratch/play.log"
observe burst 1 start_and_listen

play_figures=$(/usr/bin/python3 "$loudness" "$scratch/play.raw")
burst_figures=$(/usr/bin/python3 "$loudness" "$scratch/burst.raw")
echo "game options: ${game_options[*]:-none}; load average $(cut -d' ' -f1 /proc/loadavg)"
echo "ordinary play: $play_figures (goal -20 +- 2 LUFS, peak under -1 dBFS)"
echo "every effect at once over the loop: ${burst_figures#*LUFS, } (goal under -1 dBFS)"
/usr/bin/python3 - "$play_figures" "$burst_figures" "${#game_options[@]}" <<'EOF'
import re, sys
play = [float(v) for v in re.findall(r"(-?[\d.]+|-inf) (?:LUFS|dBFS)", sys.argv[1])]
burst = float(re.findall(r"(-?[\d.]+|-inf) dBFS", sys.argv[2])[0])
loud_ok = abs(play[0] + 20) <= 2 or int(sys.argv[3]) > 0  # the goal is for full volume
sys.exit(0 if loud_ok and play[1] < -1 and burst < -1 else 1)
EOF
