# shellcheck shell=bash
# Sourced by the system tests: runs the real game binary on a private X server,
# with a silent sound device, a message box that records instead of waiting,
# and a scratch copy of data/ as its working directory.
#
# A test sources this file, calls harness_start GAME DATA_DIR, then uses the
# functions below. Every wait is for something the game shows (its window, a
# frame, pixels of a capture, its exit) and is bounded by a generous time-out,
# so that a busy machine only makes a test slower. The exit trap stops whatever
# is left; after a failure it keeps the captures and the game's output.

harness_game=""
harness_data=""
scratch=""
xvfb_pid=""
game_pid=""
game_status=""
game_dir=""     # where the game last started; its output is in $game_dir.out
last_capture="" # the capture the test looked at last
kept=""         # where a failing test keeps what it saw
blank_screen=""  # hash of the empty root window, to tell when a frame shows
failures=0

harness_start() {
    harness_game=$(realpath "$1")
    harness_data=$(realpath "$2")
    if [ ! -x "$harness_game" ] || [ ! -d "$harness_data" ]; then
        echo "usage: $0 GAME_BINARY DATA_DIR" >&2
        exit 2
    fi
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/quasarkin-system.XXXXXX")
    # The pictures screen_facts compares captures with, as it reads them fastest.
    facts_ship=$scratch/ship.ppm
    facts_sheet=$scratch/font.ppm
    convert "$harness_data/$(asset_path starship1 picture)" -depth 8 "ppm:$facts_ship"
    convert "$harness_data/$(asset_path font font)" -depth 8 "ppm:$facts_sheet"
    trap harness_cleanup EXIT
    trap 'exit 130' INT TERM

    # allegro_message runs xmessage and waits for a click; this one records the
    # message (its last argument, without the line end) and returns at once.
    mkdir "$scratch/bin"
    cat >"$scratch/bin/xmessage" <<EOF
#!/usr/bin/env bash
message=\${!#}
printf '%s\n' "\${message%\$'\n'}" >>"$scratch/messages"
EOF
    chmod +x "$scratch/bin/xmessage"
    export PATH="$scratch/bin:$PATH"
    : >"$scratch/messages"

    # CI has no sound card; ALSA's null device lets install_sound succeed.
    printf 'pcm.!default { type null }\n' >"$scratch/alsa-null.conf"
    export ALSA_CONFIG_PATH="$scratch/alsa-null.conf"
    unset DISPLAY
}

harness_cleanup() {
    # timeout passes the signal on to the game and kills it if it lingers.
    if [ -n "$game_pid" ]; then
        kill -TERM "$game_pid" 2>/dev/null || true
    fi
    stop_xvfb
    if ((failures > 0)); then
        keep_evidence
    fi
    rm -rf "$scratch"
}

# Sets `kept`: a directory outside the scratch one, left for the developer.
make_kept_dir() {
    if [ -z "$kept" ]; then
        kept=$(mktemp -d "${TMPDIR:-/tmp}/quasarkin-failed-$(basename "$0" .sh).XXXXXX")
    fi
}

keep_evidence() {
    make_kept_dir
    find "$scratch" -maxdepth 1 \( -name '*.png' -o -name '*.ppm' -o -name '*.out' -o -name messages \
        -o -name xvfb.log \) -exec cp {} "$kept" \; 2>/dev/null || true
    echo "kept the captures and the game's output in $kept"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts Xvfb on a display number it finds free itself and points DISPLAY at it,
# with a screen of WIDTHxHEIGHTxDEPTH (640x480x16 when not given). The root is
# white, so that the game's mostly black frames stand out.
start_xvfb() {
    local number_file="$scratch/display-number"
    rm -f "$number_file"
    Xvfb -displayfd 3 -screen 0 "${1:-640x480x16}" -nolisten tcp -wr -noreset \
        3>"$number_file" >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local deadline=$(($(now_ms) + 60000))
    until [ -s "$number_file" ]; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null || (($(now_ms) > deadline)); then
            echo "Xvfb did not start:" >&2
            cat "$scratch/xvfb.log" >&2
            exit 1
        fi
        sleep 0.02
    done
    DISPLAY=":$(head -n 1 "$number_file")"
    export DISPLAY
    blank_screen=$(screen_hash)
}

stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}

# A fresh copy of data/ named NAME in the scratch directory; prints its path.
make_workdir() {
    local dir="$scratch/$1"
    cp -R "$harness_data" "$dir"
    rm -f "$dir/hi.dat"
    echo "$dir"
}

# Starts the game in DIR in the background, its output in DIR.out. The game is
# killed after LIMIT seconds (default 120) whatever happens: a time-out for a
# hung game, far above what any test needs of it on a busy machine.
start_game() {
    local dir=$1 limit=${2:-120}
    : >"$scratch/messages"
    game_dir=$dir
    (cd "$dir" && exec timeout --kill-after=2 "$limit" "$harness_game") \
        </dev/null >"$dir.out" 2>&1 &
    game_pid=$!
}

# Waits for the game to end; sets game_status (124: it had to be killed).
wait_for_game_exit() {
    game_status=0
    wait "$game_pid" || game_status=$?
    game_pid=""
}

# Runs the game in DIR to its end; sets game_status.
run_game() {
    start_game "$@"
    wait_for_game_exit
}

game_alive() { [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; }

# Waits at most SECONDS for the game's window, found by its title.
wait_for_window() {
    local deadline=$(($(now_ms) + $1 * 1000))
    until xdotool search --name '^Quasarkin$' >/dev/null 2>&1; do
        if ! game_alive || (($(now_ms) > deadline)); then
            return 1
        fi
        sleep 0.01
    done
}

screen_hash() { xwd -root -silent | md5sum; }

# Waits at most SECONDS for the screen to differ from the empty root window:
# the game has shown its first frame.
wait_for_first_frame() {
    local deadline=$(($(now_ms) + $1 * 1000))
    while [ "$(screen_hash)" = "$blank_screen" ]; do
        if ! game_alive || (($(now_ms) > deadline)); then
            return 1
        fi
        sleep 0.01
    done
}

# Captures the screen into FILE, a PPM: screen_facts reads it without a
# conversion, and ImageMagick and picture viewers open it.
capture() {
    import -window root -depth 8 "ppm:$1"
    last_capture=$1
}

# Debian's own Python, which tools/install-deps.sh installs: a version manager's
# shim first on PATH can cost more than the script itself, every capture.
harness_python=/usr/bin/python3
[ -x "$harness_python" ] || harness_python=python3

# The path in DATA_DIR of the asset NAME of KIND, from the manifest.
asset_path() {
    "$(dirname "${BASH_SOURCE[0]}")/../../tools/asset-path.sh" "$1" "$2" "$harness_data"
}

# The facts screen_facts.py reads off capture FILE for each QUERY, one a line.
screen_facts() {
    "$harness_python" "$(dirname "${BASH_SOURCE[0]}")/screen_facts.py" \
        "$facts_ship" "$facts_sheet" "$@"
}

# Captures the screen into FILE again and again, for at most SECONDS, until
# `screen_facts FILE QUERY` prints at least MINIMUM; the last number is in `seen`.
seen=""
poll() {
    local file=$1 seconds=$2 query=$3 minimum=$4
    local deadline=$(($(now_ms) + seconds * 1000))
    while true; do
        capture "$file"
        seen=$(screen_facts "$file" "$query")
        if ((seen >= minimum)); then
            return 0
        fi
        if ! game_alive || (($(now_ms) > deadline)); then
            return 1
        fi
        # Twenty looks a second see every change that lasts three frames or
        # more, and leave the processor to the game.
        sleep 0.05
    done
}

# Holds KEY down until the game has ended, for at most SECONDS: a key pressed
# and released between two frames would be missed, and a loaded machine can
# stretch a frame far beyond its 17 ms.
hold_until_exit() {
    local key=$1 seconds=$2
    xdotool keydown "$key"
    local deadline=$(($(now_ms) + seconds * 1000))
    while game_alive && (($(now_ms) < deadline)); do
        sleep 0.05
    done
    xdotool keyup "$key"
    wait_for_game_exit
}

# Ends a game in play with Q: exit code 0 expected. Q counts in a play frame,
# so it is held across a between-lives message too.
quit_from_play() {
    hold_until_exit q 60
    if [ "$game_status" != 0 ]; then
        fail "exit code $game_status after Q, expected 0"
    fi
}

# The messages the game showed in message boxes since it was started, one a line.
messages_shown() { cat "$scratch/messages"; }

# Reports a failed check with what the test saw: the capture it looked at last,
# kept, and the last lines of the game's output.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
    if [ -n "$last_capture" ] && [ -f "$last_capture" ]; then
        make_kept_dir
        local saved
        saved="$kept/failure-$failures-$(basename "$last_capture")"
        cp "$last_capture" "$saved"
        echo "    capture: $saved"
    fi
    if [ -n "$game_dir" ] && [ -s "$game_dir.out" ]; then
        echo "    the game's last output:"
        tail -n 15 "$game_dir.out" | sed 's/^/    | /'
    fi
}

planted_time=$(date -d '2001-02-03 04:05:06' +%s)

# Puts a known "hi.dat" in DIR, accessed and modified long ago, for hi_dat_untouched.
plant_hi_dat() {
    printf '4242' >"$1/hi.dat"
    touch -d "@$planted_time" "$1/hi.dat"
}

# Whether reading a file shows in its access time here (not on a noatime mount).
reads_leave_a_trace() {
    local probe="$scratch/atime-probe"
    plant_hi_dat "$scratch" && mv "$scratch/hi.dat" "$probe"
    cat "$probe" >/dev/null
    [ "$(stat -c %X "$probe")" != "$planted_time" ]
}

# "hi.dat" in DIR is as plant_hi_dat left it: not written and, where the file
# system shows it, not read. Looked at through stat alone, which reads nothing.
hi_dat_untouched() {
    local file="$1/hi.dat"
    [ "$(stat -c '%s %Y' "$file")" = "4 $planted_time" ] || return 1
    if reads_leave_a_trace && [ "$(stat -c %X "$file")" != "$planted_time" ]; then
        return 1
    fi
    [ "$(cat "$file")" = 4242 ]
}

# The message box's text when FILE could not be loaded from DIR, a path as the
# system gives it: the code's own line, then what went wrong and what to do.
# PROBLEM is missing or damaged.
unloadable_message() {
    local file=$1 dir=$2 problem=$3
    local code_line="Error 40: Graphic missing from library." kind=picture can=use
    if [[ $file == *.wav ]]; then
        code_line="Error 15: Missing sound sample(s)."
        kind=sound
        can=play
    fi
    local reason="there is no such file"
    local advice="The game must run in its data directory, the one that holds sprites, font and sound, or be started with the command quasarkin."
    if [ "$problem" = damaged ]; then
        reason="it is damaged, or not a $kind the game can $can"
        advice="Reinstalling the game restores its files; it must run in its data directory, or be started with the command quasarkin."
    fi
    printf '%s\nCould not load "%s" from the directory %s: %s. %s' \
        "$code_line" "$file" "$(realpath "$dir")" "$reason" "$advice"
}

# Checks a start-up that must fail: exit code 1, exactly MESSAGE in one message
# box (or, with a fourth argument "pattern", a text that MESSAGE matches as a
# shell pattern), "hi.dat" neither read nor written. Run the game in DIR first.
check_failed_start() {
    local what=$1 dir=$2 message=$3 match=${4:-exact}
    if [ "$game_status" != 1 ]; then
        fail "$what: exit code $game_status, expected 1"
    fi
    local shown
    shown=$(messages_shown)
    # shellcheck disable=SC2053
    if { [ "$match" = exact ] && [ "$shown" != "$message" ]; } ||
        { [ "$match" = pattern ] && [[ $shown != $message ]]; }; then
        fail "$what: message box showed '$(messages_shown)', expected '$message'"
    fi
    if ! hi_dat_untouched "$dir"; then
        fail "$what: hi.dat was read or written"
    fi
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}
