/*
 * Copies the game's 16-bit picture to the screen, enlarged by a whole-number scale and centred.
 * planEnlargement fixes the scale, margins and bytes per pixel for one opened screen. On a 16-bit
 * screen at scale 1 it leaves its tables empty, and enlarge then copies raw rows. Otherwise it
 * builds a table from each 16-bit colour to the screen's pixel value, plus a copy of the picture
 * last shown. enlarge then redraws only the changed span of each row, through the table, repeats
 * it down scale rows, and returns the rectangle it touched so the caller pushes only that.
 */
#include "platform/enlargement.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// One entry for each 16-bit pixel value, so a pixel indexes the table directly.
constexpr int kColourCount = 65536;

// The span of pixels in which two rows differ; false when they are equal.
bool changedSpan(const std::uint16_t* now, const std::uint16_t* before, int width, int& first,
                 int& last) {
    // The whole row is compared first, and only a row that differs is scanned from both ends, so
    // both loops stop inside the row.
    if (std::memcmp(now, before, width * sizeof *now) == 0) {
        return false;
    }
    first = 0;
    while (now[first] == before[first]) {
        ++first;
    }
    // Rows A B C D and A X C Y give first 1 and last 3; pixel 2 is redrawn although unchanged,
    // because the span covers it.
    last = width - 1;
    while (now[last] == before[last]) {
        --last;
    }
    return true;
}

// One row of the span, each pixel written `Scale` times through the table;
// stores of a fixed size let the compiler write whole pixels, three bytes for
// a 24-bit screen, and a fixed scale lets it unroll the repeats.
template <int Bytes, int Scale>
void widenRow(std::uint8_t* out, const std::uint16_t* in, int count, const std::uint32_t* colours) {
    // Copying only Bytes bytes of each 32-bit entry lets one table serve 2-, 3- and 4-byte
    // screens.
    for (int i = 0; i < count; ++i) {
        const std::uint32_t pixel = colours[in[i]];
        for (int k = 0; k < Scale; ++k) {
            std::memcpy(out, &pixel, Bytes);
            out += Bytes;
        }
    }
}

template <int Bytes>
void widenRow(int scale, std::uint8_t* out, const std::uint16_t* in, int count,
              const std::uint32_t* colours) {
    // Scales 1 to 3 get unrolled copies; any larger scale writes each pixel once and copies it
    // across the rest.
    switch (scale) {
        case 1:
            widenRow<Bytes, 1>(out, in, count, colours);
            break;
        case 2:
            widenRow<Bytes, 2>(out, in, count, colours);
            break;
        case 3:
            widenRow<Bytes, 3>(out, in, count, colours);
            break;
        default:
            for (int i = 0; i < count; ++i) {
                widenRow<Bytes, 1>(out, in + i, 1, colours);
                // At scale 4 with 2 bytes, the pixel written at byte 0 is copied to bytes 2, 4 and
                // 6, and out then moves on 8 bytes.
                for (int k = 1; k < scale; ++k) {
                    std::memcpy(out + k * Bytes, out, Bytes);
                }
                out += scale * Bytes;
            }
            break;
    }
}

void widenRow(const Enlargement& plan, std::uint8_t* out, const std::uint16_t* in, int count) {
    const std::uint32_t* colours = plan.colours.data();
    // Any other size, 4 bytes included, is written as four bytes.
    switch (plan.bytesPerPixel) {
        case 2:
            widenRow<2>(plan.scale, out, in, count, colours);
            break;
        case 3:
            widenRow<3>(plan.scale, out, in, count, colours);
            break;
        default:
            widenRow<4>(plan.scale, out, in, count, colours);
            break;
    }
}

}  // namespace

// The largest whole factor that fits both ways, and at least 1 on a screen smaller than the
// picture: 1920x1080 for 320x240 gives min(6, 4) = 4.
int fittingScale(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight) {
    return std::max(1, std::min(screenWidth / pictureWidth, screenHeight / pictureHeight));
}

