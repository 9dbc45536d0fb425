// PNG files of our own making, for the desktop icons: true colour with alpha,
// the pixel rows in stored deflate blocks, which every reader takes.
#pragma once

#include <string>

#include "picture_source.h"

// Writes the picture enlarged `scale` times, each pixel a square block, the mask
// colour transparent. Returns false when the file cannot be written.
bool writePng(const std::string& path, const Picture& picture, int scale);
