#include "field/ufo_bullet.h"

#include <allegro.h>

#include "assets/asset_manifest.h"
#include "field/geometry.h"
#include "field/sprite_loading.h"

namespace {

constexpr double kAimSteps = 320.0;  // frames to the aim point at speed 1
// Bullets live only below the horizon, and inside the field with their whole box.
constexpr int kRightmostX = kFieldWidthPixels - kBulletBoxPixels;

// The even pixel a precise position shows at: truncated toward zero, then
// halved and doubled, so -3.5 gives -2.
int evenPixel(double position) {
    return static_cast<int>(position) / 2 * 2;
}

bool outside(int value, int low, int high) {
    return value < low || value > high;
}

}  // namespace

void UfoBullet::startUp(SpriteLibrary& library) {
    *this = UfoBullet{};
    loadSprite(library, asset::kUfobulletPicture, sprite);
}

void UfoBullet::shutDown(SpriteLibrary& library) {
    releaseSprite(library, sprite);
}

void UfoBullet::place(int newX, int newY) {
    if (!active) {
        return;
    }
    x = newX;
    y = newY;
    fx = newX;
    fy = newY;
}

void UfoBullet::aim(int targetX, int targetY, int speed) {
    double k = kAimSteps / speed;
    // The positions are halved before the difference, each truncated toward zero.
    vx = ((targetX / 2 - x / 2) / k) * 2;
    vy = ((targetY / 2 - y / 2) / k) * 2;
}

void UfoBullet::update() {
    // A spent bullet's numbers mean nothing until it is fired again; left to fly
    // on, its position would outgrow an int after weeks of play.
    if (!active) {
        return;
    }
    fx += vx;
    fy += vy;
    x = evenPixel(fx);
    y = evenPixel(fy);
    if (outside(y, kHorizonY, kScreenHeightPixels) || outside(x, 0, kRightmostX)) {
        active = false;
    }
}

void UfoBullet::draw(BITMAP* target) const {
    if (active) {
        stretch_sprite(target, sprite, x, y, kBulletBoxPixels, kBulletBoxPixels);
    }
}
