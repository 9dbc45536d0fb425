#include "field/starship.h"

#include "field/sprite_loading.h"

namespace {

constexpr const char* kFramePaths[] = {"sprites/starship/starship1.bmp",
                                       "sprites/starship/starship2.bmp"};
constexpr const char* kExplosionPaths[] = {
    "sprites/starship/starshipexplosion1.bmp", "sprites/starship/starshipexplosion2.bmp",
    "sprites/starship/starshipexplosion3.bmp", "sprites/starship/starshipexplosion4.bmp"};
constexpr int kStartLives = 3;

}  // namespace

void Starship::startUp(SpriteLibrary& library) {
    loadSpriteGroup(library, kFramePaths, frames, 2);
    loadSpriteGroup(library, kExplosionPaths, explosionFrames, 4);
    exploding = false;
    explosionTimer = 0;
    for (LaserShot& shot : shots) {
        shot = LaserShot{};
    }
    engineFrame = 0;
    x = 0;
    y = 0;
    score = 0;
    lives = kStartLives;
}

void Starship::shutDown(SpriteLibrary& library) {
    releaseSpriteGroup(library, frames, 2);
    releaseSpriteGroup(library, explosionFrames, 4);
}

void Starship::moveTo(int newX, int newY) {
    if (exploding || lives <= 0) {
        return;
    }
    x = newX;
    y = newY;
}
