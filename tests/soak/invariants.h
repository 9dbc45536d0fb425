// The rules that hold after every frame of every game: counters in their
// ranges, every record within bounds, the pools agreeing with their counters.
#pragma once

#include <string>
#include <vector>

struct BITMAP;

// What start-up left in the sprite library; no frame may change it.
struct LibrarySnapshot {
    std::vector<BITMAP*> bitmaps;
    std::vector<int> useCounts;
};

LibrarySnapshot snapshotSpriteLibrary();

// Every rule the game state breaks now, a line each; empty when all hold.
std::string brokenInvariants(const LibrarySnapshot& library);
