// The UFOs: the launch roll and its room test, the dive with its turns at the
// sides, the flight and explosion pictures, and the escape at the bottom.
#include <allegro.h>

#include <vector>

#include "drawing.h"
#include "field/ufo.h"
#include "field_scene.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// A first draw of 0 passes the launch roll at each level used here.
constexpr int kLaunchRoll = 0;
// Stands for no painted picture found in the UFO's box.
constexpr int kNothing = -1;

// Fixture for UFO launch, motion and pictures; paintPictures gives each picture its own colour, so
// the screen tells which one was drawn.
class UfoTest : public FieldTest {
  protected:
    // One pass of the UFO loop on a black target, with no UFO firing.
    static void ufoFrame(BITMAP* target) {
        // Cleared first so that only this frame's drawing is on the target.
        clear_bitmap(target);
        holdFire(kUfoCount);
        updateUfos(target);
    }

    // Gives the UFO's seven pictures colours of their own: 0..2 the flight
    // images, 3..6 the explosion images.
    void paintPictures(Ufo& ufo) {
        // The index into this list is the index shownPicture returns, since colours is filled in
        // the same order.
        BITMAP** fields[] = {&ufo.frames[0],          &ufo.frames[1],
                             &ufo.frames[2],          &ufo.explosionFrames[0],
                             &ufo.explosionFrames[1], &ufo.explosionFrames[2],
                             &ufo.explosionFrames[3]};
        for (int i = 0; i < 7; ++i) {
            // Seven distinct colours: red climbs by 30 and green falls by 20 for each index.
            colours.push_back(makecol(40 + 30 * i, 220 - 20 * i, 90));
            pictures.paint(fields[i], colours.back());
        }
    }

    // Which painted picture the UFO's box shows, or kNothing.
    int shownPicture(const Ufo& ufo) const {
        for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
            // Matches a full 32-pixel box at the UFO's position; the first colour that fills it
            // wins.
            if (showsBox(game.backBuffer, ufo.x, ufo.y, 32, colours[i])) {
                return i;
            }
        }
        // When no colour fills the box, the whole screen must be black, so a stray or partial
        // drawing fails here.
        EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, 640, 480)) << "something unexpected drawn";
        return kNothing;
    }

    // The pictures shown by `frames` calls of animate, each on a black back buffer.
    std::vector<int> animation(Ufo& ufo, int frames) const {
        std::vector<int> shown;
        for (int i = 0; i < frames; ++i) {
            clear_bitmap(game.backBuffer);
            ufo.animate(game.backBuffer);
            shown.push_back(shownPicture(ufo));
        }
        return shown;
    }

    // Filled by paintPictures; while it is empty, shownPicture only checks for a black screen.
    std::vector<int> colours;
};

// Counts the records in flight straight from the array, as a check on game.ufosActive.
int ufosInFlight() {
    int count = 0;
    for (const Ufo& ufo : game.ufos) {
        count += ufo.active;
    }
    return count;
}

// difficulty is the level capped at 40.
TEST_F(UfoTest, DifficultyIsTheLevelUpToForty) {
    const int cases[][2] = {{1, 1}, {2, 2}, {39, 39}, {40, 40}, {41, 40}, {500, 40}};
    for (const auto& [level, expected] : cases) {
        game.level = level;
        EXPECT_EQ(difficulty(), expected) << "level " << level;
    }
}

