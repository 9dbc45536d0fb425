#!/usr/bin/env bash
# A game played on the real binary: Enter brings "READY!" beside the side panel,
# then the ship steers left and fires, UFOs come down, the ship hunts one down
# until the score passes the low hi-score planted in "hi.dat", and Q ends the
# program with exit code 0 and the new best score in "hi.dat". Checked on screen
# captures, the numbers read off the side panel with the game's own font sheet.
#   play_and_quit.sh GAME_BINARY DATA_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/harness.sh"
harness_start "$@"
start_xvfb

start_x=304  # where start-up puts the ship
planted_hi_score=50

dir=$(make_workdir play)
printf '%s' "$planted_hi_score" >"$dir/hi.dat"
start_game "$dir" 600
if ! wait_for_window 60 || ! wait_for_first_frame 60; then
    fail "the game showed no frame"
    wait_for_game_exit
    finish
fi

# Enter, held until the game shows "READY!": 126 frames, yellow in its six
# cells; nothing else of the play field; the side panel already drawn.
message=yellow:176:224:96:16
xdotool keydown Return
ready=false
poll "$scratch/ready.ppm" 60 "$message" 100 && ready=true
xdotool keyup Return
if $ready; then
    read -r -d '' field cells divider red green yellow numbers score hi_score <<<"$(screen_facts \
        "$scratch/ready.ppm" any:0:0:448:480 any:176:224:96:16 purple:448:0:2:480 \
        red:464:32:48:16 green:464:80:128:16 yellow:464:160:80:16 any:464:48:176:144 \
        number:464:48 number:464:96)" || true
    if ((field != cells)); then
        fail "READY!: $((field - cells)) lit pixels in the play field beside the message"
    fi
    if ((divider != 960)); then
        fail "side panel: $divider of the divider's 960 pixels are purple"
    fi
    if ((red < 50 || green < 50 || yellow < 50 || numbers < 100)); then
        fail "side panel: '1UP' $red red, 'Hi-score' $green green, 'Level' $yellow yellow," \
            "$numbers lit pixels in the score, hi-score and level lines"
    fi
    if ((score != 0 || hi_score != planted_hi_score)); then
        fail "side panel: score $score and hi-score $hi_score, expected 0 and $planted_hi_score"
    fi
else
    fail "no yellow READY! at (176, 224) within 60 s of Enter ($seen yellow pixels)"
fi

# The ship enters at x 304 once the message is over, and Left, held, moves it
# left until the screen shows it 64 pixels or more from where it entered.
if poll "$scratch/entered.ppm" 60 ship 0; then
    if ((seen != start_x)); then
        fail "the ship entered at x $seen, expected $start_x"
    fi
    xdotool keydown Left
    deadline=$(($(now_ms) + 60000))
    moved=false
    while game_alive && (($(now_ms) < deadline)); do
        capture "$scratch/left.ppm"
        seen=$(screen_facts "$scratch/left.ppm" ship)
        # The ship may have been lost meanwhile (-1); it comes back where it was lost.
        if ((seen >= 0 && seen <= start_x - 64)); then
            moved=true
            break
        fi
    done
    xdotool keyup Left
    if ! $moved; then
        fail "Left held for 60 s, the ship stands at x $seen, entered at $start_x"
    fi
else
    fail "no ship on its row at y 440 within 60 s of the message"
fi

# Left Control, held, launches one shot: two beams 32 pixels apart.
xdotool keydown Control_L
poll "$scratch/fire.ppm" 60 beams 1 || fail "no laser beams above the ship within 60 s of left Control"
xdotool keyup Control_L

# A UFO comes down from the horizon about once a second at level 1.
if ! poll "$scratch/ufo.ppm" 60 hull:0:240:448:240 60 ||
    (($(screen_facts "$scratch/ufo.ppm" dome:0:240:448:240) < 20)); then
    fail "no UFO between y 240 and 480 within 60 s"
fi

# The ship goes under the lowest UFO and fires until a hit puts the score on
# the panel. At level 1 UFOs dive straight down, 2 pixels a frame. Each look
# at the screen can take seconds on a busy machine, so left Control is tapped
# on its own meanwhile, the hunt may take many UFOs, and a game lost on the way
# is started again; the time-out only catches a game that no longer plays.
fire_until_hunted() {
    while game_alive && [ ! -e "$scratch/hunted" ]; do
        xdotool keydown Control_L
        sleep 0.05
        xdotool keyup Control_L
        sleep 0.05
    done
}
fire_until_hunted &
firing=$!
deadline=$(($(now_ms) + 240000))
score=0
while ((score <= 0)) && (($(now_ms) < deadline)) && game_alive; do
    capture "$scratch/hunt.ppm"
    read -r -d '' ship ufo score divider <<<"$(screen_facts "$scratch/hunt.ppm" ship ufo \
        number:464:48 purple:448:0:2:480)" || true
    if ((divider < 480)); then
        # No side panel: the game is over and the title pages show.
        xdotool keydown Return
        poll "$scratch/again.ppm" 60 ship 0 || true
        xdotool keyup Return
        continue
    fi
    if ((ship < 0 || ufo < 0)); then
        continue
    fi
    offset=$((ufo - (ship + 16)))
    if ((offset < -8 || offset > 8)); then
        direction=Right
        ((offset > 0)) || direction=Left
        xdotool keydown "$direction"
        # 4 pixels a frame
        sleep "$(printf '0.%03d' $((${offset#-} * 1000 / 240)))"
        xdotool keyup "$direction"
    fi
done
touch "$scratch/hunted"
wait "$firing" || true
xdotool keyup Control_L
if ((score <= 0)); then
    fail "no UFO shot within 240 s: the score on the panel reads $score"
fi

# With the shots in flight spent, the panel's hi-score is the score to beat.
shown_best=-1
if poll "$scratch/spent.ppm" 60 spent 1; then
    shown_best=$(screen_facts "$scratch/spent.ppm" number:464:96)
fi
if ((shown_best <= planted_hi_score || shown_best % 100 != 0)); then
    fail "the panel's hi-score reads $shown_best after a hit, the file held $planted_hi_score"
fi

quit_from_play
# Nothing but a caught claw (500 points) can score between the capture and Q.
saved=$(cat "$dir/hi.dat" 2>/dev/null || true)
if ! [[ "$saved" =~ ^[0-9]+$ ]] || ((saved < shown_best || (saved - shown_best) % 500 != 0)); then
    fail "hi.dat holds '$saved', expected the best score shown, $shown_best"
fi

finish
