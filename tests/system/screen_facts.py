"""What a capture of the game's 640 x 480 screen shows: pixels of a colour in
a rectangle, where the ship stands, the lowest UFO, a shot's beams, and the
numbers on the side panel, read with the game's own font sheet. The geometry
comes from the build (system-facts.json)."""
import numpy

from screen import read_bmp

# Colour classes, on the 8-bit channels of a capture.
CLASSES = {
    "any": lambda r, g, b: (r > 0) | (g > 0) | (b > 0),
    "yellow": lambda r, g, b: (r >= 200) & (g >= 140) & (b <= 100),
    "red": lambda r, g, b: (r >= 180) & (g <= 80) & (b <= 80),
    "green": lambda r, g, b: (g >= 150) & (r <= 100) & (b <= 100),
    "purple": lambda r, g, b: (40 <= r) & (r <= 80) & (g <= 20) & (100 <= b) & (b <= 150),
    # a UFO's hull and its dome
    "hull": lambda r, g, b: (g >= 80) & (g >= r + 50) & (g >= b + 30),
    "dome": lambda r, g, b: (r >= 150) & (80 <= g) & (g <= 140) & (b >= 220),
    # the ship's bluish greys
    "ship": lambda r, g, b: ((numpy.minimum(numpy.minimum(r, g), b) >= 60) & (15 <= b - r)
                             & (b - r <= 60) & (abs(g - r) <= 25)),
    # the outer column of a laser beam
    "laser": lambda r, g, b: (r >= 240) & (g <= 16) & (b <= 16),
    # the font sheets' mask colour
    "mask": lambda r, g, b: (r >= 248) & (g <= 8) & (b >= 248),
}

# A shot's two outer red columns stand this far apart (src/field/laser_shot.cpp).
BEAM_SPAN = 30


def matches(picture, cls):
    """Where the picture's pixels are of the colour class."""
    r, g, b = (picture[..., k].astype(numpy.int16) for k in range(3))
    return CLASSES[cls](r, g, b)


class Reader:
    def __init__(self, geometry, data_dir, manifest):
        self.g = geometry
        self.ship_sprite = read_bmp(data_dir / manifest.path("starship1", "picture"))
        sheet = read_bmp(data_dir / manifest.path("font", "font"))
        cell = self.g["cell"]
        # Each digit's drawn pixels: neither the mask colour nor black.
        drawn = ~matches(sheet, "mask") & matches(sheet, "any")
        first = self.g["digit_zero_x"]
        self.digits = [drawn[:cell, first + cell * d:first + cell * (d + 1)] for d in range(10)]

    def count(self, picture, cls, x, y, w, h):
        """Pixels of the class in the rectangle."""
        return int(matches(picture[y:y + h, x:x + w], cls).sum())

    def ship_x(self, picture):
        """The ship's x on its row, -1 when it is not there: the sprite's first
        column of ship colour against the screen's."""
        box, y = self.g["box"], self.g["ship_y"]
        offset = numpy.flatnonzero(matches(self.ship_sprite, "ship").any(axis=0)).min()
        found = matches(picture[y:y + box, :self.g["field_width"]], "ship")
        if found.sum() < 100:
            return -1
        return int(numpy.flatnonzero(found.any(axis=0)).min() - offset)

    def lowest_ufo(self, picture):
        """The centre column of the lowest UFO in the field's lower half, -1
        when there is none."""
        top, box = self.g["screen_height"] // 2, self.g["box"]
        rows, columns = numpy.nonzero(
            matches(picture[top:self.g["ship_y"], :self.g["field_width"]], "hull"))
        if len(rows) < 30:
            return -1
        # the bottom row's leftmost pixel, and the hull around it
        bottom = rows.max()
        column = columns[rows == bottom].max()
        near = columns[(rows > bottom - box) & (abs(columns - column) < box)]
        return int((near.min() + near.max()) // 2)

    def beams(self, picture):
        """Whether a shot's two beams show between the horizon and the ship."""
        found = matches(picture[self.g["horizon_y"]:self.g["ship_y"], :self.g["field_width"]],
                        "laser").any(axis=0)
        return bool((found[:-BEAM_SPAN] & found[BEAM_SPAN:]).any())

    def number(self, picture, x, y):
        """The decimal number whose cells start at (X, Y), -1 when they hold
        no digits."""
        cell = self.g["cell"]
        lit = matches(picture[y:y + cell], "any")
        text = ""
        while x + cell <= lit.shape[1]:
            digit = next((d for d, pattern in enumerate(self.digits)
                          if numpy.array_equal(lit[:, x:x + cell], pattern)), None)
            if digit is None:
                break
            text += str(digit)
            x += cell
        return int(text) if text else -1
