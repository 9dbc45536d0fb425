// The attract sequence: what each value of the attract counter puts on the
// screen, compared pixel for pixel with the picture the rules describe.
#include <allegro.h>

#include <string>
#include <string_view>
#include <vector>

#include "assets/font_set.h"
#include "fixture.h"
#include "game/game_state.h"
#include "screens/attract.h"

namespace {

constexpr int kCell = 16;  // pixels
constexpr int kCellCount = 48;
constexpr int kLogoWidth = 109;
constexpr int kLogoHeight = 51;

enum Sheet { plain, red, blue, green, yellow, other, kSheetCount };
BITMAP* FontSet::*const kSheetFields[kSheetCount] = {
    &FontSet::plain, &FontSet::red,    &FontSet::blue,
    &FontSet::green, &FontSet::yellow, &FontSet::other,
};

// Every cell of every test sheet is filled with its own colour, so a box on the
// screen tells which sheet and which cell it came from.
int cellColour(int sheet, int cell) {
    return makecol(40 * sheet, 4 * cell, 100);
}

// Every column and row of the test logo has its own colour, and the diagonal is
// transparent, so a logo copied without the mask, shifted or scaled wrongly shows.
int logoColour(BITMAP* logo, int column, int row) {
    if (column == row) {
        return bitmap_mask_color(logo);
    }
    return makecol((column % 8) * 32, (column / 8) * 16, (row % 31 + 1) * 8);
}

constexpr std::string_view kPresents = "Brindlecove Presents";

struct Text {
    Sheet sheet;
    std::string_view text;
    int x;
    int y;
};

// What one attract frame should show on black.
struct Picture {
    std::vector<Text> texts;
    int logoX = 0;
    int logoColumns = 0;  // the left columns of the logo shown at double size; 0 for no logo
};

Text presents(int characters, Sheet sheet = plain) {
    return {sheet, kPresents.substr(0, characters), 148, 96};
}

Picture titlePage(bool promptShown, Sheet presentsSheet) {
    Picture picture{{presents(20, presentsSheet),
                     {blue,
                      "\xA9"
                      "2026 Velto Marsk",
                      160, 320}},
                    200,
                    kLogoWidth};
    if (promptShown) {
        picture.texts.push_back({red, "Press enter to play!", 148, 352});
    }
    return picture;
}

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

struct Case {
    int t;
    Picture picture;
};

class AttractTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            BITMAP*& field = game.fontSet.*kSheetFields[sheet];
            realSheets[sheet] = field;
            field = makeSheet(sheet);
        }
        realLogo = game.logo;
        game.logo = makeLogo();
    }

    void TearDown() override {
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            BITMAP*& field = game.fontSet.*kSheetFields[sheet];
            destroy_bitmap(field);
            field = realSheets[sheet];
        }
        game.fontSet.current = game.fontSet.plain;
        destroy_bitmap(game.logo);
        game.logo = realLogo;
        GameTest::TearDown();
    }

    static BITMAP* makeSheet(int sheet) {
        BITMAP* bitmap = create_bitmap(kCellCount * kCell, kCell);
        for (int cell = 0; cell < kCellCount; ++cell) {
            rectfill(bitmap, cell * kCell, 0, cell * kCell + kCell - 1, kCell - 1,
                     cellColour(sheet, cell));
        }
        return bitmap;
    }

    static BITMAP* makeLogo() {
        BITMAP* logo = create_bitmap(kLogoWidth, kLogoHeight);
        for (int row = 0; row < kLogoHeight; ++row) {
            for (int column = 0; column < kLogoWidth; ++column) {
                putpixel(logo, column, row, logoColour(logo, column, row));
            }
        }
        return logo;
    }

    // The frame drawn from a smeared back buffer and a sheet that no page starts with.
    void drawAt(int t) {
        clear_to_color(game.backBuffer, makecol(255, 255, 255));
        game.fontSet.use(game.fontSet.other);
        game.attractCounter = t;
        drawAttractScreen();
    }

    // The picture painted straight from the rules: each character a filled cell,
    // each logo pixel a 2 x 2 block, clipped to the screen.
    static BITMAP* paint(const Picture& picture) {
        BITMAP* expected = create_bitmap(game.backBuffer->w, game.backBuffer->h);
        clear_bitmap(expected);
        for (const Text& text : picture.texts) {
            for (size_t i = 0; i < text.text.size(); ++i) {
                int cellX = glyphCellX(static_cast<unsigned char>(text.text[i]));
                if (cellX < 0) {
                    ADD_FAILURE() << "no glyph for byte " << i << " of \"" << text.text << "\"";
                    continue;
                }
                int x = text.x + kCell * static_cast<int>(i);
                rectfill(expected, x, text.y, x + kCell - 1, text.y + kCell - 1,
                         cellColour(text.sheet, cellX / kCell));
            }
        }
        for (int y = 0; y < 2 * kLogoHeight; ++y) {
            for (int x = 0; x < 2 * picture.logoColumns; ++x) {
                int colour = logoColour(game.logo, x / 2, y / 2);
                if (colour != bitmap_mask_color(game.logo)) {
                    putpixel(expected, picture.logoX + x, 128 + y, colour);
                }
            }
        }
        return expected;
    }

    ::testing::AssertionResult shows(const Picture& picture) {
        BITMAP* expected = paint(picture);
        int differing = 0;
        std::string first;
        for (int y = 0; y < expected->h; ++y) {
            for (int x = 0; x < expected->w; ++x) {
                if (getpixel(game.backBuffer, x, y) != getpixel(expected, x, y)) {
                    if (differing++ == 0) {
                        first = std::to_string(x) + "," + std::to_string(y);
                    }
                }
            }
        }
        destroy_bitmap(expected);
        if (differing == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << differing << " pixels differ from the expected picture, the first at " << first;
    }

    void expectPictures(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            drawAt(c.t);
            EXPECT_TRUE(shows(c.picture)) << "t = " << c.t;
        }
    }

    BITMAP* realSheets[kSheetCount] = {};
    BITMAP* realLogo = nullptr;
};

