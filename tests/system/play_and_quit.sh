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
ship_sprite="$harness_data/sprites/starship/starship1.bmp"
font_sheet="$harness_data/font/font.bmp"
planted_hi_score=50

# Counts pixels of a colour class in rectangles of a capture, one number a line.
# Each QUERY is CLASS:X:Y:W:H, or "ship" (the ship's x on its row, -1 when it is
# not there), or "beams" (1 when a shot's two outer red columns, 30 pixels
# apart, show above the ship, else 0), or "ufo" (the centre column of the lowest
# UFO between the horizon and the ship, -1 when there is none), or
# "number:X:Y" (the decimal number whose 16-pixel cells start there, -1 when
# they hold no digits).
screen_facts() {
    python3 - "$ship_sprite" "$font_sheet" "$@" <<'EOF'
import subprocess
import sys

WIDTH, HEIGHT = 640, 480
FIELD_WIDTH = 448
SHIP_Y, SHIP_SIZE = 440, 32

CLASSES = {
    "any": lambda r, g, b: r or g or b,
    "yellow": lambda r, g, b: r >= 200 and g >= 140 and b <= 100,
    "red": lambda r, g, b: r >= 180 and g <= 80 and b <= 80,
    "green": lambda r, g, b: g >= 150 and r <= 100 and b <= 100,
    "purple": lambda r, g, b: 40 <= r <= 80 and g <= 20 and 100 <= b <= 150,
    # a UFO's hull and its dome
    "hull": lambda r, g, b: g >= 80 and g >= r + 50 and g >= b + 30,
    "dome": lambda r, g, b: r >= 150 and 80 <= g <= 140 and b >= 220,
    # the ship's bluish greys
    "ship": lambda r, g, b: min(r, g, b) >= 60 and 15 <= b - r <= 60 and abs(g - r) <= 25,
    # the outer column of a laser beam
    "laser": lambda r, g, b: r >= 240 and g <= 16 and b <= 16,
}


def pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout


def columns(data, width, cls, x, y, w, h):
    """Each column of the rectangle with its count of pixels of the class."""
    test = CLASSES[cls]
    found = {}
    for row in range(y, y + h):
        for column in range(x, x + w):
            i = 3 * (row * width + column)
            if test(data[i], data[i + 1], data[i + 2]):
                found[column] = found.get(column, 0) + 1
    return found


def ship_x(data, sprite):
    # The sprite's first column of ship colour against the screen's on the ship's row.
    offset = min(columns(pixels(sprite), SHIP_SIZE, "ship", 0, 0, SHIP_SIZE, SHIP_SIZE))
    found = columns(data, WIDTH, "ship", 0, SHIP_Y, FIELD_WIDTH, SHIP_SIZE)
    if sum(found.values()) < 100:
        return -1
    return min(found) - offset


def lowest_ufo(data):
    found = []
    test = CLASSES["hull"]
    for row in range(240, SHIP_Y):
        for column in range(FIELD_WIDTH):
            i = 3 * (row * WIDTH + column)
            if test(data[i], data[i + 1], data[i + 2]):
                found.append((row, column))
    if len(found) < 30:
        return -1
    bottom, column = max(found)
    near = [c for r, c in found if r > bottom - SHIP_SIZE and abs(c - column) < SHIP_SIZE]
    return (min(near) + max(near)) // 2


DIGIT_CELLS = 34  # the sheet's cell of "0"; "1" to "9" follow


def lit_pattern(data, width, x, y, sheet):
    """The cell's pixels that are drawn: any colour on screen, neither the mask
    colour nor black on the sheet."""
    cells = []
    for row in range(y, y + 16):
        for column in range(x, x + 16):
            i = 3 * (row * width + column)
            r, g, b = data[i], data[i + 1], data[i + 2]
            if sheet:
                cells.append(not (r >= 248 and g <= 8 and b >= 248) and bool(r or g or b))
            else:
                cells.append(bool(r or g or b))
    return cells


def number(data, sheet, x, y):
    sheet_width = len(sheet) // (3 * 16)
    digits = [lit_pattern(sheet, sheet_width, 16 * (DIGIT_CELLS + d), 0, True) for d in range(10)]
    text = ""
    while x + 16 <= WIDTH:
        cell = lit_pattern(data, WIDTH, x, y, False)
        if cell not in digits:
            break
        text += str(digits.index(cell))
        x += 16
    return int(text) if text else -1


def beams(data):
    found = columns(data, WIDTH, "laser", 0, 280, FIELD_WIDTH, SHIP_Y - 280)
    return int(any(column + 30 in found for column in found))


sprite, font, path, queries = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
data = pixels(path)
if len(data) != 3 * WIDTH * HEIGHT:
    sys.exit(f"{path}: not a {WIDTH} x {HEIGHT} capture")
for query in queries:
    if query == "ship":
        print(ship_x(data, sprite))
    elif query == "beams":
        print(beams(data))
    elif query == "ufo":
        print(lowest_ufo(data))
    elif query.startswith("number:"):
        _, x, y = query.split(":")
        print(number(data, pixels(font), int(x), int(y)))
    else:
        cls, x, y, w, h = query.split(":")
        print(sum(columns(data, WIDTH, cls, int(x), int(y), int(w), int(h)).values()))
EOF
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
    done
}

