#!/usr/bin/env bash
# Without a display the library cannot start: the game says so on the terminal,
# naming the step that failed, and ends with exit code 1 instead of crashing.
#   no_display.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"

dir=$(make_workdir run)
plant_hi_dat "$dir"
# harness_start has unset DISPLAY; a crash may leave a core in the working directory.
ulimit -c unlimited 2>/dev/null || true
run_game "$dir" 60

message="Error 60: The game library could not start (allegro_init)"
if ((game_status >= 124)); then
    fail "the game crashed or hung: exit code $game_status"
elif [ "$game_status" != 1 ]; then
    fail "exit code $game_status, expected 1"
fi
if ! grep -qF "$message" "$dir.out"; then
    fail "the terminal does not show '$message'"
fi
if [ -n "$(messages_shown)" ]; then
    fail "a message box was tried without a display: '$(messages_shown)'"
fi
if compgen -G "$dir/core*" >/dev/null; then
    fail "the game left a core dump"
fi
if ! hi_dat_untouched "$dir"; then
    fail "hi.dat was read or written"
fi
finish
