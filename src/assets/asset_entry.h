// One file the game loads, as data/manifest.tsv describes it. The build turns
// the manifest into assets/asset_manifest.h: named paths and asset::kManifest.
#pragma once

// A font sheet is a picture the game cuts into characters.
enum class AssetKind { picture, fontSheet, sound };

struct AssetEntry {
    const char* path;  // relative to the data folder
    AssetKind kind;
    int width;         // pixels; 0 for a sound
    int height;        // pixels; 0 for a sound
    int milliseconds;  // length of a sound; 0 for a picture
};