// The rows fit a launch when roll % (1000 / difficulty) < 20, with integer division. At level 3
// the divisor is 333, so 352 gives 19 and launches while 353 gives 20 and does not; 1019 at level
// 1 wraps to 19. A failed roll makes just the one draw.
TEST_F(UfoTest, TheLaunchRollSucceedsBelowTwentyInAThousandByDifficulty) {
    struct Case {
        int level;
        int roll;
        bool launches;
    };
    const Case cases[] = {
        {1, 19, true},   {1, 20, false}, {1, 1019, true}, {2, 519, true},
        {2, 520, false}, {3, 352, true}, {3, 353, false}, {40, 44, true},
        {40, 45, false}, {41, 44, true}, {41, 45, false},
    };
    for (const Case& c : cases) {
        enterPlay(c.level);
        // The x and speed rolls are there for a launch; below level 5 the speed roll is not drawn.
        headless::script.rolls = {c.roll, 0, 0};
        spawnUfo();
        EXPECT_EQ(game.ufos[0].active, c.launches) << "level " << c.level << " roll " << c.roll;
        EXPECT_EQ(game.ufosActive, c.launches ? 1 : 0);
        if (!c.launches) {
            EXPECT_EQ(headless::script.randCalls, 1);
        }
    }
}

// A launch needs fewer UFOs in flight than are left in the wave, and fewer than eight. The room
// test comes after the launch roll, so a refused launch still makes one draw.
TEST_F(UfoTest, NoLaunchWithoutRoomForAnotherUfoInTheWave) {
    struct Case {
        int ufosLeft;
        int ufosActive;
        bool launches;
    };
    const Case cases[] = {
        {30, 8, false}, {5, 5, false}, {5, 4, true}, {30, 7, true}, {1, 0, true}, {1, 1, false},
    };
    for (const Case& c : cases) {
        enterPlay(1);
        game.ufosLeft = c.ufosLeft;
        game.ufosActive = c.ufosActive;
        // An x roll of 50 puts the UFO at column 100.
        headless::script.rolls = {kLaunchRoll, 50};
        spawnUfo();
        EXPECT_EQ(ufosInFlight(), c.launches ? 1 : 0)
            << c.ufosActive << " of " << c.ufosLeft << " in flight";
        EXPECT_EQ(game.ufosActive, c.ufosActive + (c.launches ? 1 : 0));
        EXPECT_EQ(headless::script.randCalls, c.launches ? 2 : 1);
    }
}

// Record 0 is in flight and record 1 still exploding, so the launch takes record 2 and leaves
// record 1's explosion alone.
TEST_F(UfoTest, ALaunchTakesTheFirstRecordNeitherInFlightNorExploding) {
    game.ufos[0].active = true;
    game.ufos[1].exploding = true;
    game.ufosActive = 1;
    headless::script.rolls = {kLaunchRoll, 50};
    spawnUfo();
    EXPECT_TRUE(game.ufos[1].exploding);
    EXPECT_FALSE(game.ufos[1].active);
    EXPECT_TRUE(game.ufos[2].active);
    EXPECT_EQ(game.ufosActive, 2);
}

// Even records are in flight and odd ones exploding, so no record is free. After the launch roll
// nothing more is drawn and nothing changes, even though four in flight would leave room.
TEST_F(UfoTest, WithEveryRecordBusyALaunchDrawsNothingMore) {
    for (int i = 0; i < kUfoCount; ++i) {
        game.ufos[i].active = i % 2 == 0;
        game.ufos[i].exploding = i % 2 == 1;
    }
    game.ufosActive = 4;
    headless::script.rolls = {kLaunchRoll, 50, 1};
    spawnUfo();
    EXPECT_EQ(headless::script.randCalls, 1);
    EXPECT_EQ(game.ufosActive, 4);
    EXPECT_EQ(ufosInFlight(), 4);
}

// The rows fit x = (roll % 208) × 2, giving even columns 0 to 414; 208 wraps back to 0. Each
// launch starts at y 240.
TEST_F(UfoTest, ALaunchPlacesTheUfoAtTheHorizonOnAnEvenColumn) {
    const int cases[][2] = {{0, 0}, {1, 2}, {207, 414}, {208, 0}};
    for (const auto& [roll, x] : cases) {
        enterPlay(1);
        // Set before the launch to show that the launch does not reset the flight cycle.
        game.ufos[0].animFrame = 3;
        headless::script.rolls = {kLaunchRoll, roll};
        spawnUfo();
        const Ufo& ufo = game.ufos[0];
        EXPECT_TRUE(ufo.active);
        EXPECT_FALSE(ufo.exploding);
        EXPECT_EQ(ufo.x, x) << "roll " << roll;
        EXPECT_EQ(ufo.y, 240);
        EXPECT_EQ(ufo.animFrame, 3);  // the cycle runs on from where it stood
        EXPECT_EQ(game.ufosActive, 1);
    }
}

