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

// Writes OUTPUT_DIR/manifest.tsv with the rows in the order the load-order file
// lists their paths. Returns false, saying why on stderr, when a row is not
// listed there, or a listed path is not made.
bool writeManifest(const std::string& loadOrderFile, const std::vector<ManifestRow>& made,
                   const std::string& outputDir);
