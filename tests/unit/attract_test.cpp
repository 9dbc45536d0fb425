// The attract sequence: what each value of the attract counter puts on the
// screen, compared pixel for pixel with the picture the rules describe.
#include <allegro.h>

#include <utility>
#include <vector>

#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "attract_pages.h"
#include "drawing.h"
#include "fixture.h"
#include "screens/attract.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

using namespace attract;

// Every column and row of the test logo has its own colour, and the diagonal is
// transparent, so a logo copied without the mask, shifted or scaled wrongly shows.
int logoColour(BITMAP* logo, int column, int row) {
    // Red follows column % 8 and green follows column / 8, while blue, from 8 to 248, follows the
    // row. Column 9 of row 2 is makecol(32, 16, 24), for example.
    if (column == row) {
        return bitmap_mask_color(logo);
    }
    return makecol((column % 8) * 32, (column / 8) * 16, (row % 31 + 1) * 8);
}

struct PictureAt {
    int t;
    Picture picture;
};

class AttractTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            // kSheetFields holds member pointers into the font set. Each real sheet is kept for
            // TearDown, and its field is replaced by a generated sheet that showsPicture also
            // receives.
            BITMAP*& field = game.fontSet.*kSheetFields[sheet];
            realSheets[sheet] = field;
            field = makeSheet(sheet);
            testSheets[sheet] = field;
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
        // current is pointed back at the restored plain sheet, since drawing may have left it on a
        // test sheet destroyed above.
        game.fontSet.current = game.fontSet.plain;
        destroy_bitmap(game.logo);
        game.logo = realLogo;
        GameTest::TearDown();
    }

    static BITMAP* makeSheet(int sheet) {
        // Each cell is a solid block of cellColour(sheet, cell), so a wrong cell or a wrong sheet
        // shows as a wrong colour.
        BITMAP* bitmap = create_bitmap(kCellCount * kCell, kCell);
        for (int cell = 0; cell < kCellCount; ++cell) {
            rectfill(bitmap, cell * kCell, 0, cell * kCell + kCell - 1, kCell - 1,
                     cellColour(sheet, cell));
        }
        return bitmap;
    }

    static BITMAP* makeLogo() {
        BITMAP* logo = create_bitmap(kExpectedLogoWidth, kExpectedLogoHeight);
        for (int row = 0; row < kExpectedLogoHeight; ++row) {
            for (int column = 0; column < kExpectedLogoWidth; ++column) {
                putpixel(logo, column, row, logoColour(logo, column, row));
            }
        }
        return logo;
    }

    // The frame drawn from a smeared back buffer and a sheet that no page starts with.
    void drawAt(int t) {
        // The white fill and the "other" sheet make every page clear the screen and choose its own
        // sheet for the comparison to pass.
        clear_to_color(game.backBuffer, makecol(255, 255, 255));
        game.fontSet.use(game.fontSet.other);
        // Only the counter is set. drawAttractScreen draws from it and does not step it.
        game.attractCounter = t;
        drawAttractScreen();
    }

    void expectPictures(const std::vector<PictureAt>& cases) {
        for (const PictureAt& c : cases) {
            drawAt(c.t);
            EXPECT_TRUE(showsPicture(game.backBuffer, c.picture, testSheets, game.logo))
                << "t = " << c.t;
        }
    }

    BITMAP* realSheets[kSheetCount] = {};
    BITMAP* testSheets[kSheetCount] = {};
    BITMAP* realLogo = nullptr;
};

TEST_F(AttractTest, PresentsLineIsTypedFiveFramesPerStepSkippingFourAndTwelveLetters) {
    // A new step begins every five frames. At 15 the count jumps from 3 to 5, and at 50 from 11 to
    // 13, skipping the fourth and twelfth prefixes.
    const std::pair<int, int> counts[] = {
        {0, 1},   {4, 1},   {5, 2},   {14, 3},  {15, 5},  {19, 5},  {20, 6},
        {49, 11}, {50, 13}, {54, 13}, {55, 14}, {84, 19}, {85, 20}, {89, 20},
    };
    std::vector<PictureAt> cases;
    for (auto [t, characters] : counts) {
        cases.push_back({t, typingPage(characters)});
    }
    expectPictures(cases);
}

TEST_F(AttractTest, LogoSlidesEightPixelsAFrameAndLeavesOnTheRight) {
    // The logo sits at x = (t - 90) * 8, so t = 115 gives 200 and t = 169 gives 632.
    expectPictures({
        {90, logoPage(0, kExpectedLogoWidth)},
        {91, logoPage(8, kExpectedLogoWidth)},
        {115, logoPage(200, kExpectedLogoWidth)},
        {169, logoPage(632, kExpectedLogoWidth)},  // eight pixels of it on the screen
    });
}

TEST_F(AttractTest, LogoUnrollsFourColumnsAFrameFromItsFinalPlace) {
    // (t - 170) * 4 columns are shown, so t = 196 shows 104 columns.
    expectPictures({
        {170, logoPage(200, 0)},
        {171, logoPage(200, 4)},
        {196, logoPage(200, 104)},
    });
}

TEST_F(AttractTest, TitlePromptBlinksWithThePresentsLineThenStaysAlone) {
    // The blink has a period of 8 frames: t mod 8 from 0 to 3 shows the red prompt. From 400 on,
    // the prompt is plain and steady.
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
        // Clearing the calls makes the count below cover this one frame.
        headless::script.soundCalls.clear();

        drawAt(t);

        EXPECT_FALSE(game.soundBank.backgroundPlaying) << "t = " << t;
        ASSERT_EQ(headless::script.soundCalls.size(), 1u) << "t = " << t;
        // The single call must be a stop of the background sample, not a start.
        EXPECT_FALSE(headless::script.soundCalls[0].started) << "t = " << t;
        EXPECT_EQ(headless::script.soundCalls[0].sample, game.soundBank.background) << "t = " << t;
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
