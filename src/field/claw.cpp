#include "field/claw.h"

#include <allegro.h>

#include "assets/asset_manifest.h"
#include "assets/sprite_library.h"
#include "field/pool.h"
#include "game/failure.h"
#include "game/game_state.h"

namespace {

constexpr int kFallStep = 4;       // pixels a frame
constexpr int kOutOfSightY = 480;  // a box whose top is here shows nothing
constexpr int kSize = 32;

}  // namespace

void Claw::startUp(SpriteLibrary& library) {
    *this = Claw{};
    sprite = library.load(asset::kClawPicture);
    if (sprite == nullptr) {
        throw kGraphicMissing;
    }
}

void Claw::shutDown(SpriteLibrary& library) {
    library.release(sprite);
    sprite = nullptr;
}

void Claw::place(int newX, int newY) {
    if (active) {
        x = newX;
        y = newY;
    }
}

void Claw::update() {
    // A missed claw keeps its slot until an event clears it, but stops once it
    // is out of sight rather than falling until its y overflows.
    if (y < kOutOfSightY) {
        place(x, y + kFallStep);
    }
}

void Claw::draw(BITMAP* target) const {
    if (active) {
        stretch_sprite(target, sprite, x, y, kSize, kSize);
    }
}

void dropClaw(int x, int y) {
    Claw* claw = firstFree(game.claws);
    if (claw == nullptr) {
        return;
    }
    claw->active = true;
    claw->place(x, y);
}
