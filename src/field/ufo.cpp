#include "field/ufo.h"

#include "field/sprite_loading.h"

namespace {

constexpr const char* kFramePaths[] = {"sprites/ufo/ufo1.bmp", "sprites/ufo/ufo2.bmp",
                                       "sprites/ufo/ufo3.bmp"};
constexpr const char* kExplosionPaths[] = {
    "sprites/ufo/ufoexplosion1.bmp", "sprites/ufo/ufoexplosion2.bmp",
    "sprites/ufo/ufoexplosion3.bmp", "sprites/ufo/ufoexplosion4.bmp"};
constexpr int kParkedPosition = -60;  // out of sight above the field

}  // namespace

void Ufo::startUp(SpriteLibrary& library) {
    *this = Ufo{};
    loadSpriteGroup(library, kFramePaths, frames, 3);
    loadSpriteGroup(library, kExplosionPaths, explosionFrames, 4);
    for (UfoBullet& bullet : bullets) {
        bullet.startUp(library);
    }
}

void Ufo::shutDown(SpriteLibrary& library) {
    releaseSpriteGroup(library, frames, 3);
    releaseSpriteGroup(library, explosionFrames, 4);
    for (UfoBullet& bullet : bullets) {
        bullet.shutDown(library);
    }
}

void Ufo::park() {
    for (UfoBullet& bullet : bullets) {
        bullet.active = false;
    }
    x = kParkedPosition;
    y = kParkedPosition;
    active = false;
    exploding = true;
}
