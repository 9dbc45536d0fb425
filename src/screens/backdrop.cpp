#include "screens/backdrop.h"

#include <allegro.h>

#include <cstdlib>

namespace {

constexpr int kLineStarts[kHorizonLineCount] = {280, 300, 320, 360, 420};
constexpr int kLineThickness = 2;  // rows

// The nearer a line, the faster it comes: the first row whose start the line
// has reached gives its step.
struct LineStep {
    int fromY;
    int stepPixels;
};

constexpr LineStep kLineSteps[] = {
    {kMiddleBandBottomY, 8},
    {kFarBandBottomY, 4},
    {kHorizonY, 2},
};

int nextLineY(int y) {
    // The reset replaces the move: a line is never moved and reset in one frame.
    if (y >= kScreenHeightPixels) {  // a line at or past the bottom goes back
        return kHorizonY;
    }
    for (const LineStep& step : kLineSteps) {
        if (y >= step.fromY) {
            return y + step.stepPixels;
        }
    }
    return y;
}

int randomStarColour() {
    int blue = std::rand() % 256;
    int green = std::rand() % 256;
    int red = std::rand() % 256;
    return makecol(red, green, blue);
}

}  // namespace

void HorizonLines::startUp() {
    for (int i = 0; i < kHorizonLineCount; ++i) {
        y[i] = kLineStarts[i];
    }
}

void Starfield::startUp() {
    for (int i = 0; i < kStarCount; ++i) {
        x[i] = std::rand() % kStarColumns;
        y[i] = std::rand() % kStarRows;
        colour[i] = randomStarColour();
    }
}

void HorizonLines::update() {
    for (int& lineY : y) {
        lineY = nextLineY(lineY);
    }
}

void HorizonLines::draw(BITMAP* target) const {
    int colour = makecol(180, 0, 0);
    for (int lineY : y) {
        for (int row = 0; row < kLineThickness; ++row) {
            hline(target, 0, lineY + row, kFieldRightX, colour);
        }
    }
}

void Starfield::update() {
    for (int i = 0; i < kStarCount; ++i) {
        --y[i];
        if (y[i] < 0) {
            // A new star at the bottom of the sky: its column is rolled before its colour.
            y[i] = kStarRows - 1;
            x[i] = std::rand() % kStarColumns;
            colour[i] = randomStarColour();
        }
    }
}

void Starfield::draw(BITMAP* target) const {
    for (int i = 0; i < kStarCount; ++i) {
        int left = x[i] * kStarCellPixels;
        int top = y[i] * kStarCellPixels;
        rectfill(target, left, top, left + kStarCellPixels - 1, top + kStarCellPixels - 1,
                 colour[i]);
    }
}
