#!/usr/bin/env bash
# Measures the real game under private X servers as a player would run it,
# with the operating system's own accounting (/proc):
#  - start-up to the first frame on the screen, over STARTS start-ups;
#  - then SECONDS of play (steering and firing) on a 640 x 480 x 16 desktop, a
#    1920 x 1080 x 24 one and a 2560 x 1440 x 24 one, beside a bare program that
#    blits a 640 x 480 frame the library's way 60 times a second and sleeps
#    between ticks (tools/measure/bare_frames.c), as the library comes and
#    with the game's timer slack: the share of one core (all threads), the
#    memory the game owns (private) and its proportional share of what it
#    shares (PSS, /proc/PID/smaps_rollup), and voluntary context switches a
#    second over all threads;
#  - and the same play at 640 x 480 x 16 with --nosound, against with sound.
# The six run at the same time, each on an X server of its own, so that a
# busy machine weighs on all of them alike and their ratios hold.
#   tools/measure/play.sh [SECONDS [STARTS]]
# GAME names another game binary than the one this builds.
set -euo pipefail
# --record: the report also goes into docs/measurements.md, dated.
if [ "${1:-}" = --record ]; then shift; exec "$(dirname "$0")/record.py" "$0" "$@"; fi
cd "$(dirname "$0")/../.."
seconds=${1:-60}
starts=${2:-5}
tools/install-deps.sh test
cmake -S . -B build-measure -DQUASARKIN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-measure -j2 --target quasarkin >/dev/null
binary=${GAME:-$PWD/build-measure/quasarkin}