dir=$(make_workdir play)
printf '%s' "$planted_hi_score" >"$dir/hi.dat"
start_game "$dir" 45
if ! wait_for_window 10 || ! wait_for_first_frame 10; then
    fail "the game showed no frame"
    wait_for_game_exit
    show_output "$dir"
    finish
fi

hold_key Return

# "READY!": 126 frames, about two seconds, yellow in its six cells; nothing else
# of the play field; the side panel already drawn.
message=yellow:176:224:96:16
if poll "$scratch/ready.png" 3 "$message" 100; then
    read -r -d '' field cells divider red green yellow numbers score hi_score <<<"$(screen_facts \
        "$scratch/ready.png" any:0:0:448:480 any:176:224:96:16 purple:448:0:2:480 \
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
    fail "no yellow READY! at (176, 224) within 3 s of Enter ($seen yellow pixels)"
fi

# The ship enters at x 304 once the message is over, and Left moves it 4 pixels a frame.
if poll "$scratch/entered.png" 5 ship 0; then
    if ((seen != start_x)); then
        fail "the ship entered at x $seen, expected $start_x"
    fi
    xdotool keydown Left
    sleep 0.6
    xdotool keyup Left
    # The ship may have been lost meanwhile; it comes back where it was lost.
    if poll "$scratch/left.png" 5 ship 0 && ((seen > start_x - 64)); then
        fail "after Left was held for 0.6 s the ship stands at x $seen, started at $start_x"
    elif ((seen < 0)); then
        fail "the ship did not come back after Left"
    fi
else
    fail "no ship on its row at y 440 within 5 s of the message"
fi

# Left Control, pressed and released, launches a shot: two beams 32 pixels apart.
deadline=$(($(now_ms) + 8000))
beams=0
while ((beams == 0)) && (($(now_ms) < deadline)) && game_alive; do
    xdotool keydown Control_L
    sleep 0.1
    xdotool keyup Control_L
    capture "$scratch/fire.png"
    beams=$(screen_facts "$scratch/fire.png" beams)
    sleep 0.1
done
if ((beams == 0)); then
    fail "no laser beams above the ship within 8 s of pressing left Control"
fi

# A UFO comes down from the horizon about once a second at level 1.
if ! poll "$scratch/ufo.png" 10 hull:0:240:448:240 60 ||
    (($(screen_facts "$scratch/ufo.png" dome:0:240:448:240) < 20)); then
    fail "no UFO between y 240 and 480 within 10 s"
fi

# The ship goes under the lowest UFO and fires until a hit puts the score on
# the panel. At level 1 UFOs dive straight down, 2 pixels a frame.
deadline=$(($(now_ms) + 25000))
score=0
while ((score <= 0)) && (($(now_ms) < deadline)) && game_alive; do
    capture "$scratch/hunt.png"
    read -r -d '' ship ufo score <<<"$(screen_facts "$scratch/hunt.png" ship ufo number:464:48)" || true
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
    xdotool keydown Control_L
    sleep 0.05
    xdotool keyup Control_L
done
if ((score <= 0)); then
    fail "no UFO shot within 25 s: the score on the panel reads $score"
fi

# With the shots in flight spent, the panel's hi-score is the score to beat.
sleep 0.8
capture "$scratch/best.png"
shown_best=$(screen_facts "$scratch/best.png" number:464:96)
if ((shown_best <= planted_hi_score || shown_best % 100 != 0)); then
    fail "the panel's hi-score reads $shown_best after a hit, the file held $planted_hi_score"
fi

quit_from_play "$dir"
# Nothing but a caught claw (500 points) can score between the capture and Q.
saved=$(cat "$dir/hi.dat" 2>/dev/null || true)
if ! [[ "$saved" =~ ^[0-9]+$ ]] || ((saved < shown_best || (saved - shown_best) % 500 != 0)); then
    fail "hi.dat holds '$saved', expected the best score shown, $shown_best"
fi

finish
