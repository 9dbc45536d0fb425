#!/usr/bin/env bash
# Every way the game ends besides Q and X, on the real binary. SIGTERM, SIGINT,
# SIGHUP and SIGQUIT in the attract frames, in the "READY!" frames and in play
# end it as Q does: exit status 128 plus the signal's number and the best score
# in "hi.dat". So does SIGINT to a game started as a shell starts one in the
# background. A hang-up ignored from the start (nohup) leaves it running. A
# signal during start-up ends it with "hi.dat" as it was. The X server killed
# under a game in play ends it within 2 s, with exit status 1 and the best score
# in "hi.dat".
#   endings.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

# The game reads 250 as its best; then the stored best falls to 100 under it,
# so that only a run that writes its best leaves 250 in the file.
game_best=250
stored_best=100

game="" # the game's own process; timeout, its parent, is in game_pid

# Starts the game in DIR as start_game does, with the signals named in IGNORED
# ignored from the start: a shell leaves SIGINT and SIGQUIT so for a command it
# starts in the background, nohup leaves SIGHUP so. Signals go to the game's own
# process: timeout would pass them on, but kill the game 2 s later.
start_game_ignoring() {
    local dir=$1 ignored=$2
    : >"$scratch/messages"
    game_dir=$dir
    # shellcheck disable=SC2016
    (cd "$dir" && exec timeout --kill-after=2 120 \
        bash -c '[ -z "$1" ] || trap "" $1; exec "$0"' "$harness_game" "$ignored") \
        </dev/null >"$dir.out" 2>&1 &
    game_pid=$!
    game=""
    local deadline=$(($(now_ms) + 10000)) child
    while [ -z "$game" ] && (($(now_ms) < deadline)); do
        for child in $(pgrep -P "$game_pid" || true); do
            if [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$harness_game" ]; then
                game=$child
            fi
        done
        sleep 0.01
    done
    [ -n "$game" ]
}

# The pixels of the message's yellow in the six cells of "READY!".
ready_pixels() {
    import -window root -crop 96x16+176+224 -depth 8 rgb:- 2>/dev/null | od -An -v -tu1 -w3 |
        awk '$1 >= 200 && $2 >= 140 && $3 <= 100 { n++ } END { print n + 0 }'
}

# Whether the screen shows an attract frame: the game's window over the white
# root, its corner black, with something drawn in it. The window that opening
# the display maps is black all over until start-up is over.
shows_attract() {
    local corner maxima
    read -r corner maxima < <(import -window root \
        -format '%[pixel:p{0,0}] %[fx:maxima]\n' info: 2>/dev/null) || return 1
    [ "$corner" = "srgb(0,0,0)" ] && awk -v m="$maxima" 'BEGIN { exit !(m > 0) }'
}

# Waits at most 10 s for an attract frame.
wait_for_attract() {
    local deadline=$(($(now_ms) + 10000))
    until shows_attract; do
        if ! game_alive || (($(now_ms) > deadline)); then
            return 1
        fi
        sleep 0.05
    done
}

# Whether the screen shows MODE: "ready" for the message, "play" for none once
# it was seen (seen_ready).
seen_ready=false
shows() {
    local yellow
    yellow=$(ready_pixels)
    if ((yellow >= 100)); then
        seen_ready=true
        [ "$1" = ready ]
    else
        [ "$1" = play ] && $seen_ready && ((yellow == 0))
    fi
}

# Returns with the game stopped once its last frame shows MODE. Seen on the
# running game, then looked at again on the stopped one, whose frame stays on
# the screen until it goes on: the signal is sent in that frame.
stop_showing() {
    local mode=$1 deadline=$(($(now_ms) + 20000))
    seen_ready=false
    while game_alive && (($(now_ms) < deadline)); do
        if shows "$mode"; then
            kill -STOP "$game"
            shows "$mode" && return 0
            kill -CONT "$game"
        fi
        # "READY!" stands for two seconds: looks a tenth of a second apart
        # find it and what follows, and leave the processor to the game.
        sleep 0.1
    done
    return 1
}

# A fresh working directory holding the best the game will read.
fresh_run() {
    local dir
    dir=$(make_workdir "$1")
    printf '%s' "$game_best" >"$dir/hi.dat"
    echo "$dir"
}

# Brings the game started in DIR to MODE (attract, ready or play) and leaves it
# stopped there; false, with the failure told, when it does not get there.
reach() {
    local what=$1 dir=$2 mode=$3
    if ! wait_for_window 10 || ! wait_for_attract; then
        fail "$what: the game showed no attract frame"
        return 1
    fi
    printf '%s' "$stored_best" >"$dir/hi.dat"
    if [ "$mode" = attract ]; then
        kill -STOP "$game"
        return 0
    fi
    # Held until the game shows the mode: a tap could fall between two frames.
    xdotool keydown Return
    local shown=true
    stop_showing "$mode" || shown=false
    xdotool keyup Return
    if ! $shown; then
        fail "$what: the game did not show $mode within 20 s of Enter"
        return 1
    fi
}

# The run in DIR ended as Q ends it but with STATUS, its best score written
# whole, and not by the library's own handler.
check_kept() {
    local what=$1 dir=$2 status=$3
    local ok=true
    if [ "$game_status" != "$status" ]; then
        fail "$what: exit status $game_status, expected $status"
        ok=false
    fi
    if [ "$(cat "$dir/hi.dat")" != "$game_best" ] || [ -e "$dir/hi.dat.new" ]; then
        fail "$what: hi.dat holds '$(cat "$dir/hi.dat")', expected the best score, $game_best"
        ok=false
    fi
    if grep -q 'Shutting down Allegro' "$dir.out"; then
        fail "$what: the library's own signal handler ended the game"
        ok=false
    fi
    if $ok; then
        echo "ok: $what: exit status $game_status, hi.dat $game_best"
    fi
}

# Each signal in each mode; SIGINT also with SIGINT and SIGQUIT ignored from
# the start, where the library's own handler used to crash the game.
cases=()
for mode in attract ready play; do
    for signal in TERM INT HUP QUIT; do
        cases+=("$signal $mode -")
    done
done
cases+=("INT play INT QUIT")

for i in "${!cases[@]}"; do
    read -r signal mode ignored <<<"${cases[$i]}"
    [ "$ignored" = - ] && ignored=""
    what="SIG$signal in $mode${ignored:+ with $ignored ignored}"
    dir=$(fresh_run "signal-$i")
    if ! start_game_ignoring "$dir" "$ignored"; then
        fail "$what: the game did not start"
        kill -KILL "$game_pid" 2>/dev/null || true
        wait_for_game_exit
        continue
    fi
    if reach "$what" "$dir" "$mode"; then
        kill "-$signal" "$game"
        kill -CONT "$game"
    else
        kill -KILL "$game" 2>/dev/null || true
    fi
    wait_for_game_exit
    check_kept "$what" "$dir" $((128 + $(kill -l "$signal")))
done

# nohup: the hang-up stays ignored and the game runs on until Q.
what="SIGHUP ignored from the start"
dir=$(fresh_run nohup)
if start_game_ignoring "$dir" HUP && reach "$what" "$dir" attract; then
    kill -HUP "$game"
    kill -CONT "$game"
    hold_until_exit q 60
else
    wait_for_game_exit
fi
check_kept "$what" "$dir" 0

# During start-up: with the X server stopped, the game waits in the library's
# start-up with the ending signals held back; it gets SIGTERM there.
what="SIGTERM during start-up"
dir=$(make_workdir start-up)
plant_hi_dat "$dir"
before=$(stat -c '%i %Y %s' "$dir/hi.dat")
kill -STOP "$xvfb_pid"
if start_game_ignoring "$dir" ""; then
    deadline=$(($(now_ms) + 10000))
    held=0
    while ((held == 0)) && game_alive && (($(now_ms) < deadline)); do
        mask=$(awk '/^SigBlk:/ { print $2 }' "/proc/$game/status" 2>/dev/null || echo 0)
        held=$((0x${mask:-0} & (1 << ($(kill -l TERM) - 1))))
        sleep 0.01
    done
    if ((held == 0)); then
        fail "$what: the game never held its signals back in start-up"
    fi
    kill -TERM "$game"
fi
kill -CONT "$xvfb_pid"
wait_for_game_exit
if [ "$game_status" != 143 ]; then
    fail "$what: exit status $game_status, expected 143"
fi
if [ "$(stat -c '%i %Y %s' "$dir/hi.dat")" != "$before" ] || [ "$(cat "$dir/hi.dat")" != 4242 ]; then
    fail "$what: hi.dat was written"
fi
if [ -n "$(messages_shown)" ]; then
    fail "$what: a message box showed '$(messages_shown)'"
fi
echo "checked: $what: exit status $game_status, hi.dat $(cat "$dir/hi.dat") as planted"

# Last, as it takes the X server away: killed under a game in play.
what="the X server killed in play"
dir=$(fresh_run x-server)
if start_game_ignoring "$dir" "" && reach "$what" "$dir" play; then
    kill -CONT "$game"
    kill -KILL "$xvfb_pid"
    killed_at=$(now_ms)
    wait_for_game_exit
    took=$(($(now_ms) - killed_at))
    { wait "$xvfb_pid"; } 2>/dev/null || true
    xvfb_pid=""
    check_kept "$what" "$dir" 1
    if ((took > 2000)); then
        fail "$what: the game took $took ms to end, at most 2000 expected"
    fi
    echo "checked: $what: the game ended after $took ms"
else
    kill -KILL "$game" 2>/dev/null || true
    wait_for_game_exit
fi

finish
