// The one shared store of sprite bitmaps: objects that show the same picture
// ask for it by path and share one BITMAP, counted until the last user gives it back.
#pragma once

#include <string>
#include <vector>

struct BITMAP;

struct SpriteLibrary {
    // Index i of each array describes one entry; entries keep the order of first load.
    std::vector<std::string> paths;
    std::vector<BITMAP*> bitmaps;
    std::vector<int> useCounts;

    // The shared bitmap for the path, or NULL when the file is missing or damaged
    // (nothing is recorded then, so a later call reads the file again).
    BITMAP* load(const std::string& path);
    // Ignores NULL and bitmaps the library does not hold.
    void release(BITMAP* bitmap);
    // Frees the arrays only; every bitmap must have been released before.
    void shutDown();
};
