#include "screens/backdrop.h"

#include <allegro.h>

#include <cstdlib>

namespace {

constexpr int kLineStarts[kHorizonLineCount] = {280, 300, 320, 360, 420};
constexpr int kStarColumns = 224;  // 2-pixel cells across the 448-pixel field
constexpr int kStarRows = 140;     // 2-pixel cells down to the horizon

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
