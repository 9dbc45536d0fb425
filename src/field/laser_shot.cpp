#include "field/laser_shot.h"

namespace {

constexpr int kHorizonY = 280;
constexpr int kScreenBottom = 480;

}  // namespace

int depthBand(int y) {
    if (y <= kHorizonY) {
        return 0;
    }
    if (y <= 320) {
        return 1;
    }
    if (y <= 400) {
        return 2;
    }
    if (y <= kScreenBottom) {
        return 3;
    }
    return -1;
}

void LaserShot::place(int newX, int newY) {
    if (!active) {
        return;
    }
    x = newX;
    y = newY;
    int newBand = depthBand(newY);
    if (newBand >= 0) {
        band = newBand;
    }
}
