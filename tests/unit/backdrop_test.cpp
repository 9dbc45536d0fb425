// The backdrop: horizon lines running towards the viewer and stars drifting up
// the sky, renewed at the horizon from the random numbers.
#include <allegro.h>

#include <vector>

#include "fixture.h"
#include "screens/backdrop.h"

namespace {
namespace QUASARKIN_TEST_FILE {

class BackdropTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // installLibrary runs before create_bitmap, so the library is set up before the bitmap is
        // made and before any test calls makecol.
        installLibrary();
        target = create_bitmap(640, 480);
        clear_bitmap(target);
    }

    void TearDown() override {
        // Frees the bitmap before the base TearDown, the reverse of the order SetUp used.
        destroy_bitmap(target);
        GameTest::TearDown();
    }

    // Copies the five rows of lines.y into a vector, so one EXPECT_EQ can compare a whole frame
    // and print every row when it fails.
    std::vector<int> lineRows() const { return {lines.y, lines.y + kHorizonLineCount}; }

    // Puts every star at one row, out of the way of the renewal.
    void parkStars(int row) {
        for (int i = 0; i < kStarCount; ++i) {
            // Giving star i the column i keeps the stars apart, and white gives a known colour to
            // compare with before any renewal.
            stars.x[i] = i;
            stars.y[i] = row;
            stars.colour[i] = makecol(255, 255, 255);
        }
    }

    // Only the place changes: the star keeps the colour parkStars gave it.
    void placeStar(int star, int column, int row) {
        stars.x[star] = column;
        stars.y[star] = row;
    }

    // Whether the 2 x 2 pixels from (left, top) all have this colour.
    bool cellShows(int left, int top, int colour) const {
        // Coordinates are screen pixels, twice the star's own: a star at column 5, row 0 shows as
        // the cell at (10, 0).
        for (int y = top; y <= top + 1; ++y) {
            for (int x = left; x <= left + 1; ++x) {
                if (getpixel(target, x, y) != colour) {
                    return false;
                }
            }
        }
        return true;
    }

    // Counts the non-zero pixels over the full height in columns fromX to toX, both ends included;
    // 0 is what clear_bitmap leaves.
    int litPixels(int fromX, int toX) const {
        int count = 0;
        for (int y = 0; y < target->h; ++y) {
            for (int x = fromX; x <= toX; ++x) {
                count += getpixel(target, x, y) != 0;
            }
        }
        return count;
    }

    BITMAP* target = nullptr;
    HorizonLines lines;
    Starfield stars;
};

// Between the two frames the rows move by 2, 2, 4, 4 and 8, the steps the next test's table gives
// for rows below 320, from 320 to 399, and from 400 on.
TEST_F(BackdropTest, LinesComeDownFromTheirStartRows) {
    lines.startUp();
    lines.update();
    EXPECT_EQ(lineRows(), (std::vector<int>{282, 302, 324, 364, 428}));
    lines.update();
    EXPECT_EQ(lineRows(), (std::vector<int>{284, 304, 328, 368, 436}));
}

TEST_F(BackdropTest, TheLineOffTheStepGridPassesTheBottomAndReturns) {
    lines.startUp();
    for (int frame = 1; frame <= 7; ++frame) {
        lines.update();
    }
    EXPECT_EQ(lines.y[4], 476);
    lines.update();
    EXPECT_EQ(lines.y[4], 484) << "frame 8";
    lines.update();
    EXPECT_EQ(lines.y[4], 280) << "frame 9";
    lines.update();
    EXPECT_EQ(lines.y[4], 282) << "frame 10";
}

TEST_F(BackdropTest, ALineStepsByItsDepthAndIsResetInsteadOfMovedFrom480) {
    struct Case {
        int y;
        int next;
    };
    // The row before the move picks the step: below 320 the step is 2 (319 to 321), from 320 to
    // 399 it is 4, and from 400 to 479 it is 8 (479 to 487). At 480 or more the line returns to
    // 280.
    const Case cases[] = {
        {280, 282}, {318, 320}, {319, 321}, {320, 324}, {398, 402}, {399, 403},
        {400, 408}, {472, 480}, {479, 487}, {480, 280}, {484, 280}, {486, 280},
    };
    for (const Case& c : cases) {
        lines.y[0] = c.y;
        lines.update();
        EXPECT_EQ(lines.y[0], c.next) << "from " << c.y;
    }
}

