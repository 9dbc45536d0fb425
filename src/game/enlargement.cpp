/*
 * Draws a 16-bit picture onto a target bitmap, enlarged by a whole-number scale and centred,
 * redrawing only what changed since the last call. planEnlargement works out, once per target, the
 * scale, the margins, the bytes per screen pixel, a colour table when the target is not 16-bit,
 * and a copy of the shown picture when the target rows cannot serve as one. enlarge then compares
 * each picture row with that copy, or with the target row itself, and widens only the span that
 * differs. It returns the screen rectangle it wrote, and an empty area when nothing changed.
 */
#include "game/enlargement.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

namespace {

// One entry for each 16-bit value, so any pixel of the picture indexes the table directly.
constexpr int kColourCount = 65536;

// The span of pixels in which two rows differ; false when they are equal.
bool changedSpan(const std::uint16_t* now, const std::uint16_t* before, int width, int& first,
                 int& last) {
    // Equal rows cost a single compare; once the rows are known to differ, both scans below must
    // stop inside the row, so neither needs a bound. Rows of 10 that differ only at pixels 3 and 7
    // give first 3 and last 7.
    if (std::memcmp(now, before, width * sizeof *now) == 0) {
        return false;
    }
    first = 0;
    while (now[first] == before[first]) {
        ++first;
    }
    last = width - 1;
    while (now[last] == before[last]) {
        --last;
    }
    return true;
}

// One row of the span, each pixel written `scale` times; stores of a fixed
// size let the compiler write whole pixels, three bytes for a 24-bit screen.
template <int Bytes>
void widenRow(std::uint8_t* out, const std::uint16_t* in, int count, int scale,
              const std::uint32_t* colours) {
    for (int i = 0; i < count; ++i) {
        std::uint32_t pixel = colours != nullptr ? colours[in[i]] : in[i];
        for (int k = 0; k < scale; ++k) {
            std::memcpy(out, &pixel, Bytes);
            out += Bytes;
        }
    }
}

// Picks the store size from the depth: 2 and 3 bytes have their own instantiation, and any other
// value takes 4-byte stores.
void widenRow(int bytesPerPixel, std::uint8_t* out, const std::uint16_t* in, int count, int scale,
              const std::uint32_t* colours) {
    switch (bytesPerPixel) {
        case 2:
            widenRow<2>(out, in, count, scale, colours);
            break;
        case 3:
            widenRow<3>(out, in, count, scale, colours);
            break;
        default:
            widenRow<4>(out, in, count, scale, colours);
            break;
    }
}

}  // namespace

// The largest whole scale at which the picture fits both ways, never below 1: a 1920 x 1080 screen
// and a 640 x 480 picture give min(3, 2) = 2.
int fittingScale(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight) {
    return std::max(1, std::min(screenWidth / pictureWidth, screenHeight / pictureHeight));
}

Enlargement planEnlargement(int pictureWidth, int pictureHeight, BITMAP* target) {
    Enlargement plan;
    plan.scale = fittingScale(target->w, target->h, pictureWidth, pictureHeight);
    // Centres the enlarged picture: at scale 2 on 1920 x 1080, left is (1920 - 1280) / 2 = 320 and
    // top is (1080 - 960) / 2 = 60; a picture wider than the target gets a margin of 0.
    plan.left = std::max(0, (target->w - plan.scale * pictureWidth) / 2);
    plan.top = std::max(0, (target->h - plan.scale * pictureHeight) / 2);
    int depth = bitmap_color_depth(target);
    // Depth rounded up to whole bytes: 15 and 16 give 2, 24 gives 3, 32 gives 4.
    plan.bytesPerPixel = (depth + 7) / 8;
    // At depth 16 pixels go across unchanged and the table stays empty; every other depth, 15
    // included, maps each 16-bit value to the target's own colour.
    if (depth != 16) {
        plan.colours.resize(kColourCount);
        for (int colour = 0; colour < kColourCount; ++colour) {
            plan.colours[colour] = static_cast<std::uint32_t>(
                makecol_depth(depth, getr16(colour), getg16(colour), getb16(colour)));
        }
    }
    // The target rows hold the picture pixel for pixel only at scale 1 without conversion;
    // otherwise they cannot be compared with it, so a copy is kept.
    if (!plan.colours.empty() || plan.scale > 1) {
        plan.shown.resize(static_cast<std::size_t>(pictureWidth) * pictureHeight);
    }
    return plan;
}

ScreenArea enlarge(Enlargement& plan, BITMAP* picture, BITMAP* target) {
    const int scale = plan.scale;
    const int bytes = plan.bytesPerPixel;
    // Clipped to what fits right of and below the margins at this scale, so a picture larger than
    // the target draws only its top-left part.
    const int width = std::min(picture->w, (target->w - plan.left) / scale);
    const int height = std::min(picture->h, (target->h - plan.top) / scale);
    const std::uint32_t* colours = plan.colours.empty() ? nullptr : plan.colours.data();
    // Start values that mean nothing drawn yet; each drawn row widens them into the changed
    // rectangle.
    int firstRow = -1;
    int lastRow = -1;
    int leftmost = width;
    int rightmost = -1;
    for (int y = 0; y < height; ++y) {
        const auto* now = reinterpret_cast<const std::uint16_t*>(picture->line[y]);
        const int screenY = plan.top + y * scale;
        // The copy is indexed by picture->w, so the picture must have the width the plan was made
        // for.
        std::uint16_t* shownRow = plan.shown.empty() ? nullptr : &plan.shown[y * picture->w];
        // Without a copy of its own, the screen row holds the picture as it is.
        const std::uint16_t* before =
            shownRow != nullptr
                ? shownRow
                : reinterpret_cast<const std::uint16_t*>(target->line[screenY]) + plan.left;
        int first = 0;
        int last = width - 1;
        // Until shownValid is set, nothing is compared and every row is drawn whole, from 0 to
        // width - 1.
        if (plan.shownValid && !changedSpan(now, before, width, first, last)) {
            continue;
        }
        const int count = last - first + 1;
        // Bytes from the row start to the span's first screen pixel: left 320, first 5, scale 2
        // and 4 bytes give (320 + 10) * 4 = 1320.
        const int offset = (plan.left + first * scale) * bytes;
        std::uint8_t* out = target->line[screenY] + offset;
        widenRow(bytes, out, now + first, count, scale, colours);
        // The remaining scale - 1 screen rows of this picture row are copies of the one just
        // widened.
        for (int k = 1; k < scale; ++k) {
            std::memcpy(target->line[screenY + k] + offset, out, count * scale * bytes);
        }
        if (shownRow != nullptr) {
            // Only the changed span needs refreshing; the rest of the copy already equals the
            // picture.
            std::memcpy(shownRow + first, now + first, count * sizeof *now);
        }
        if (firstRow < 0) {
            firstRow = y;
        }
        lastRow = y;
        leftmost = std::min(leftmost, first);
        rightmost = std::max(rightmost, last);
    }
    // After one pass the copy, or the target, matches the picture, so later calls may compare
    // against it.
    plan.shownValid = true;
    if (firstRow < 0) {
        return ScreenArea{};
    }
    // Converts picture coordinates to screen pixels by the scale and margins; the rectangle covers
    // every changed span, and with it any unchanged pixels between them.
    return ScreenArea{plan.left + leftmost * scale, plan.top + firstRow * scale,
                      (rightmost - leftmost + 1) * scale, (lastRow - firstRow + 1) * scale};
}