// Below level 5 no speed is drawn and dx is 0. From level 5 to 9 the roll picks one of three
// speeds by roll % 3 (0, 2, −2); from level 10 on it picks one of five by roll % 5 (0, 2, 4, −2,
// −4). Roll 8 at level 45 gives 8 % 5 = 3, so −2.
TEST_F(UfoTest, TheSidewaysSpeedIsDrawnByLevel) {
    struct Case {
        int level;
        int roll;
        int dx;
        int draws;  // the launch roll, x, and the speed from level 5 on
    };
    const Case cases[] = {
        {1, 4, 0, 2},   {4, 4, 0, 2},                                // straight down
        {5, 0, 0, 3},   {5, 1, 2, 3},  {5, 2, -2, 3}, {9, 4, 2, 3},  // of three
        {10, 0, 0, 3},  {10, 1, 2, 3}, {10, 2, 4, 3}, {10, 3, -2, 3}, {10, 4, -4, 3},  // of five
        {45, 8, -2, 3},
    };
    for (const Case& c : cases) {
        enterPlay(c.level);
        headless::script.rolls = {kLaunchRoll, 50, c.roll};
        spawnUfo();
        EXPECT_EQ(game.ufos[0].dx, c.dx) << "level " << c.level << " roll " << c.roll;
        EXPECT_EQ(headless::script.randCalls, c.draws) << "level " << c.level;
    }
}

// move adds dx to x and 2 to y, then negates dx whenever the new x is at or below 0 or at or above
// 416, in either direction. That is why a UFO at the left edge flips on each move, while one
// moving left from 418 does not turn again.
TEST_F(UfoTest, AMoveDivesTwoPixelsAndTurnsAtEitherSide) {
    struct Case {
        int x;
        int dx;
        int movedX;
        int turnedDx;
    };
    const Case cases[] = {
        {0, -2, -2, 2},      // launched at the left edge, it turns at once
        {-2, 2, 0, -2},      // and turns again at 0: x alternates -2, 0
        {0, -4, -4, 4},      // at speed 4 it alternates -4, 0
        {-4, 4, 0, -4},      // and turns again at 0
        {4, -2, 2, -2},      // not yet touching the left side
        {2, -2, 0, 2},       // 0 touches it
        {412, 2, 414, 2},    // not yet touching the right side
        {414, 2, 416, -2},   // 416 touches it
        {414, 4, 418, -4},   // past it, turned
        {418, -4, 414, -4},  // comes back without another turn
        {200, 0, 200, 0},
    };
    for (const Case& c : cases) {
        Ufo& ufo = game.ufos[0];
        ufo.active = true;
        ufo.x = c.x;
        ufo.dx = c.dx;
        ufo.y = 300;
        ufo.move();
        EXPECT_EQ(ufo.x, c.movedX) << "from " << c.x << " by " << c.dx;
        EXPECT_EQ(ufo.dx, c.turnedDx) << "from " << c.x << " by " << c.dx;
        EXPECT_EQ(ufo.y, 302);
    }
}

