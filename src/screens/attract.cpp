// The attract sequence between games: one counter, below kAttractFrames, picks
// the page and how far the typing, the sliding and the unrolling of the logo
// have come.
#include "screens/attract.h"

#include <allegro.h>

#include <iterator>
#include <string_view>

#include "field/geometry.h"
#include "game/game_state.h"

namespace {

enum class Page { typing, slidingLogo, unrollingLogo, title, credits, none };

struct PageBound {
    int below;  // first counter value past the page
    Page page;
};

// Counter values at which each page begins.
constexpr int kSlideStart = 90;    // the logo at x 0
constexpr int kUnrollStart = 170;  // no column of the logo shown
constexpr int kTitleStart = 197;
constexpr int kCreditsStart = 700;

constexpr PageBound kPages[] = {
    {kSlideStart, Page::typing},        {kUnrollStart, Page::slidingLogo},
    {kTitleStart, Page::unrollingLogo}, {kCreditsStart, Page::title},
    {kAttractFrames, Page::credits},
};

constexpr int kTypingStepFrames = 5;
// Characters of the presents line shown in each typing step; 4 and 12 are
// skipped, so the line never stops on a half-typed blank.
constexpr int kTypedCounts[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20};

constexpr int kSlideStep = 8;          // pixels per frame
constexpr int kUnrollStep = 4;         // logo columns per frame
constexpr int kPromptBlinkFrames = 8;  // frames: four with the prompt, four without
constexpr int kBlinkShownFrames = 4;
constexpr int kSteadyPromptFrom = 400;

constexpr int kLogoScale = 2;
constexpr int kLogoX = 200;  // final place, top left
constexpr int kLogoY = 128;

struct PlacedText {
    std::string_view text;
    BITMAP* FontSet::*sheet;
    int x;
    int y;
};

// Drawn with whatever sheet is current.
constexpr std::string_view kPresents = "Brindlecove Presents";
constexpr int kPresentsX = 148;
constexpr int kPresentsY = 96;
constexpr PlacedText kPrompt = {"Press enter to play!", &FontSet::red, 148, 352};
// The sign's escape is closed before the year, whose digits would extend it.
constexpr PlacedText kCopyright = {
    "\xA9"
    "2026 Velto Marsk",
    &FontSet::blue, 160, 320};

constexpr PlacedText kCredits[] = {
    {"Developed by", &FontSet::yellow, 96, 32},
    {"Velto Marsk Interactive", &FontSet::plain, 128, 48},
    {"Designed and Programmed by", &FontSet::yellow, 96, 80},
    {"Orrin Kestel", &FontSet::plain, 128, 96},
    {"Graphics and Sound by", &FontSet::yellow, 96, 128},
    {"Orrin Kestel", &FontSet::plain, 128, 144},
    {"Produced by", &FontSet::green, 96, 192},
    {"Velto Marsk", &FontSet::plain, 128, 208},
    {"Released by", &FontSet::blue, 96, 256},
    {"www.brindlecove.example", &FontSet::plain, 128, 272},
    {"Special Thanks", &FontSet::red, 96, 320},
    {"Maribel Osk", &FontSet::plain, 128, 336},
    {"Tuomo Varga", &FontSet::plain, 128, 352},
    {"Ines Daltry", &FontSet::plain, 128, 368},
};

// Letters, digits and these are all the font sheets hold; any other byte would
// leave a gap in the line.
constexpr std::string_view kSignsWithCells = " .?!+-$%()\"\xA9";

constexpr bool drawable(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kSignsWithCells.find(c) != std::string_view::npos;
}

constexpr bool showsWhole(std::string_view text, int x) {
    for (char c : text) {
        if (!drawable(c)) {
            return false;
        }
    }
    return x >= 0 && x + kCellSize * static_cast<int>(text.size()) <= kScreenWidthPixels;
}

constexpr bool allShowWhole() {
    for (const PlacedText& line : kCredits) {
        if (!showsWhole(line.text, line.x)) {
            return false;
        }
    }
    return showsWhole(kPresents, kPresentsX) && showsWhole(kPrompt.text, kPrompt.x) &&
           showsWhole(kCopyright.text, kCopyright.x);
}

static_assert(allShowWhole(), "an attract text runs off the screen or has a byte without a glyph");
constexpr int kPresentsLength = static_cast<int>(kPresents.size());
static_assert(kTypedCounts[std::size(kTypedCounts) - 1] == kPresentsLength);
static_assert(std::size(kTypedCounts) * kTypingStepFrames == kPages[0].below);

Page pageAt(int t) {
    for (const PageBound& bound : kPages) {
        if (t < bound.below) {
            return bound.page;
        }
    }
    return Page::none;
}

int typedCount(int t) {
    return kTypedCounts[t / kTypingStepFrames];
}

void drawPresents(int characters) {
    game.fontSet.drawText(game.backBuffer, kPresents.substr(0, characters), kPresentsX, kPresentsY);
}

void drawLine(const PlacedText& line) {
    game.fontSet.use(game.fontSet.*line.sheet);
    game.fontSet.drawText(game.backBuffer, line.text, line.x, line.y);
}

// The left `columns` columns of the logo at double size; the library draws
// nothing for zero columns.
void drawLogoColumns(int columns, int x) {
    masked_stretch_blit(game.logo, game.backBuffer, 0, 0, columns, kLogoHeight, x, kLogoY,
                        kLogoScale * columns, kLogoScale * kLogoHeight);
}

void drawTitlePage(int t) {
    bool blinking = t < kSteadyPromptFrom;
    if (!blinking || t % kPromptBlinkFrames < kBlinkShownFrames) {
        drawLine(kPrompt);
    }
    // While the prompt blinks, the presents line takes the prompt's red with it.
    if (!blinking) {
        game.fontSet.use(game.fontSet.plain);
    }
    drawPresents(kPresentsLength);
    drawLine(kCopyright);
    stretch_sprite(game.backBuffer, game.logo, kLogoX, kLogoY, kLogoScale * kLogoWidth,
                   kLogoScale * kLogoHeight);
}

}  // namespace

void drawAttractScreen() {
    game.soundBank.stopBackground();
    clear_bitmap(game.backBuffer);
    game.fontSet.use(game.fontSet.plain);
    int t = game.attractCounter;
    switch (pageAt(t)) {
        case Page::typing:
            drawPresents(typedCount(t));
            break;
        case Page::slidingLogo:
            drawPresents(kPresentsLength);
            drawLogoColumns(kLogoWidth, kSlideStep * (t - kSlideStart));
            break;
        case Page::unrollingLogo:
            drawPresents(kPresentsLength);
            drawLogoColumns(kUnrollStep * (t - kUnrollStart), kLogoX);
            break;
        case Page::title:
            drawTitlePage(t);
            break;
        case Page::credits:
            for (const PlacedText& line : kCredits) {
                drawLine(line);
            }
            break;
        case Page::none:
            break;
    }
}
