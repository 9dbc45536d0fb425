#include "player.h"

#include <allegro.h>

#include <cstdlib>

#include "game/game_state.h"

namespace {

constexpr int kLookAheadFrames = 40;
constexpr int kShipStep = 4;  // pixels a frame

const Ufo* nearestUfoInFlight() {
    const Ufo* nearest = nullptr;
    for (const Ufo& ufo : game.ufos) {
        if (ufo.active && (nearest == nullptr || ufo.y > nearest->y)) {
            nearest = &ufo;
        }
    }
    return nearest;
}

int clampToBounds(int x) {
    return x < 16 ? 16 : x > 400 ? 400 : x;
}

// Whether a ship that keeps stepping by `step` is hit within the look-ahead,
// with UFOs and bullets flying on as they do now.
bool hitWhileMoving(int step) {
    const Starship& ship = game.starship;
    for (int t = 1; t <= kLookAheadFrames; ++t) {
        int x = clampToBounds(ship.x + step * t);
        for (const Ufo& ufo : game.ufos) {
            int ux = ufo.x + ufo.dx * t;
            int uy = ufo.y + 2 * t;
            if (ufo.active && std::abs(ux - x) < 36 && uy > ship.y - 36 && uy < ship.y + 20) {
                return true;
            }
            for (const UfoBullet& bullet : ufo.bullets) {
                double bx = bullet.fx + bullet.vx * t;
                double by = bullet.fy + bullet.vy * t;
                if (bullet.active && bx > x - 12 && bx < x + 36 && by > ship.y - 12 &&
                    by < ship.y + 36) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

void releaseKeys() {
    for (int i = 0; i < KEY_MAX; ++i) {
        key[i] = 0;
    }
}

void aimAndFire() {
    const Starship& ship = game.starship;
    bool pressedLastFrame = key[KEY_LCONTROL] != 0;
    releaseKeys();

    const Ufo* target = nearestUfoInFlight();
    int aimX = ship.x;
    int wanted = 0;
    if (target != nullptr) {
        // Lead the target by where it will be when a shot climbs to it.
        int frames = (ship.y - target->y) / 8;
        aimX = target->x + target->dx * frames;
        wanted = aimX < ship.x - 2 ? -kShipStep : aimX > ship.x + 2 ? kShipStep : 0;
    }
    int step = wanted;
    for (int choice : {wanted, 0, -kShipStep, kShipStep}) {
        if (!hitWhileMoving(choice)) {
            step = choice;
            break;
        }
    }
    key[KEY_LEFT] = step < 0;
    key[KEY_RIGHT] = step > 0;
    // Fire is edge-triggered: press on every other frame.
    if (target != nullptr && std::abs(aimX - ship.x) < 24 && !pressedLastFrame) {
        key[KEY_LCONTROL] = 1;
    }
}
