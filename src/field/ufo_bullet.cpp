#include "field/ufo_bullet.h"

#include "assets/sprite_library.h"
#include "game/failure.h"

void UfoBullet::startUp(SpriteLibrary& library) {
    *this = UfoBullet{};
    sprite = library.load("sprites/ufo/ufobullet.bmp");
    if (sprite == nullptr) {
        throw kGraphicMissing;
    }
}

void UfoBullet::shutDown(SpriteLibrary& library) {
    library.release(sprite);
    sprite = nullptr;
}
