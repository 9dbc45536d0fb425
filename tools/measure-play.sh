#!/usr/bin/env bash
# Measures the real game under private X servers as a player would run it,
# with the operating system's own accounting (/proc), all in one run so that
# the ratios hold on a busy machine:
#  - start-up to the first frame on the screen, over STARTS start-ups;
#  - a bare program that blits a 640 x 480 frame the library's way 60 times a
#    second and sleeps between ticks (tools/measure/bare_frames.c), for SECONDS;
#  - SECONDS of play (steering and firing) on a 640 x 480 x 16 desktop, a
#    1920 x 1080 x 24 one and a 2560 x 1440 x 24 one: the share of one core
#    (all threads), resident memory, and voluntary context switches a second
#    over all threads;
#  - each figure against its goal, and the machine's load average meanwhile.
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
# shellcheck disable=SC2046
cc -O2 -o "$work/bare_frames" tools/measure/bare_frames.c $(pkg-config --cflags --libs allegro)
cp -r data "$work/data"
printf 'pcm.!default { type null }\n' >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"

start_xvfb() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n 1 "$work/display")"
}
stop_xvfb() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
}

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

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kb() { awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status"; }
switches() { cat /proc/"$1"/task/*/status | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n }'; }

# Over the span from `begin_sample` to `end_sample NAME`: processor share,
# voluntary context switches a second and resident memory of process $game,
# written to $work/NAME.
begin_sample() {
    start_ticks=$(cpu_ticks "$game")
    start_switches=$(switches "$game")
    start_time=$(date +%s%N)
}
end_sample() {
    local used=$(($(cpu_ticks "$game") - start_ticks))
    local switched=$(($(switches "$game") - start_switches))
    local elapsed_ns=$(($(date +%s%N) - start_time))
    awk -v used="$used" -v hz="$ticks" -v ns="$elapsed_ns" -v switched="$switched" \
        -v rss="$(status_kb "$game" VmRSS)" -v hwm="$(status_kb "$game" VmHWM)" 'BEGIN {
        s = ns / 1e9
        printf "%.3f %.0f %.2f %.2f %.0f\n", 100 * used / hz / s, switched / s, rss / 1024, hwm / 1024, s
    }' >"$work/$1"
}

# Start-up to the first frame: the preloaded measure notes the first frame's push.
start_xvfb 640x480x16
: >"$work/first-frames"
for _ in $(seq "$starts"); do
    rm -f "$work/first-frame"
    start_game env QUASARKIN_MEASURE_T0="$(date +%s%N)" QUASARKIN_MEASURE_OUT="$work/first-frame" \
        LD_PRELOAD="$work/first_frame.so"
    for _ in $(seq 200); do [ -s "$work/first-frame" ] && break; sleep 0.05; done
    cat "$work/first-frame" >>"$work/first-frames"
    sleep 0.3
    quit_game
done

# The bare program, on the same kind of desktop: as the library comes, and
# with the timer slack the game gives the library's background thread.
for variant in bare:"" bare-slack:10000000; do
    (exec "$work/bare_frames" ${variant#*:}) >/dev/null 2>&1 &
    game=$!
    sleep 2
    begin_sample
    sleep "$seconds"
    end_sample "${variant%%:*}"
    kill "$game"
    wait "$game" 2>/dev/null || true
    game=""
done
stop_xvfb

load_before=$(cut -d' ' -f1 /proc/loadavg)
for desktop in 640x480x16 1920x1080x24 2560x1440x24; do
    start_xvfb "$desktop"
    start_game env
    sleep 1
    key Return 0.2
    sleep 2.5  # "READY!"
    begin_sample
    end=$(($(date +%s) + seconds))
    while [ "$(date +%s)" -lt "$end" ]; do
        key Left 0.4
        key Control_L 0.1
        key Right 0.4
        key Control_L 0.1
    done
    end_sample "$desktop"
    status=0
    quit_game || status=$?
    echo "$status" >"$work/$desktop.status"
    stop_xvfb
done
load_after=$(cut -d' ' -f1 /proc/loadavg)

sort -n "$work/first-frames" | awk -v runs="$starts" '
    { ms[NR] = $1 }
    END { printf "| start-up to the first frame on the screen, median of %d (least, most) | %.0f ms (%.0f, %.0f) |\n", runs, ms[int((NR + 1) / 2)], ms[1], ms[NR] }'
read -r bare_cpu bare_switches _ _ bare_s <"$work/bare"
read -r slack_cpu slack_switches _ _ slack_s <"$work/bare-slack"
read -r base_cpu base_switches base_rss base_hwm base_s <"$work/640x480x16"
printf '| the bare program at 640 x 480 x 16, over %.0f s: processor, voluntary switches | %.2f %% of one core, %d a second |\n' \
    "$bare_s" "$bare_cpu" "$bare_switches"
printf '| the bare program with the game'"'"'s background slack, over %.0f s | %.2f %% of one core, %d a second |\n' \
    "$slack_s" "$slack_cpu" "$slack_switches"
printf '| play at 640 x 480 x 16, over %.0f s: processor, against the bare program, as it comes / with the slack (goal 1.2) | %.2f %% of one core, %.2f / %.2f times |\n' \
    "$base_s" "$base_cpu" "$(awk -v a="$base_cpu" -v b="$bare_cpu" 'BEGIN { print a / b }')" \
    "$(awk -v a="$base_cpu" -v b="$slack_cpu" 'BEGIN { print a / b }')"
printf '| play at 640 x 480 x 16: voluntary switches over all threads (goal 400) | %d a second |\n' "$base_switches"
printf '| play at 640 x 480 x 16: resident memory at the end / at its peak | %.2f / %.2f MB |\n' "$base_rss" "$base_hwm"
for entry in 1920x1080x24:2:16 2560x1440x24:3:24; do
    IFS=: read -r desktop cost_goal memory_goal <<<"$entry"
    read -r cpu switched rss hwm s <"$work/$desktop"
    printf '| play at %s, over %.0f s: processor, against 640 x 480 x 16 (goal %s) | %.2f %% of one core, %.2f times |\n' \
        "${desktop//x/ x }" "$s" "$cost_goal" "$cpu" "$(awk -v a="$cpu" -v b="$base_cpu" 'BEGIN { print a / b }')"
    printf '| play at %s: resident memory at the end / at its peak (goal %s MB); voluntary switches | %.2f / %.2f MB; %d a second |\n' \
        "${desktop//x/ x }" "$memory_goal" "$rss" "$hwm" "$switched"
done
for desktop in 640x480x16 1920x1080x24 2560x1440x24; do
    printf '| exit code after Q at %s | %s |\n' "${desktop//x/ x }" "$(cat "$work/$desktop.status")"
done
printf '| load average, one minute, before and after the play | %s, %s |\n' "$load_before" "$load_after"
