/*
 * Keeps one loaded BITMAP per path with a use count. load returns a known path's bitmap or loads
 * the file checked and appends it. release counts down and destroys the bitmap at zero, erasing
 * its entry at the same index from all three arrays.
 */
#include "assets/sprite_library.h"

#include <allegro.h>

#include <algorithm>
#include <utility>

#include "assets/asset_check.h"

BITMAP* SpriteLibrary::load(const std::string& path) {
    auto found = std::find(paths.begin(), paths.end(), path);
    if (found != paths.end()) {
        auto index = found - paths.begin();
        ++useCounts[index];
        return bitmaps[index];
    }
    // Memory for the entry comes first: running out of it then leaves the
    // arrays alike and no bitmap without an owner.
    std::string entryPath = path;
    paths.reserve(paths.size() + 1);
    bitmaps.reserve(bitmaps.size() + 1);
    useCounts.reserve(useCounts.size() + 1);
    BITMAP* bitmap = loadCheckedBitmap(path.c_str());
    if (bitmap == nullptr) {
        return nullptr;
    }
    paths.push_back(std::move(entryPath));
    bitmaps.push_back(bitmap);
    useCounts.push_back(1);
    return bitmap;
}

void SpriteLibrary::release(BITMAP* bitmap) {
    if (bitmap == nullptr) {
        return;
    }
    auto found = std::find(bitmaps.begin(), bitmaps.end(), bitmap);
    if (found == bitmaps.end()) {
        return;
    }
    auto index = found - bitmaps.begin();
    // Only the last user's release destroys the bitmap; erasing shifts later entries down alike in
    // each array, so indices stay matched.
    if (--useCounts[index] > 0) {
        return;
    }
    destroy_bitmap(bitmap);
    paths.erase(paths.begin() + index);
    bitmaps.erase(bitmaps.begin() + index);
    useCounts.erase(useCounts.begin() + index);
}

void SpriteLibrary::shutDown() {
    // Assigning empty vectors frees their storage; a bitmap still held is not destroyed here.
    paths = {};
    bitmaps = {};
    useCounts = {};
}
