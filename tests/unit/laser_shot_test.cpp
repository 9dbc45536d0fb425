// The player's shots: depth bands, the climb to the horizon and the two beams
// a shot is drawn as.
#include <allegro.h>

#include <vector>

#include "assets/sound_bank.h"
#include "field/laser_shot.h"
#include "field/starship.h"
#include "fixture.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

class LaserShotTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        // The game's back buffer is the drawing target, cleared so that every lit pixel a test
        // finds was drawn by the shot under test.
        target = game.backBuffer;
        clear_bitmap(target);
    }

    // Sets active before place() because place() leaves the position alone on a shot that is not
    // in flight.
    static LaserShot flyingShot(int x, int y) {
        LaserShot shot;
        shot.active = true;
        shot.place(x, y);
        return shot;
    }

    // How many rows of the shot's outer left column are lit, counted down from
    // y + 4, the first row it may have.
    int outerColumnLength(const LaserShot& shot) {
        // Stops at the first unlit row, so the count is right only on a cleared target where
        // nothing else is drawn below the column.
        int length = 0;
        while (getpixel(target, shot.x, shot.y + 4 + length) != 0) {
            ++length;
        }
        return length;
    }

    // Counts every nonzero pixel of the whole target; the tests use it to prove that nothing was
    // drawn outside the expected columns.
    int litPixels() {
        int count = 0;
        for (int y = 0; y < target->h; ++y) {
            for (int x = 0; x < target->w; ++x) {
                count += getpixel(target, x, y) != 0;
            }
        }
        return count;
    }

    BITMAP* target = nullptr;
};

