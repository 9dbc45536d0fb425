// How the 640 x 480 picture fills a bigger screen: enlarged by the largest
// whole number that fits, each game pixel a solid square, centred, with the
// screen's black around it. Colours go through one table straight into the
// screen's own pixel format, so the picture is converted once, here.
#pragma once

#include <cstdint>
#include <vector>

struct BITMAP;

namespace platform {

// A rectangle of the screen, in screen pixels from its top left corner (of the
// X screen, for the monitors); empty when width or height is 0.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Enlargement {
    int scale = 1;
    int left = 0;  // the picture's top left corner on the screen
    int top = 0;
    int bytesPerPixel = 2;  // of the screen
    // 16-bit colour to the screen's pixel, every one of the 65,536; empty where
    // the screen is 16-bit itself and takes the picture's pixels as they are.
    std::vector<std::uint32_t> colours;
    // The picture as last shown, to enlarge only what changed; empty where the
    // picture goes to the screen as it is, where copying every row costs no
    // more than finding the ones that changed.
    std::vector<std::uint16_t> shown;
    bool shownValid = false;  // false until the first picture is on the screen
};

// The largest whole scale at which the picture fits the screen, at least 1.
int fittingScale(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// Plans a 16-bit picture of the given size on the target (the screen).
Enlargement planEnlargement(int pictureWidth, int pictureHeight, BITMAP* target);

// Writes the picture, enlarged, into the target (only what changed since the
// last call, where the plan keeps a copy); returns the area of the target written.
ScreenArea enlarge(Enlargement& plan, BITMAP* picture, BITMAP* target);

}  // namespace platform
