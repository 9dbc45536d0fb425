#!/usr/bin/env bash
# The short version of tools/measure-play.sh: a few seconds of play on a
# private X server, with the operating system's own accounting. The memory the
# game owns (private, in /proc/PID/smaps_rollup: not the shared libraries, nor
# the screen's segment it shares with the X server) must stay within 6 MB; the
# processor share must stay far from a core spent
# waiting (tools/measure-play.sh measures a minute of it against 5 %). A
# sanitizer build carries its own memory and work, so it is skipped (77).
#   footprint.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
if [[ "$(ldd "$harness_game")" =~ lib[at]san ]]; then
    echo "a sanitizer build: skipped"
    exit 77
fi
start_xvfb

max_private_kb=6144
max_cpu_percent=10
play_seconds=6

dir=$(make_workdir run)
start_game "$dir" 300
if ! wait_for_window 60 || ! wait_for_first_frame 60; then
    fail "the game showed no frame"
    finish
fi
game=$(pgrep -P "$game_pid" | head -n 1)
# Enter, held until "READY!" is over and the ship shows on its row.
xdotool keydown Return
poll "$scratch/play.ppm" 60 ship 0 || fail "no ship on its row within 60 s of Enter"
xdotool keyup Return

# Fields 14 and 15 of /proc/PID/stat: user and system time, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
ticks_per_second=$(getconf CLK_TCK)
xdotool keydown Control_L
before_ticks=$(cpu_ticks)
before_ms=$(now_ms)
for ((i = 0; i < play_seconds; i++)); do
    xdotool keydown Left
    sleep 0.5
    xdotool keyup Left keydown Right
    sleep 0.5
    xdotool keyup Right
done
after_ticks=$(cpu_ticks)
after_ms=$(now_ms)
xdotool keyup Control_L
private_kb=$(awk '$1 ~ /^Private_(Clean|Dirty):$/ { kb += $2 } END { print kb }' \
    "/proc/$game/smaps_rollup")
pss_kb=$(awk '$1 == "Pss:" { print $2 }' "/proc/$game/smaps_rollup")

cpu_percent=$(((after_ticks - before_ticks) * 100 * 1000 / ticks_per_second / (after_ms - before_ms)))
echo "private memory ${private_kb} kB (proportional set ${pss_kb} kB), processor ${cpu_percent} % over $(((after_ms - before_ms) / 1000)) s"
if ((private_kb > max_private_kb)); then
    fail "private memory ${private_kb} kB, more than ${max_private_kb} kB"
fi
if ((cpu_percent > max_cpu_percent)); then
    fail "processor ${cpu_percent} % of one core, more than ${max_cpu_percent} %"
fi

quit_from_play
finish
