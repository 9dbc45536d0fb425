// The manifest: one line per file the game loads, in the order start-up loads
// it, with its kind and size. The game's tables and the tests are made from it.
#pragma once

#include <string>
#include <vector>

struct ManifestRow {
    std::string path;  // relative to the output directory
    std::string kind;  // "picture", "font" or "sound"
    std::string size;  // "WxH" in pixels, or seconds with 3 decimals
};

// Writes OUTPUT_DIR/manifest.tsv with the rows in the order of the load-order
// file, the paths the game's start-up loaded. Returns false, saying why on
// stderr, when start-up loads a file twice or one no source makes, or a file
// is made that start-up does not load; with unloadedLast the last is only
// warned of, and such rows follow the loaded ones, so that a new file gets its
// name in the game before the game loads it.
bool writeManifest(const std::string& loadOrderFile, bool unloadedLast,
                   const std::vector<ManifestRow>& made, const std::string& outputDir);
