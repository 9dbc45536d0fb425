// Start-up helper shared by the field's records: fetch a group of pictures
// through the sprite library and check the group once all are asked for.
#pragma once

#include <cstddef>

struct BITMAP;
struct SpriteLibrary;

// Loads paths[i] into bitmaps[i]; throws error code 40 after the whole group
// has been asked for when any is missing.
void loadSpriteGroup(SpriteLibrary& library, const char* const* paths, BITMAP** bitmaps,
                     std::size_t count);
void releaseSpriteGroup(SpriteLibrary& library, BITMAP** bitmaps, std::size_t count);

// A group of one, for a record with a single picture.
void loadSprite(SpriteLibrary& library, const char* path, BITMAP*& bitmap);
void releaseSprite(SpriteLibrary& library, BITMAP*& bitmap);
