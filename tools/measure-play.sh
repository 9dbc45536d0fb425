#!/usr/bin/env bash
# Measures the real game under a private X server as a player would run it:
# start-up to the first frame, then a minute of play (steering and firing),
# its share of one processor and its resident memory, then the quit.
#   tools/measure-play.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/install-deps.sh test
cmake -S . -B build-lead >/dev/null
cmake --build build-lead -j"$(nproc)" --target quasarkin >/dev/null

work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -shared -fPIC -o "$work/first_frame.so" tools/measure/first_frame.c -ldl
cp -r data "$work/data"
rm -f "$work/data/hi.dat"
printf 'pcm.!default { type null }\n' >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"

Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

binary=$PWD/build-lead/quasarkin
(
    cd "$work/data"
    QUASARKIN_MEASURE_T0=$(date +%s%N) QUASARKIN_MEASURE_OUT="$work/first-frame" \
        LD_PRELOAD="$work/first_frame.so" exec "$binary"
) >"$work/game.log" 2>&1 &
game=$!
for _ in $(seq 200); do [ -s "$work/first-frame" ] && break; sleep 0.05; done

key() { xdotool keydown "$1"; sleep "${2:-0.1}"; xdotool keyup "$1"; }
key Return 0.2
sleep 2.5  # "READY!"
start_ticks=$(cpu_ticks "$game")
start_time=$(date +%s%N)
end=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$end" ]; do
    key Left 0.4
    key Control_L 0.1
    key Right 0.4
    key Control_L 0.1
done
used_ticks=$(($(cpu_ticks "$game") - start_ticks))
elapsed_ns=$(($(date +%s%N) - start_time))
rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$game/status")
hwm_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$game/status")
anon_kb=$(awk '/^RssAnon/ { print $2 }' "/proc/$game/status")
quit_start=$(date +%s%N)
xdotool keydown q
status=0
wait "$game" || status=$?
quit_ns=$(($(date +%s%N) - quit_start))
xdotool keyup q
game=""

awk -v used="$used_ticks" -v hz="$ticks" -v ns="$elapsed_ns" -v rss="$rss_kb" \
    -v hwm="$hwm_kb" -v anon="$anon_kb" -v first="$(cat "$work/first-frame")" \
    -v quit="$quit_ns" -v status="$status" 'BEGIN {
    printf "| start-up to the first frame | %.0f ms |\n", first
    printf "| processor, over %.0f s of play | %.2f %% of one core |\n", ns / 1e9, 100 * used / hz / (ns / 1e9)
    printf "| resident memory (now / peak / of it private) | %.1f / %.1f / %.1f MB |\n", rss / 1024, hwm / 1024, anon / 1024
    printf "| Q pressed to the process gone | %.0f ms (exit code %d) |\n", quit / 1e6, status
}'