TEST_F(AttractTest, PresentsLineIsTypedFiveFramesPerStepSkippingFourAndTwelveLetters) {
    const std::pair<int, int> counts[] = {
        {0, 1},   {4, 1},   {5, 2},   {14, 3},  {15, 5},  {19, 5},  {20, 6},
        {49, 11}, {50, 13}, {54, 13}, {55, 14}, {84, 19}, {85, 20}, {89, 20},
    };
    std::vector<Case> cases;
    for (auto [t, characters] : counts) {
        cases.push_back({t, {{presents(characters)}}});
    }
    expectPictures(cases);
}

TEST_F(AttractTest, LogoSlidesEightPixelsAFrameAndLeavesOnTheRight) {
    expectPictures({
        {90, {{presents(20)}, 0, kLogoWidth}},
        {91, {{presents(20)}, 8, kLogoWidth}},
        {115, {{presents(20)}, 200, kLogoWidth}},
        {169, {{presents(20)}, 632, kLogoWidth}},  // eight pixels of it on the screen
    });
}

TEST_F(AttractTest, LogoUnrollsFourColumnsAFrameFromItsFinalPlace) {
    expectPictures({
        {170, {{presents(20)}, 200, 0}},
        {171, {{presents(20)}, 200, 4}},
        {196, {{presents(20)}, 200, 104}},
    });
}

TEST_F(AttractTest, TitlePromptBlinksWithThePresentsLineThenStaysAlone) {
    expectPictures({
        {197, titlePage(false, plain)},  // 197 mod 8 is 5
        {199, titlePage(false, plain)},
        {200, titlePage(true, red)},
        {203, titlePage(true, red)},
        {204, titlePage(false, plain)},
        {395, titlePage(true, red)},
        {396, titlePage(false, plain)},
        {399, titlePage(false, plain)},
        {400, titlePage(true, plain)},
        {404, titlePage(true, plain)},
        {699, titlePage(true, plain)},
    });
}

TEST_F(AttractTest, CreditsFillTheLastThreeHundredFrames) {
    expectPictures({{700, kCreditsPage}, {850, kCreditsPage}, {999, kCreditsPage}});
}

TEST_F(AttractTest, EveryPageStopsTheBackgroundLoop) {
    for (int t : {0, 90, 170, 197, 200, 400, 700, 999}) {
        game.soundBank.backgroundPlaying = true;
        headless::script.soundCalls.clear();

        drawAt(t);

        EXPECT_FALSE(game.soundBank.backgroundPlaying) << "t = " << t;
        ASSERT_EQ(headless::script.soundCalls.size(), 1u) << "t = " << t;
        EXPECT_FALSE(headless::script.soundCalls[0].started) << "t = " << t;
        EXPECT_EQ(headless::script.soundCalls[0].sample, game.soundBank.background) << "t = " << t;
    }
}

}  // namespace