TEST_F(UfoTest, ALaunchedUfoIsFirstSeenAtY242AndEscapesOnItsHundredAndTwentyFirstMove) {
    Ufo& ufo = game.ufos[0];
    // Flight picture 0 gets colours[0], the one expected at both ends of the dive.
    paintPictures(ufo);
    BITMAP* tall = create_bitmap(640, 560);  // shows what is drawn below the screen
    // An x roll of 100 puts the UFO at column 200.
    headless::script.rolls = {kLaunchRoll, 100};
    spawnUfo();
    // The first frame dives 2 from the launch row 240 before drawing, so the UFO is first seen at
    // 242.
    ufoFrame(tall);
    EXPECT_EQ(ufo.y, 242);
    EXPECT_TRUE(showsBox(tall, 200, 242, 32, colours[0]));

    int moves = 1;
    // Each frame dives 2, so move 120 reaches 242 + 2 × 119 = 480 and move 121 reaches 482, past
    // the bottom; the cap of 200 ends the loop if the UFO never escapes.
    while (ufo.active && moves < 200) {
        ufoFrame(tall);
        ++moves;
        if (moves == 120) {
            EXPECT_EQ(ufo.y, 480);
            EXPECT_EQ(game.ufosActive, 1);
        }
    }
    EXPECT_EQ(moves, 121);
    EXPECT_EQ(ufo.y, 482);
    // Drawn in flight there before the escape turned it into an explosion.
    EXPECT_TRUE(showsBox(tall, 200, 482, 32, colours[0]));
    EXPECT_TRUE(ufo.exploding);
    EXPECT_EQ(game.ufosActive, 0);
    // The count left in the wave stays at the fixture's 30.
    EXPECT_EQ(game.ufosLeft, 30);  // escaping is not being destroyed
    destroy_bitmap(tall);
}

TEST_F(UfoTest, OnlyAUfoInFlightEscapes) {
    // An exploding record and a free one, both below the bottom at 490, are left as they were,
    // because the escape takes only a UFO in flight.
    Ufo& exploding = game.ufos[1];
    exploding.exploding = true;
    exploding.y = 490;
    game.ufosActive = 1;
    game.ufos[2].y = 490;  // free
    ufoFrame(game.backBuffer);
    EXPECT_EQ(game.ufosActive, 1);
    EXPECT_TRUE(exploding.exploding);
    EXPECT_FALSE(game.ufos[2].exploding);
}

// animate steps animFrame before drawing, wraps it from 6 to 0 and shows picture animFrame / 2.
// From 5 it runs 0, 1, 2, 3, 4, 5, 0, which gives pictures 0, 0, 1, 1, 2, 2, 0.
TEST_F(UfoTest, TheFlightPicturesChangeEveryTwoFrames) {
    Ufo& ufo = game.ufos[0];
    paintPictures(ufo);
    ufo.active = true;
    ufo.x = 100;
    ufo.y = 300;
    ufo.animFrame = 5;
    EXPECT_EQ(animation(ufo, 7), (std::vector<int>{0, 0, 1, 1, 2, 2, 0}));
    EXPECT_EQ(ufo.animFrame, 0);
}

// A free record draws nothing, yet animFrame still steps: 4 becomes 5, then wraps to 0.
TEST_F(UfoTest, AFreeUfoDrawsNothingButItsCycleRunsOn) {
    Ufo& ufo = game.ufos[0];
    paintPictures(ufo);
    ufo.x = 100;
    ufo.y = 300;
    ufo.animFrame = 4;
    EXPECT_EQ(animation(ufo, 2), (std::vector<int>{kNothing, kNothing}));
    EXPECT_EQ(ufo.animFrame, 0);
}

// Each explosion picture stays for three calls, shown as picture 3 + explosionFrame / 3 over
// twelve calls. After the twelfth picture the record is free, so the thirteenth call draws nothing
// and explosionFrame is back at 0.
TEST_F(UfoTest, AnExplosionShowsFourPicturesThreeFramesEachAndThenTheUfoIsFree) {
    Ufo& ufo = game.ufos[0];
    paintPictures(ufo);
    ufo.exploding = true;
    ufo.x = 100;
    ufo.y = 300;
    EXPECT_EQ(animation(ufo, 11), (std::vector<int>{3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6}));
    EXPECT_TRUE(ufo.exploding);
    EXPECT_EQ(animation(ufo, 2), (std::vector<int>{6, kNothing}));
    EXPECT_FALSE(ufo.exploding);
    EXPECT_FALSE(ufo.active);
    EXPECT_EQ(ufo.explosionFrame, 0);
}