work=$(mktemp -d)
declare -A xvfb=() pid=() display=()
# The games end before their X servers, which they would wait for forever.
cleanup() {
    for name in "${!pid[@]}"; do kill "${pid[$name]}" 2>/dev/null || true; done
    sleep 0.5
    for name in "${!pid[@]}"; do kill -KILL "${pid[$name]}" 2>/dev/null || true; done
    for name in "${!xvfb[@]}"; do kill "${xvfb[$name]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -shared -fPIC -o "$work/first_frame.so" tools/measure/first_frame.c -ldl
# shellcheck disable=SC2046
cc -O2 -o "$work/bare_frames" tools/measure/bare_frames.c $(pkg-config --cflags --libs allegro)
printf 'pcm.!default { type null }\n' >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"

# start_xvfb NAME WIDTHxHEIGHTxDEPTH: an X server as the system tests start theirs.
start_xvfb() {
    local started
    started=$(/usr/bin/python3 tests/system/xservers.py start "$2")
    display[$1]=${started% *}
    xvfb[$1]=${started#* }
}

# start_game NAME [COMMAND...]: the game in a data directory of its own, with
# the game's options for NAME.
declare -A options=([silent]=--nosound)
start_game() {
    local name=$1
    shift
    [ -d "$work/data-$name" ] || cp -r data "$work/data-$name"
    rm -f "$work/data-$name/hi.dat"
    # shellcheck disable=SC2086
    (cd "$work/data-$name" && DISPLAY=${display[$name]} exec "$@" "$binary" ${options[$name]:-}) \
        >"$work/$name.log" 2>&1 &
    pid[$name]=$!
}

# on_games COMMAND...: xdotool COMMAND on every game's display.
games=(640x480x16 1920x1080x24 2560x1440x24 silent)
on_games() { for name in "${games[@]}"; do DISPLAY=${display[$name]} xdotool "$@"; done; }
key() { on_games keydown "$1"; sleep "${2:-0.1}"; on_games keyup "$1"; }

# Holds Q until the game NAME has ended (between lives it is not looked at);
# its exit code goes to $work/NAME.status.
quit_game() {
    local status=0
    DISPLAY=${display[$1]} xdotool keydown q
    wait "${pid[$1]}" || status=$?
    DISPLAY=${display[$1]} xdotool keyup q
    unset "pid[$1]"
    echo "$status" >"$work/$1.status"
}

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Private memory and proportional set size, in kB.
private_kb() { awk '$1 ~ /^Private_(Clean|Dirty):$/ { kb += $2 } END { print kb }' "/proc/$1/smaps_rollup"; }
pss_kb() { awk '$1 == "Pss:" { print $2 }' "/proc/$1/smaps_rollup"; }
switches() { cat /proc/"$1"/task/*/status | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n }'; }

# From `begin_sample NAME` to `end_sample NAME`: processor share, voluntary
# context switches a second, private memory and proportional set size, written
# to $work/NAME.
begin_sample() {
    echo "$(cpu_ticks "${pid[$1]}") $(switches "${pid[$1]}") $(date +%s%N)" >"$work/$1.begin"
}
end_sample() {
    local p=${pid[$1]} begin_ticks begin_switches begin_ns
    read -r begin_ticks begin_switches begin_ns <"$work/$1.begin"
    awk -v used=$(($(cpu_ticks "$p") - begin_ticks)) -v hz="$ticks" \
        -v ns=$(($(date +%s%N) - begin_ns)) -v switched=$(($(switches "$p") - begin_switches)) \
        -v private="$(private_kb "$p")" -v pss="$(pss_kb "$p")" 'BEGIN {
        s = ns / 1e9
        printf "%.3f %.0f %.2f %.2f %.0f\n", 100 * used / hz / s, switched / s, private / 1024, pss / 1024, s
    }' >"$work/$1"
}

# Start-up to the first frame: the preloaded measure notes the first frame's push.
start_xvfb startup 640x480x16
: >"$work/first-frames"
for _ in $(seq "$starts"); do
    rm -f "$work/first-frame"
    start_game startup env QUASARKIN_MEASURE_T0="$(date +%s%N)" \
        QUASARKIN_MEASURE_OUT="$work/first-frame" LD_PRELOAD="$work/first_frame.so"
    for _ in $(seq 200); do [ -s "$work/first-frame" ] && break; sleep 0.05; done
    cat "$work/first-frame" >>"$work/first-frames"
    sleep 0.3
    quit_game startup
done

for name in bare bare-slack 640x480x16 silent; do start_xvfb "$name" 640x480x16; done
start_xvfb 1920x1080x24 1920x1080x24
start_xvfb 2560x1440x24 2560x1440x24
(DISPLAY=${display[bare]} exec "$work/bare_frames") >/dev/null 2>&1 &
pid[bare]=$!
(DISPLAY=${display[bare-slack]} exec "$work/bare_frames" 10000000) >/dev/null 2>&1 &
pid[bare-slack]=$!
for name in "${games[@]}"; do start_game "$name" env; done
sleep 1
key Return 0.2
sleep 2.5  # "READY!"
load_before=$(cut -d' ' -f1 /proc/loadavg)
measured=(bare bare-slack "${games[@]}")
for name in "${measured[@]}"; do begin_sample "$name"; done
end=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$end" ]; do
    key Left 0.4
    key Control_L 0.1
    key Right 0.4
    key Control_L 0.1
done
for name in "${measured[@]}"; do end_sample "$name"; done
load_after=$(cut -d' ' -f1 /proc/loadavg)
for name in "${games[@]}"; do quit_game "$name"; done

sort -n "$work/first-frames" | awk -v runs="$starts" '
    { ms[NR] = $1 }
    END { printf "| start-up to the first frame on the screen, median of %d (least, most) | %.0f ms (%.0f, %.0f) |\n", runs, ms[int((NR + 1) / 2)], ms[1], ms[NR] }'
read -r bare_cpu bare_switches _ _ s <"$work/bare"
read -r slack_cpu slack_switches _ _ _ <"$work/bare-slack"
read -r base_cpu base_switches base_private base_pss _ <"$work/640x480x16"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '| over %.0f s, all at once: the bare program as the library comes / with the game'"'"'s background slack | %.2f / %.2f %% of one core; %d / %d voluntary switches a second |\n' \
    "$s" "$bare_cpu" "$slack_cpu" "$bare_switches" "$slack_switches"
printf '| play at 640 x 480 x 16: processor; against the bare program as it comes / with the slack (goal 1.2) | %.2f %% of one core; %s / %s times |\n' \
    "$base_cpu" "$(ratio "$base_cpu" "$bare_cpu")" "$(ratio "$base_cpu" "$slack_cpu")"
printf '| play at 640 x 480 x 16: voluntary switches over all threads (goal 400) | %d a second |\n' "$base_switches"
printf '| play at 640 x 480 x 16: private memory (goal 6 MB); proportional set size | %.2f MB; %.2f MB |\n' "$base_private" "$base_pss"
for entry in 1920x1080x24:2 2560x1440x24:3; do
    IFS=: read -r desktop cost_goal <<<"$entry"
    read -r cpu switched private pss _ <"$work/$desktop"
    printf '| play at %s: processor, against 640 x 480 x 16 (goal %s) | %.2f %% of one core, %s times |\n' \
        "${desktop//x/ x }" "$cost_goal" "$cpu" "$(ratio "$cpu" "$base_cpu")"
    printf '| play at %s: private memory (goal 6 MB); proportional set size; voluntary switches | %.2f MB; %.2f MB; %d a second |\n' \
        "${desktop//x/ x }" "$private" "$pss" "$switched"
done
read -r silent_cpu silent_switches _ _ _ <"$work/silent"
printf '| play at 640 x 480 x 16 with --nosound: processor; voluntary switches (goal: below with sound, at most as many) | %.2f %% of one core, %s times with sound; %d a second, %s times |\n' \
    "$silent_cpu" "$(ratio "$silent_cpu" "$base_cpu")" "$silent_switches" "$(ratio "$silent_switches" "$base_switches")"
for name in "${games[@]}"; do
    printf '| exit code after Q at %s | %s |\n' "${name//x/ x }" "$(cat "$work/$name.status")"
done
printf '| load average, one minute, as the play began and ended | %s, %s |\n' "$load_before" "$load_after"