// The rows at 279 and 282, just above and below a line, stay black, so each line is exactly two
// rows high. Columns 0, 223 and 447 are lit, so it spans columns 0 to 447.
TEST_F(BackdropTest, ALineIsTwoRowsAcrossThePlayFieldOnly) {
    const int rows[] = {280, 300, 340, 400, 476};
    for (int i = 0; i < kHorizonLineCount; ++i) {
        lines.y[i] = rows[i];
    }
    lines.draw(target);
    int colour = makecol(180, 0, 0);
    for (int row : rows) {
        for (int x : {0, 223, 447}) {
            EXPECT_EQ(getpixel(target, x, row), colour) << "line " << row << ", x " << x;
            EXPECT_EQ(getpixel(target, x, row + 1), colour) << "line " << row << ", x " << x;
        }
        EXPECT_EQ(getpixel(target, 0, row - 1), 0) << "line " << row;
        EXPECT_EQ(getpixel(target, 0, row + 2), 0) << "line " << row;
    }
    // 5 lines × 2 rows × 448 columns = 4480 lit pixels, and none from column 448 to the right
    // edge.
    EXPECT_EQ(litPixels(0, 447), kHorizonLineCount * 2 * 448);
    EXPECT_EQ(litPixels(448, 639), 0);
}

TEST_F(BackdropTest, LinesAtTheBottomAreClippedAway) {
    // Rows at or past 480 fall outside the 480-row bitmap, so the draw must light nothing.
    for (int& row : lines.y) {
        row = 480;
    }
    lines.y[4] = 484;
    lines.draw(target);
    EXPECT_EQ(litPixels(0, 639), 0);
}

// Only stars 0 and 3 sit at row 0, so only they are renewed. Each renewal takes four rolls in
// turn: 8 rand calls in all.
TEST_F(BackdropTest, AStarLeavingTheSkyIsRenewedAtTheHorizonFromFourRolls) {
    parkStars(50);
    placeStar(0, 5, 0);
    placeStar(3, 9, 0);
    int oldColour = makecol(255, 255, 255);

    // Before the update, star 0 at (5, 0) shows as the white cell (10, 0).
    stars.draw(target);
    EXPECT_TRUE(cellShows(10, 0, oldColour));

    // Each star in turn: column, then blue, green, red; rolls above the range
    // show the remainder is taken.
    headless::script.rolls = {224 * 3 + 17, 256 + 10, 20, 30, 200, 40, 50, 256 * 2 + 60};
    // Clearing first lets the check at (10, 0) prove that star 0 is no longer drawn there.
    clear_bitmap(target);
    stars.update();
    stars.draw(target);
    EXPECT_EQ(headless::script.randCalls, 8);

    EXPECT_EQ(stars.x[0], 17);
    EXPECT_EQ(stars.y[0], 139);
    EXPECT_EQ(stars.colour[0], makecol(30, 20, 10));
    EXPECT_EQ(stars.x[3], 200);
    EXPECT_EQ(stars.y[3], 139);
    EXPECT_EQ(stars.colour[3], makecol(60, 50, 40));

    EXPECT_TRUE(cellShows(10, 0, 0)) << "still drawn at its old place";
    // Star 0, at column 17 and row 139, is drawn at (34, 278). Star 3, at column 200, is drawn at
    // (400, 278).
    EXPECT_TRUE(cellShows(34, 278, makecol(30, 20, 10)));
    EXPECT_TRUE(cellShows(400, 278, makecol(60, 50, 40)));
    // Four pixels per star, with no two cells overlapping: the stars still at row 50 have climbed
    // to 49, and the renewed ones are on row 139.
    EXPECT_EQ(litPixels(0, 447), 4 * kStarCount);
}

// A star at row 0 climbs no further. It is renewed on the update after it reaches row 0, not on
// the update that brings it there.
TEST_F(BackdropTest, AStarClimbsOneRowAFrameAndIsRenewedOnlyAfterRowZero) {
    parkStars(139);
    for (int frame = 1; frame <= 139; ++frame) {
        stars.update();
        // ASSERT stops at the first wrong frame instead of reporting up to 139 failures.
        ASSERT_EQ(stars.y[7], 139 - frame);
    }
    EXPECT_EQ(headless::script.randCalls, 0);
    stars.update();
    EXPECT_EQ(stars.y[7], 139);
    // All the stars were parked together, so all of them are renewed in one update at four rolls
    // each.
    EXPECT_EQ(headless::script.randCalls, 4 * kStarCount);
}

// Columns 0 to 223 and rows 0 to 139 are the sky. The far corner star is drawn at (446, 278), and
// nothing is drawn from column 448 on.
TEST_F(BackdropTest, StarsAreTwoByTwoCellsInsideTheSky) {
    parkStars(60);
    placeStar(0, 0, 0);
    placeStar(1, 223, 139);
    stars.draw(target);
    int white = makecol(255, 255, 255);
    EXPECT_TRUE(cellShows(0, 0, white));
    EXPECT_TRUE(cellShows(446, 278, white));
    EXPECT_EQ(litPixels(0, 447), 4 * kStarCount);
    EXPECT_EQ(litPixels(448, 639), 0);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