// Bands run 0 to 280, 281 to 320, 321 to 400 and 401 to 480, and anything below 480 is -1; the
// cases sit on both sides of each edge.
TEST_F(LaserShotTest, DepthBandsMeetAtTheirEdges) {
    struct Case {
        int y;
        int band;
    };
    const Case cases[] = {
        {0, 0}, {280, 0}, {281, 1}, {320, 1}, {321, 2}, {400, 2}, {401, 3}, {480, 3}, {481, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(depthBand(c.y), c.band) << "y " << c.y;
    }
}

TEST_F(LaserShotTest, PlaceActsOnlyInFlightAndKeepsTheBandBelowTheScreen) {
    struct Case {
        bool active;
        int y;
        int expectedY;
        int expectedBand;
    };
    // At 481 the shot moves, but its band stays at the previous 2 instead of taking the -1 of that
    // height. An inactive shot keeps x 7, y 100 and band 2.
    const Case cases[] = {
        {true, 432, 432, 3},
        {true, 300, 300, 1},
        {true, 481, 481, 2},
        {false, 432, 100, 2},
    };
    for (const Case& c : cases) {
        LaserShot shot;
        shot.x = 7;
        shot.y = 100;
        shot.band = 2;
        shot.active = c.active;
        shot.place(60, c.y);
        EXPECT_EQ(shot.x, c.active ? 60 : 7) << "y " << c.y << ", active " << c.active;
        EXPECT_EQ(shot.y, c.expectedY) << "y " << c.y << ", active " << c.active;
        EXPECT_EQ(shot.band, c.expectedBand) << "y " << c.y << ", active " << c.active;
    }
}

// The step follows the height: 8 in band 3, 4 in band 2 and 2 in band 1. In band 0 (280 and above)
// the shot does not move and goes inactive. Below the screen (481, 600) it neither moves nor
// stops.
TEST_F(LaserShotTest, StepsByTheBandOfItsHeightAndEndsAtTheHorizon) {
    struct Case {
        int y;
        int expectedY;
        bool stillActive;
    };
    const Case cases[] = {
        {480, 472, true}, {401, 393, true},  {400, 396, true},  {321, 317, true}, {320, 318, true},
        {281, 279, true}, {280, 280, false}, {150, 150, false}, {481, 481, true}, {600, 600, true},
    };
    for (const Case& c : cases) {
        LaserShot shot;
        shot.active = true;
        shot.y = c.y;
        shot.update();
        EXPECT_EQ(shot.y, c.expectedY) << "from " << c.y;
        EXPECT_EQ(shot.active, c.stillActive) << "from " << c.y;
    }
    LaserShot idle;
    idle.y = 400;
    idle.update();
    EXPECT_EQ(idle.y, 400) << "an inactive shot moved";
}

TEST_F(LaserShotTest, AShotFliesFortyFourFramesInItsLaunchColumn) {
    Starship& ship = game.starship;
    ship.x = 200;
    ship.y = 440;
    ship.fire(game.soundBank);
    LaserShot& shot = ship.shots[0];
    ASSERT_TRUE(shot.active);

    struct Stretch {
        int fromY, toY, step;
        int length;
    };
    // Steps and column lengths change with the height reached, while the band stays at 3, the band
    // of the launch height. Frames: 424 to 408 is 3, 400 to 324 is 20 and 320 to 280 is 21, which
    // makes 44.
    const Stretch stretches[] = {{424, 408, 8, 32}, {400, 324, 4, 16}, {320, 280, 2, 8}};
    int frame = 0;
    for (const Stretch& stretch : stretches) {
        for (int y = stretch.fromY; y >= stretch.toY; y -= stretch.step) {
            ++frame;
            // Moving the ship each frame shows that the shot keeps the x it had at launch instead
            // of following the ship.
            ship.x = 200 + 4 * (frame % 3);  // the ship moves on; its shot does not
            clear_bitmap(target);
            shot.update();
            shot.draw(target);
            ASSERT_TRUE(shot.active) << "frame " << frame;
            ASSERT_EQ(shot.y, y) << "frame " << frame;
            EXPECT_EQ(shot.x, 200) << "frame " << frame;
            EXPECT_EQ(shot.band, 3) << "frame " << frame;
            EXPECT_EQ(outerColumnLength(shot), stretch.length) << "frame " << frame;
        }
    }
    EXPECT_EQ(frame, 44);

    // The 45th update starts at 280 in band 0, so the shot only goes inactive, and draw() then
    // puts nothing on the target.
    clear_bitmap(target);
    shot.update();
    shot.draw(target);
    EXPECT_FALSE(shot.active);
    EXPECT_EQ(shot.y, 280);
    EXPECT_EQ(litPixels(), 0) << "drawn after its last frame";
}

// The shot is drawn as two mirrored beams of three columns each, at dx 0, 2, 4 and 26, 28, 30. The
// inner columns start at y, the middle ones at y + 2 and the outer ones at y + 4. The length is 8
// from 280 to 320, 16 from 321 to 400 and 32 from 401 down.
TEST_F(LaserShotTest, DrawsSixColumnsOfTheLengthOfItsBand) {
    struct Column {
        int dx;
        int firstRow;  // below the shot's y
        int red, green;
    };
    const Column columns[] = {
        {0, 4, 255, 0},    {2, 2, 255, 63},  {4, 0, 255, 127},
        {26, 0, 255, 127}, {28, 2, 255, 63}, {30, 4, 255, 0},
    };
    struct Case {
        int y;
        int length;
    };
    const Case cases[] = {{280, 8}, {320, 8}, {321, 16}, {400, 16}, {401, 32}, {440, 32}};
    for (const Case& c : cases) {
        clear_bitmap(target);
        LaserShot shot = flyingShot(100, c.y);
        shot.draw(target);
        for (const Column& column : columns) {
            int colour = makecol(column.red, column.green, 0);
            int top = c.y + column.firstRow;
            int bottom = top + c.length - 1;
            // Each column is two pixels wide; the rows just above its top and just below its
            // bottom must stay unlit, so the length is exact.
            for (int x = 100 + column.dx; x <= 101 + column.dx; ++x) {
                EXPECT_EQ(getpixel(target, x, top - 1), 0) << "y " << c.y << ", x " << x;
                EXPECT_EQ(getpixel(target, x, top), colour) << "y " << c.y << ", x " << x;
                EXPECT_EQ(getpixel(target, x, bottom), colour) << "y " << c.y << ", x " << x;
                EXPECT_EQ(getpixel(target, x, bottom + 1), 0) << "y " << c.y << ", x " << x;
            }
        }
        // Six columns, 2 wide and full length: nothing else was drawn.
        EXPECT_EQ(litPixels(), 6 * 2 * c.length) << "y " << c.y;
    }
}

TEST_F(LaserShotTest, NothingIsDrawnOutOfFlightOrBelowTheScreen) {
    // An inactive shot draws nothing. The second shot gets band 3 from place() at 470, and then y
    // alone is moved below the screen.
    LaserShot idle;
    idle.x = 100;
    idle.y = 400;
    idle.draw(target);
    // Below the screen the picture would be clipped anyway; the sanitized build
    // catches a length looked up for a band there is none of.
    LaserShot below = flyingShot(100, 470);
    below.y = 481;
    below.draw(target);
    EXPECT_EQ(litPixels(), 0);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