Enlargement planEnlargement(int pictureWidth, int pictureHeight, BITMAP* target) {
    Enlargement plan;
    plan.scale = fittingScale(target->w, target->h, pictureWidth, pictureHeight);
    // With those numbers, 1920 - 4*320 leaves 640, so 320 on each side; max keeps a screen that is
    // too small at its top-left corner.
    plan.left = std::max(0, (target->w - plan.scale * pictureWidth) / 2);
    plan.top = std::max(0, (target->h - plan.scale * pictureHeight) / 2);
    const int depth = bitmap_color_depth(target);
    // Rounds up to whole bytes: 15 or 16 bits give 2, 24 gives 3 and 32 gives 4.
    plan.bytesPerPixel = (depth + 7) / 8;
    // Same layout and no enlarging, so the table and the shown copy are never built, and enlarge
    // copies rows as they are.
    if (depth == 16 && plan.scale == 1) {
        return plan;
    }
    plan.colours.resize(kColourCount);
    for (int colour = 0; colour < kColourCount; ++colour) {
        plan.colours[colour] = static_cast<std::uint32_t>(
            makecol_depth(depth, getr16(colour), getg16(colour), getb16(colour)));
    }
    // enlarge redraws every row in full until it has set shownValid.
    plan.shown.resize(static_cast<std::size_t>(pictureWidth) * pictureHeight);
    return plan;
}

ScreenArea enlarge(Enlargement& plan, BITMAP* picture, BITMAP* target) {
    const int scale = plan.scale;
    const int bytes = plan.bytesPerPixel;
    // Clipped to the screen in whole source pixels, so a screen smaller than the picture shows
    // only the part that fits.
    const int width = std::min(picture->w, (target->w - plan.left) / scale);
    const int height = std::min(picture->h, (target->h - plan.top) / scale);
    // Raw copy: every row goes out each frame, and the whole area is reported.
    if (plan.shown.empty()) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(target->line[plan.top + y] + plan.left * bytes, picture->line[y],
                        width * bytes);
        }
        return ScreenArea{plan.left, plan.top, width, height};
    }
    int firstRow = -1;
    int lastRow = -1;
    int leftmost = width;
    int rightmost = -1;
    for (int y = 0; y < height; ++y) {
        const auto* now = reinterpret_cast<const std::uint16_t*>(picture->line[y]);
        std::uint16_t* shownRow = &plan.shown[y * picture->w];
        int first = 0;
        int last = width - 1;
        // Before shownValid is set, first and last keep 0 and width - 1, so the whole row is
        // drawn.
        if (plan.shownValid && !changedSpan(now, shownRow, width, first, last)) {
            continue;
        }
        const int count = last - first + 1;
        const int screenY = plan.top + y * scale;
        const int offset = (plan.left + first * scale) * bytes;
        std::uint8_t* out = target->line[screenY] + offset;
        widenRow(plan, out, now + first, count);
        // The remaining screen rows of this pixel row are byte copies of the first one.
        for (int k = 1; k < scale; ++k) {
            std::memcpy(target->line[screenY + k] + offset, out, count * scale * bytes);
        }
        // Records what the screen now shows, for the redrawn span only.
        std::memcpy(shownRow + first, now + first, count * sizeof *now);
        if (firstRow < 0) {
            firstRow = y;
        }
        lastRow = y;
        leftmost = std::min(leftmost, first);
        rightmost = std::max(rightmost, last);
    }
    plan.shownValid = true;
    // Nothing changed: an empty area, which pushScreenArea passes over.
    if (firstRow < 0) {
        return ScreenArea{};
    }
    // One changed row at y = 10, pixels 5 to 7, with scale 4, left 320 and top 60, gives the area
    // (340, 100, 12, 4).
    return ScreenArea{plan.left + leftmost * scale, plan.top + firstRow * scale,
                      (rightmost - leftmost + 1) * scale, (lastRow - firstRow + 1) * scale};
}

}  // namespace platform
