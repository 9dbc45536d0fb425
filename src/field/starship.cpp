#include "field/starship.h"

#include <allegro.h>

#include <iterator>

#include "assets/asset_manifest.h"
#include "assets/sound_bank.h"
#include "field/geometry.h"
#include "field/pool.h"
#include "field/scoring.h"
#include "field/sprite_loading.h"
#include "platform/controls.h"
#include "state/game_state.h"

namespace {

constexpr const char* kFramePaths[] = {asset::kStarship1Picture, asset::kStarship2Picture};
constexpr const char* kExplosionPaths[] = {
    asset::kStarshipexplosion1Picture, asset::kStarshipexplosion2Picture,
    asset::kStarshipexplosion3Picture, asset::kStarshipexplosion4Picture};
constexpr int kEngineFrames = 4;        // engineFrame runs 0..3
constexpr int kExplosionEndFrame = 32;  // the count at which the ship leaves play

// Image by engineFrame: each image stays two frames.
constexpr int kEngineImage[kEngineFrames] = {0, 0, 1, 1};
// Image by explosionTimer: each image stays three frames; from 12 on nothing shows.
constexpr int kExplosionImage[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
constexpr int kExplosionShownFrames = sizeof(kExplosionImage) / sizeof(kExplosionImage[0]);

// One way to steer: its direction (-1 left, +1 right), the intent that asks
// for it and the last x the ship may reach that way.
struct Steering {
    int direction;
    bool platform::Controls::*intent;
    int boundX;
};

// Left comes first and wins: while it holds, right is not looked at.
constexpr Steering kSteerings[] = {
    {-1, &platform::Controls::steerLeft, kShipLeftmostX},
    {1, &platform::Controls::steerRight, kShipRightmostX},
};

void steer(Starship& ship, const platform::Controls& controls) {
    for (const Steering& steering : kSteerings) {
        if (controls.*steering.intent) {
            // Still short of the bound on this side.
            if ((steering.boundX - ship.x) * steering.direction > 0) {
                ship.moveTo(ship.x + steering.direction * kShipStepPixels, ship.y);
            }
            return;
        }
    }
}

// The picture the ship shows, or none.
BITMAP* shipImage(const Starship& ship) {
    if (!ship.exploding) {
        return ship.frames[kEngineImage[ship.engineFrame]];
    }
    if (ship.explosionTimer < 0 || ship.explosionTimer >= kExplosionShownFrames) {
        return nullptr;
    }
    return ship.explosionFrames[kExplosionImage[ship.explosionTimer]];
}

}  // namespace

void Starship::startUp(SpriteLibrary& library) {
    loadSpriteGroup(library, kFramePaths, frames, std::size(frames));
    loadSpriteGroup(library, kExplosionPaths, explosionFrames, std::size(explosionFrames));
    exploding = false;
    explosionTimer = 0;
    for (LaserShot& shot : shots) {
        shot = LaserShot{};
    }
    engineFrame = 0;
    x = 0;
    y = 0;
    score = 0;
    lives = kStartUpLives;
}

void Starship::shutDown(SpriteLibrary& library) {
    releaseSpriteGroup(library, frames, std::size(frames));
    releaseSpriteGroup(library, explosionFrames, std::size(explosionFrames));
}

void Starship::moveTo(int newX, int newY) {
    if (exploding || lives <= 0) {
        return;
    }
    x = newX;
    y = newY;
}

void Starship::fire(SoundBank& bank) {
    if (exploding || lives <= 0) {
        return;
    }
    LaserShot* shot = firstFree(shots);
    if (shot == nullptr) {
        return;
    }
    shot->active = true;
    shot->place(x, y - kShotAboveShipPixels);
    bank.play(bank.laser);
}

void Starship::animate() {
    if (exploding) {
        if (explosionTimer >= 0) {
            ++explosionTimer;
        }
        if (explosionTimer == kExplosionEndFrame) {
            explosionTimer = -1;
        }
        return;
    }
    engineFrame = (engineFrame + 1) % kEngineFrames;
}

void Starship::draw(BITMAP* target) const {
    if (lives <= 0) {
        return;
    }
    BITMAP* image = shipImage(*this);
    if (image != nullptr) {
        stretch_sprite(target, image, x, y, kBoxPixels, kBoxPixels);
    }
}

void Starship::clearShots() {
    for (LaserShot& shot : shots) {
        shot.active = false;
    }
}

void steerAndFire(const platform::Controls& controls) {
    Starship& ship = game.starship;
    steer(ship, controls);
    const bool fire = controls.fireHeld;
    if (!game.fireLatch && fire) {
        game.fireLatch = true;
        ship.fire(game.soundBank);
    } else if (!fire) {
        game.fireLatch = false;
    }
}
