#!/usr/bin/env python3
"""Facts read off a 640 x 480 screen capture of the game, one number a line.

    screen_facts.py SHIP_SPRITE FONT_SHEET CAPTURE QUERY...

Each QUERY is CLASS:X:Y:W:H (the count of pixels of a colour class in that
rectangle), or "ship" (the ship's x on its row, -1 when it is not there), or
"beams" (1 when a shot's two outer red columns, 30 pixels apart, show above the
ship, else 0), or "spent" (1 when no shot shows there, else 0), or "ufo" (the centre column of the lowest UFO between the horizon
and the ship, -1 when there is none), or "number:X:Y" (the decimal number whose
16-pixel cells start there, -1 when they hold no digits).
"""
import re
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


PPM_HEADER = re.compile(rb"P6\s+(\d+)\s+(\d+)\s+255\s")


def pixels(path):
    """The 8-bit RGB of a picture: read straight from an 8-bit PPM, as the
    harness captures and keeps its pictures, else through ImageMagick."""
    with open(path, "rb") as f:
        data = f.read()
    header = PPM_HEADER.match(data)
    if header:
        return data[header.end():]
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
    elif query == "spent":
        print(1 - beams(data))
    elif query == "ufo":
        print(lowest_ufo(data))
    elif query.startswith("number:"):
        _, x, y = query.split(":")
        print(number(data, pixels(font), int(x), int(y)))
    else:
        cls, x, y, w, h = query.split(":")
        print(sum(columns(data, WIDTH, cls, int(x), int(y), int(w), int(h)).values()))
