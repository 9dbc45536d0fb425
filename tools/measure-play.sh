#!/usr/bin/env bash
# Measures the real game under a private X server as a player would run it,
# with the operating system's own accounting (/proc):
#  - start-up to the first frame on the screen, over STARTS start-ups;
#  - then, in a run of its own with nothing loaded into the game, a minute of
#    play (steering and firing): its share of one processor, all its threads
#    together, and its resident memory, now and at its peak.
#   tools/measure-play.sh [SECONDS [STARTS]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
starts=${2:-5}
tools/install-deps.sh test
cmake -S . -B build-measure -DQUASARKIN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-measure -j2 --target quasarkin >/dev/null
binary=$PWD/build-measure/quasarkin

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
printf 'pcm.!default { type null }\n' >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"

Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

key() { xdotool keydown "$1"; sleep "${2:-0.1}"; xdotool keyup "$1"; }
# Holds Q until the game has ended (between lives it is not looked at).
quit_game() {
    local status=0
    xdotool keydown q
    wait "$game" || status=$?
    xdotool keyup q
    game=""
    return "$status"
}

start_game() {
    rm -f "$work/data/hi.dat"
    (cd "$work/data" && exec "$@" "$binary") >"$work/game.log" 2>&1 &
    game=$!
}

# Start-up to the first frame: the preloaded measure notes the end of the first
# blit to the screen.
: >"$work/first-frames"
for run in $(seq "$starts"); do
    rm -f "$work/first-frame"
    start_game env QUASARKIN_MEASURE_T0="$(date +%s%N)" QUASARKIN_MEASURE_OUT="$work/first-frame" \
        LD_PRELOAD="$work/first_frame.so"
    for _ in $(seq 200); do [ -s "$work/first-frame" ] && break; sleep 0.05; done
    cat "$work/first-frame" >>"$work/first-frames"
    sleep 0.3
    quit_game
done

# A minute of play.
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kb() { awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status"; }
start_game env
sleep 1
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
rss_kb=$(status_kb "$game" VmRSS)
hwm_kb=$(status_kb "$game" VmHWM)
anon_kb=$(status_kb "$game" RssAnon)
file_kb=$(status_kb "$game" RssFile)
shmem_kb=$(status_kb "$game" RssShmem)
pss_kb=$(awk '$1 == "Pss:" { print $2 }' "/proc/$game/smaps_rollup")
status=0
quit_game || status=$?

sort -n "$work/first-frames" | awk -v runs="$starts" '
    { ms[NR] = $1 }
    END { printf "| start-up to the first frame on the screen, median of %d (least, most) | %.0f ms (%.0f, %.0f) |\n", runs, ms[int((NR + 1) / 2)], ms[1], ms[NR] }'
awk -v used="$used_ticks" -v hz="$ticks" -v ns="$elapsed_ns" -v rss="$rss_kb" -v hwm="$hwm_kb" \
    -v anon="$anon_kb" -v file="$file_kb" -v shmem="$shmem_kb" -v pss="$pss_kb" \
    -v status="$status" 'BEGIN {
    printf "| processor, all threads, over %.0f s of play | %.2f %% of one core |\n", ns / 1e9, 100 * used / hz / (ns / 1e9)
    printf "| resident memory, at the end / at its peak | %.2f / %.2f MB |\n", rss / 1024, hwm / 1024
    printf "| of it: private / files mapped / shared with X | %.2f / %.2f / %.2f MB |\n", anon / 1024, file / 1024, shmem / 1024
    printf "| proportional share (PSS) | %.2f MB |\n", pss / 1024
    printf "| exit code after Q | %d |\n", status
}'
