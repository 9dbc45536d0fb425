/*
 * Loads and releases groups of pictures through the sprite library for the field's records. The
 * single-picture pair wraps the group pair with a count of one. A load asks for every path even
 * after one comes back null, and only then throws.
 */
#include "field/sprite_loading.h"

#include "assets/sprite_library.h"
#include "platform/failure.h"

void loadSpriteGroup(SpriteLibrary& library, const char* const* paths, BITMAP** bitmaps,
                     std::size_t count) {
    bool complete = true;
    for (std::size_t i = 0; i < count; ++i) {
        bitmaps[i] = library.load(paths[i]);
        complete = complete && bitmaps[i] != nullptr;
    }
    if (!complete) {
        throw platform::kGraphicMissing;
    }
}

void releaseSpriteGroup(SpriteLibrary& library, BITMAP** bitmaps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        library.release(bitmaps[i]);
        bitmaps[i] = nullptr;
    }
}

void loadSprite(SpriteLibrary& library, const char* path, BITMAP*& bitmap) {
    // &path and &bitmap serve as one-element arrays, so the group code writes straight into the
    // caller's pointer.
    loadSpriteGroup(library, &path, &bitmap, 1);
}

void releaseSprite(SpriteLibrary& library, BITMAP*& bitmap) {
    releaseSpriteGroup(library, &bitmap, 1);
}
