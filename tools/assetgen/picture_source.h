// Reads one picture source: text grids of palette characters, turned into the
// pixels of the bitmaps the source names. The format is described in picture_source.cpp.
#pragma once

#include <string>
#include <vector>

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The library's mask colour: pixels of this colour are not drawn.
constexpr Rgb kMaskRgb = {255, 0, 255};

struct Picture {
    std::string path;  // relative to the output directory
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top left
    std::string origin;       // "file:line" of the line that asked for it
};

// Adds the source's pictures to the list; on a fault adds none and returns
// "file:line: what is wrong" instead of an empty string. Every path must end in
// the extension.
std::string readPictureSource(const std::string& file, std::vector<Picture>& pictures,
                              const std::string& extension = ".bmp");
