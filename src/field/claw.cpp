#include "field/claw.h"

#include <allegro.h>

#include "assets/asset_manifest.h"
#include "field/geometry.h"
#include "field/pool.h"
#include "field/sprite_loading.h"
#include "game/game_state.h"

namespace {

constexpr int kFallStep = 4;  // pixels a frame

}  // namespace

void Claw::startUp(SpriteLibrary& library) {
    *this = Claw{};
    loadSprite(library, asset::kClawPicture, sprite);
}

void Claw::shutDown(SpriteLibrary& library) {
    releaseSprite(library, sprite);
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
    if (y < kScreenHeightPixels) {  // a box whose top is lower shows nothing
        place(x, y + kFallStep);
    }
}

void Claw::draw(BITMAP* target) const {
    if (active) {
        stretch_sprite(target, sprite, x, y, kBoxPixels, kBoxPixels);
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
