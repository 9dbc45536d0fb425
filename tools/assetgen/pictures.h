// Pictures: text grids with a palette legend, written as BMP files.
#pragma once

#include <string>

// Writes every picture under outputDir (sprites/..., font/...); reports problems
// on stderr and returns false if any picture could not be made.
bool writePictures(const std::string& sourceDir, const std::string& outputDir);
