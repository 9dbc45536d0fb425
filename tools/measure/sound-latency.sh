#!/usr/bin/env bash
# Plays the real game under Xvfb with the sound observer loaded and reports the
# sound device's buffer, any underrun, the largest gap between blocks and the
# time from a fire key press to the laser leaving the buffer.
#
#   tools/measure/sound-latency.sh [SECONDS [HOGS]]
#   SERVER=pipewire|pulse tools/measure/sound-latency.sh [SECONDS]
#
# With SERVER, the game plays through a desktop's sound server started by hand
# with a null sink instead, and the laser is heard at the sink
# (tools/measure/sound_at_sink.py); SERVER=alsa, or none, is the plain ALSA
# device paced by the observer. Each server's --record has its own section, so
# the three run side by side.
# SECONDS of play (default 600); HOGS extra processes that keep a core busy
# each (default 0). Needs build/quasarkin and build/quasarkin-sound-observer.so
# (cmake --build build --target quasarkin quasarkin-sound-observer); BUILD_DIR
# names another build, GAME another game binary. The logs are kept in
# BUILD_DIR/sound-latency/.
# RECORD=FILE.wav also records what the game plays, through ALSA's file plugin.
# Beside the game, a watcher on each processor notes when it was held up, by
# other processes or, on a virtual machine, by the host taking the processor
# away for tens of milliseconds; each underrun is reported with the hold-ups
# that overlap it.
# Exits 1 when the device ran dry.
set -euo pipefail
# --record: the report also goes into docs/measurements.md, dated.
server=${SERVER:-alsa}
if [ "${1:-}" = --record ]; then
    shift
    [ "$server" = alsa ] && exec "$(dirname "$0")/record.py" "$0" "$@"
    exec "$(dirname "$0")/record.py" --env "SERVER=$server" "$0" "$@"
fi
case $server in
    alsa) ;;
    pipewire | pulse) exec /usr/bin/python3 "$(dirname "$0")/sound_at_sink.py" "$server" "${1:-600}" ;;
    *) echo "sound-latency.sh: SERVER is alsa, pipewire or pulse, not $server" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-600}
hogs=${2:-0}
# shellcheck source=sound-observer/observed-game.sh
source "$root/tools/measure/sound-observer/observed-game.sh"

if [ -n "${RECORD:-}" ]; then
    printf 'pcm.!default { type file; slave.pcm "nul"; file "%s"; format "raw" }\npcm.nul { type null }\n' \
        "$scratch/played.raw" >"$scratch/alsa.conf"
else
    printf 'pcm.!default { type null }\n' >"$scratch/alsa.conf"
fi

for _ in $(seq "$hogs"); do
    yes >/dev/null &
    own_pids+=($!)
done

log=$scratch/observer.log
(cd "$scratch/data" && ALSA_CONFIG_PATH="$scratch/alsa.conf" QUASARKIN_SOUND_LOG="$log" \
    LD_PRELOAD="$observer" exec "$game" >"$scratch/game.out" 2>&1) &
game_pid=$!
own_pids+=("$game_pid")

stall_logs=()
for cpu in $(seq 0 $(($(nproc) - 1))); do
    stall_logs+=("$scratch/stalls-$cpu.log")
    /usr/bin/python3 "$session" watch "$cpu" $((seconds + 90)) "$scratch/stalls-$cpu.log" &
    own_pids+=($!)
done
/usr/bin/python3 "$session" drive "$seconds" "$scratch/keys.log" "$log"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true

if [ -n "${RECORD:-}" ]; then
    # The device plays signed 16-bit stereo at 48000 Hz.
    sox -t raw -r 48000 -e signed-integer -b 16 -c 2 "$scratch/played.raw" "$RECORD"
fi
mkdir -p "$build/sound-latency"
cp "$log" "$scratch/keys.log" "${stall_logs[@]}" "$build/sound-latency/"
laser_frames=$(/usr/bin/python3 -c 'import sys, wave; print(wave.open(sys.argv[1]).getnframes())' \
    "$root/data/$("$root/tools/measure/asset-path.sh" laser sound)")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), extra busy processes: $hogs"
/usr/bin/python3 "$session" analyse "$scratch/keys.log" "$log" "$laser_frames" "${stall_logs[@]}"
