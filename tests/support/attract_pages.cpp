/*
 * Builds the expected attract frames as Picture values and checks a drawn 16-bit frame against
 * them. Each page function lists its texts, with sheet and position, and the logo's place and
 * width. showsPicture paints that picture alone on black with paint, splits it into named regions
 * with regionsOf, and compares pixel by pixel. The regions are one per character cell, one for the
 * logo, then the whole screen. Each pixel is judged only in the first region that covers it, so
 * the closing whole-screen region covers just what every text and logo region left out.
 */
#include "attract_pages.h"

#include <allegro.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace attract {

// Pointers to FontSet's sheet bitmaps in the order of the Sheet enum, so a Sheet value picks the
// matching field: fonts.*kSheetFields[blue] is fonts.blue.
BITMAP* FontSet::*const kSheetFields[kSheetCount] = {
    &FontSet::plain, &FontSet::red,    &FontSet::blue,
    &FontSet::green, &FontSet::yellow, &FontSet::other,
};

namespace {

// The line typed out on the first pages; its 20 characters match kExpectedPresentsLength, so
// presents(kExpectedPresentsLength) gives it whole.
constexpr std::string_view kExpectedPresents = "Brindlecove Presents";

}  // namespace

Text presents(int characters, Sheet sheet) {
    // substr clamps the count to the line, so any count of 20 or more gives the whole line;
    // presents(5) is the first five characters at (148, 96), in plain unless a sheet is given.
    return {sheet, kExpectedPresents.substr(0, characters), 148, 96};
}

// One frame of the typing: only the first `characters` of the line, and no logo because
// logoColumns stays 0.
Picture typingPage(int characters) {
    return {{presents(characters)}};
}

Picture logoPage(int logoX, int logoColumns) {
    // The whole line in plain, with the logo's left logoColumns columns drawn from logoX; paint
    // and regionsOf both read only those columns.
    return {{presents(kExpectedPresentsLength)}, logoX, logoColumns};
}

Picture titlePage(bool promptShown, Sheet presentsSheet) {
    Picture picture{{presents(kExpectedPresentsLength, presentsSheet),
                     {blue,
                      "\xA9"
                      "2026 Velto Marsk",
                      160, 320}},
                    200,
                    kExpectedLogoWidth};
    if (promptShown) {
        picture.texts.push_back({red, "Press enter to play!", 148, 352});
    }
    return picture;
}

// Headings in colour sheets at x 96, names in plain at x 128 on the row 16 pixels below their
// heading, and no logo.
const Picture kCreditsPage = {{
    {yellow, "Developed by", 96, 32},
    {plain, "Velto Marsk Interactive", 128, 48},
    {yellow, "Designed and Programmed by", 96, 80},
    {plain, "Orrin Kestel", 128, 96},
    {yellow, "Graphics and Sound by", 96, 128},
    {plain, "Orrin Kestel", 128, 144},
    {green, "Produced by", 96, 192},
    {plain, "Velto Marsk", 128, 208},
    {blue, "Released by", 96, 256},
    {plain, "www.brindlecove.example", 128, 272},
    {red, "Special Thanks", 96, 320},
    {plain, "Maribel Osk", 128, 336},
    {plain, "Tuomo Varga", 128, 352},
    {plain, "Ines Daltry", 128, 368},
}};

