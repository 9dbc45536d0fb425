// Pictures: text grids with a palette legend, written as BMP files.
#pragma once

#include <string>
#include <vector>

#include "manifest.h"

// Writes every picture under outputDir (sprites/..., font/...) and adds a row for
// each to made; reports problems on stderr and returns false if any picture
// could not be made.
bool writePictures(const std::string& sourceDir, const std::string& outputDir,
                   std::vector<ManifestRow>& made);
