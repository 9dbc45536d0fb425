#include "field/claw.h"

#include "assets/sprite_library.h"
#include "game/failure.h"

void Claw::startUp(SpriteLibrary& library) {
    *this = Claw{};
    sprite = library.load("sprites/claw/claw.bmp");
    if (sprite == nullptr) {
        throw kGraphicMissing;
    }
}

void Claw::shutDown(SpriteLibrary& library) {
    library.release(sprite);
    sprite = nullptr;
}