namespace {

// Names for failure messages, in the Sheet enum's order so that kSheetNames[text.sheet] matches
// the sheet used.
const char* const kSheetNames[kSheetCount] = {"plain", "red", "blue", "green", "yellow", "other"};

// A part of the screen the picture names, and what it should hold.
struct Region {
    std::string name;
    int x;
    int y;
    int width;
    int height;
};

// One region per character cell, each 16 by 16 at text.x + 16 * i: a three-character text at x 148
// gives cells at 148, 164 and 180. The logo region is added only when columns show. It is twice
// the columns wide and 102 pixels tall at y 128, so 109 columns give 218 pixels.
std::vector<Region> regionsOf(const Picture& picture) {
    std::vector<Region> regions;
    for (const Text& text : picture.texts) {
        for (std::size_t i = 0; i < text.text.size(); ++i) {
            std::ostringstream name;
            name << "cell " << i << " of \"" << text.text << "\" in " << kSheetNames[text.sheet];
            regions.push_back(
                {name.str(), text.x + kCell * static_cast<int>(i), text.y, kCell, kCell});
        }
    }
    if (picture.logoColumns > 0) {
        std::ostringstream name;
        name << "the logo's left " << picture.logoColumns << " columns at x " << picture.logoX;
        regions.push_back({name.str(), picture.logoX, kExpectedLogoY,
                           kExpectedLogoScale * picture.logoColumns,
                           kExpectedLogoScale * kExpectedLogoHeight});
    }
    return regions;
}

// Each character's cell copied with its mask, each logo pixel as a 2 x 2 block.
BITMAP* paint(const Picture& picture, int width, int height, BITMAP* const sheets[kSheetCount],
              BITMAP* logo) {
    // Made at the screen's size and cleared to black, so anything the picture does not draw is
    // expected black.
    BITMAP* expected = create_bitmap(width, height);
    clear_bitmap(expected);
    for (const Text& text : picture.texts) {
        for (std::size_t i = 0; i < text.text.size(); ++i) {
            // A character for which glyphCellX gives a negative column has nothing drawn, and its
            // cell is expected black.
            int cellX = glyphCellX(static_cast<unsigned char>(text.text[i]));
            if (cellX >= 0) {
                // masked_blit leaves out the sheet's mask-colour pixels, so the cell holds the
                // glyph on black.
                masked_blit(sheets[text.sheet], expected, cellX, 0,
                            text.x + kCell * static_cast<int>(i), text.y, kCell, kCell);
            }
        }
    }
    // Runs for every picture, but with logoColumns 0 the inner loop never runs. Each target pixel
    // reads the logo pixel at half its offset: offset (5, 3) takes logo pixel (2, 1), so every
    // logo pixel fills a 2 x 2 block.
    for (int y = 0; y < kExpectedLogoScale * kExpectedLogoHeight; ++y) {
        for (int x = 0; x < kExpectedLogoScale * picture.logoColumns; ++x) {
            int colour = getpixel(logo, x / kExpectedLogoScale, y / kExpectedLogoScale);
            // The logo's mask colour is skipped, so black stays under its transparent parts.
            if (colour != bitmap_mask_color(logo)) {
                putpixel(expected, picture.logoX + x, kExpectedLogoY + y, colour);
            }
        }
    }
    return expected;
}

// Counts for one region, used in its failure line: how many of its pixels differ, and how many are
// lit in each picture.
struct Tally {
    int differing = 0;
    int expectedLit = 0;  // pixels that should not be black
    int shownLit = 0;
};

}  // namespace

::testing::AssertionResult showsPicture(BITMAP* shown, const Picture& picture,
                                        BITMAP* const sheets[kSheetCount], BITMAP* logo) {
    // The pixel loop reads with _getpixel16, which reads raw 16-bit memory, so another depth or a
    // video bitmap is refused before anything is read.
    if (bitmap_color_depth(shown) != 16 || is_video_bitmap(shown)) {
        return ::testing::AssertionFailure() << "not a 16-bit memory bitmap";
    }
    BITMAP* expected = paint(picture, shown->w, shown->h, sheets, logo);
    std::vector<Region> regions = regionsOf(picture);
    // Added last, so the screen region takes only pixels that no text cell or the logo claimed,
    // and reports any drawing there.
    regions.push_back({"the screen outside those (all black)", 0, 0, shown->w, shown->h});
    // One flag per screen pixel, set once a region has judged it, so overlapping regions never
    // count a pixel twice.
    std::vector<char> counted(static_cast<std::size_t>(shown->w * shown->h), 0);
    std::ostringstream faults;
    int faultyRegions = 0;
    for (const Region& region : regions) {
        Tally tally;
        int firstX = -1;
        int firstY = -1;
        // Region bounds are clipped to the screen, so a cell partly off the screen checks only its
        // visible pixels.
        for (int y = std::max(region.y, 0); y < std::min(region.y + region.height, shown->h); ++y) {
            for (int x = std::max(region.x, 0); x < std::min(region.x + region.width, shown->w);
                 ++x) {
                std::size_t at = static_cast<std::size_t>(y * shown->w + x);
                if (counted[at]) {
                    continue;
                }
                counted[at] = 1;
                // Read straight from the 16-bit memory bitmaps: a whole screen per
                // frame checked adds up under the sanitizers.
                int want = _getpixel16(expected, x, y);
                int got = _getpixel16(shown, x, y);
                tally.expectedLit += want != 0;
                tally.shownLit += got != 0;
                // Post-increment: only the first differing pixel sees 0 and records its place.
                if (want != got && tally.differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        // Every faulty region is counted, but only the first six are described; the total in the
        // message still counts them all.
        if (tally.differing > 0 && faultyRegions++ < 6) {
            faults << "\n  " << region.name << ": " << tally.expectedLit
                   << " pixels should be lit, " << tally.shownLit << " are; " << tally.differing
                   << " differ, the first at (" << firstX << ", " << firstY << ")";
        }
    }
    // The expected picture belongs to this function and is freed before either result is returned.
    destroy_bitmap(expected);
    if (faultyRegions == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << faultyRegions << " parts of the screen differ:" << faults.str();
}

}  // namespace attract