// An exploding record still moves, x by dx and y by 2: here from (100, 300) to (96, 302).
TEST_F(UfoTest, AnExplosionDriftsOnWithTheUfosSpeed) {
    Ufo& ufo = game.ufos[0];
    ufo.exploding = true;
    ufo.x = 100;
    ufo.y = 300;
    ufo.dx = -4;
    ufoFrame(game.backBuffer);
    EXPECT_EQ(ufo.x, 96);
    EXPECT_EQ(ufo.y, 302);
}

// park sends the record to (−60, −60) as an explosion, so it stays busy until that plays out, and
// it spends the bullets; dx and animFrame stay as they were.
TEST_F(UfoTest, ParkingClearsAUfoOutOfSightAndKeepsItsCounters) {
    Ufo& ufo = game.ufos[0];
    ufo.active = true;
    ufo.x = 200;
    ufo.y = 300;
    ufo.dx = -2;
    ufo.animFrame = 3;
    ufo.explosionFrame = 0;
    for (UfoBullet& bullet : ufo.bullets) {
        bullet.active = true;
    }
    ufo.park();
    EXPECT_FALSE(ufo.active);
    EXPECT_TRUE(ufo.exploding);
    EXPECT_EQ(ufo.x, -60);
    EXPECT_EQ(ufo.y, -60);
    EXPECT_EQ(ufo.dx, -2);
    EXPECT_EQ(ufo.animFrame, 3);
    for (const UfoBullet& bullet : ufo.bullets) {
        EXPECT_FALSE(bullet.active);
    }
}

// With every record parked, all are exploding and none is free, so launches fail for twelve
// frames, the length of an explosion. The thirteenth launch then finds record 0 free.
TEST_F(UfoTest, AfterAParkTheFirstLaunchComesInTheThirteenthFrame) {
    for (Ufo& ufo : game.ufos) {
        ufo.park();
    }
    for (int frame = 1; frame <= 12; ++frame) {
        // One roll is enough while every record is busy, since only the launch roll is drawn.
        headless::script.rolls = {kLaunchRoll};
        spawnUfo();
        ufoFrame(game.backBuffer);
        ASSERT_EQ(game.ufosActive, 0) << "frame " << frame;
        // The explosions run out above the screen.
        ASSERT_TRUE(isBlack(game.backBuffer, 0, 0, 640, 480)) << "frame " << frame;
    }
    headless::script.rolls = {kLaunchRoll, 50};
    spawnUfo();
    EXPECT_TRUE(game.ufos[0].active);
    EXPECT_EQ(game.ufosActive, 1);
}

// A free record keeps diving by 2 but never past 480: from 478 it reaches 480, and at 480 or below
// the screen it stays. A record in flight or exploding dives on regardless.
TEST_F(UfoTest, AFreeUfoStopsDivingOnceBelowTheScreen) {
    struct Case {
        bool active;
        bool exploding;
        int y;
        int movedY;
    };
    const Case cases[] = {
        {false, false, -36, -34}, {false, false, 478, 480}, {false, false, 480, 480},
        {false, false, 506, 506}, {true, false, 480, 482},  {false, true, 500, 502},
    };
    for (const Case& c : cases) {
        Ufo& ufo = game.ufos[0];
        ufo.active = c.active;
        ufo.exploding = c.exploding;
        ufo.y = c.y;
        ufo.move();
        EXPECT_EQ(ufo.y, c.movedY) << "from " << c.y;
    }

    // A parked record runs out its explosion and then falls as a free record; 200000 frames show
    // it settles at 480.
    Ufo& ufo = game.ufos[3];
    ufo.park();
    ufo.dx = 4;
    for (int frame = 0; frame < 200000; ++frame) {
        ufo.move();
        ufo.animate(game.backBuffer);
    }
    EXPECT_EQ(ufo.y, 480);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
