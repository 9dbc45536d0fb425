#include "field/laser_shot.h"

#include <allegro.h>

#include "field/geometry.h"

namespace {

// The depth bands down the screen, each by its last row; a shot's step and
// drawn length follow the band it stands in.
struct Band {
    int lastY;
    int stepPixels;
    int lengthPixels;
};

constexpr Band kBands[] = {
    {kHorizonY, 0, 8},  // the horizon and above: a shot here ends at its next update
    {kFarBandBottomY, 2, 8},
    {kMiddleBandBottomY, 4, 16},
    {kScreenHeightPixels, 8, 32},
};
constexpr int kBandCount = sizeof(kBands) / sizeof(kBands[0]);
constexpr int kNoBand = -1;  // below the screen

// One of the six 2-pixel columns of a shot: its offset from the shot's x, how
// far below the shot's y it starts, and its colour.
struct BeamColumn {
    int dx;
    int dy;
    int red;
    int green;
    int blue;
};

// Two beams at the ship's wing tips, each red outside and orange and higher inside.
constexpr BeamColumn kBeamColumns[] = {
    {0, 4, 255, 0, 0},     // left beam, outer
    {2, 2, 255, 63, 0},    // left beam, middle
    {4, 0, 255, 127, 0},   // left beam, inner
    {26, 0, 255, 127, 0},  // right beam, inner
    {28, 2, 255, 63, 0},   // right beam, middle
    {30, 4, 255, 0, 0},    // right beam, outer
};
constexpr int kBeamColumnWidth = 2;

}  // namespace

int depthBand(int y) {
    for (int band = 0; band < kBandCount; ++band) {
        if (y <= kBands[band].lastY) {
            return band;
        }
    }
    return kNoBand;
}

void LaserShot::place(int newX, int newY) {
    if (!active) {
        return;
    }
    x = newX;
    y = newY;
    int newBand = depthBand(newY);
    if (newBand != kNoBand) {
        band = newBand;
    }
}

void LaserShot::update() {
    if (!active) {
        return;
    }
    int current = depthBand(y);
    if (current == 0) {
        active = false;
    } else if (current != kNoBand) {
        y -= kBands[current].stepPixels;
    }
}

void LaserShot::draw(BITMAP* target) const {
    int current = depthBand(y);
    if (!active || current == kNoBand) {
        return;
    }
    int length = kBands[current].lengthPixels;
    for (const BeamColumn& column : kBeamColumns) {
        int left = x + column.dx;
        int top = y + column.dy;
        rectfill(target, left, top, left + kBeamColumnWidth - 1, top + length - 1,
                 makecol(column.red, column.green, column.blue));
    }
}
