// The side panel: what it shows where, and the bonus countdown it performs.
#include <allegro.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "assets/number_text.h"
#include "drawing.h"
#include "field/geometry.h"
#include "fixture.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "screens/side_panel.h"

namespace {
namespace QUASARKIN_TEST_FILE {

class SidePanelTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        clear_bitmap(game.backBuffer);
        // A running wave with the ship in play.
        game.level = 3;
        game.ufosLeft = 17;
        game.waveEndTimer = -1;
        game.bonus = 42;
        game.starship.explosionTimer = 0;
        game.starship.lives = 3;
        game.starship.score = 2500;
        game.hiScore = 10000;
        headless::script.clockMs = 5000;
        game.bonusClock = 4500;
    }

    void draw() {
        clear_bitmap(game.backBuffer);
        drawSidePanel(game.backBuffer);
    }

    bool showsNumber(int value, int x, int y) {
        return showsText(game.backBuffer, game.fontSet.plain, NumberText(value).view(), x, y);
    }
};

TEST_F(SidePanelTest, ShowsEveryLineAtItsPlaceAndInItsColour) {
    draw();
    EXPECT_TRUE(showsSidePanel(game.backBuffer, {2500, 3, 10000, 3, 17, 42, true}));
    EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, 448, 480));  // the play field is left alone
}

TEST_F(SidePanelTest, ShowsAtMostFiveReserveShipsBesideTheScore) {
    struct Case {
        int lives;
        int icons;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {6, 5}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        game.starship.lives = c.lives;
        draw();
        for (int k = 0; k < c.icons; ++k) {
            EXPECT_TRUE(showsSprite(game.backBuffer, game.livesIcon, 528 + 16 * k, 32, 16, 16))
                << "icon " << k;
        }
        EXPECT_TRUE(isBlack(game.backBuffer, 528 + 16 * c.icons, 32, 16 * (6 - c.icons), 16));
    }
}

TEST_F(SidePanelTest, AFinishedWaveShowsNoUfosLeft) {
    game.ufosLeft = -1;
    game.waveEndTimer = 12;
    draw();
    EXPECT_TRUE(showsNumber(0, 464, 272));
}

TEST_F(SidePanelTest, NoBonusLinesWhileTheShipIsOutOfPlay) {
    game.starship.explosionTimer = -1;
    headless::script.clockMs = 100000;
    draw();
    EXPECT_TRUE(isBlack(game.backBuffer, 464, 208, 176, 32));
    EXPECT_EQ(game.bonus, 42);
    EXPECT_EQ(game.bonusClock, 4500);
}

TEST_F(SidePanelTest, TheBonusCountsDownOnceASecondWhileTheWaveRuns) {
    struct Case {
        const char* situation;
        int clockMs;
        int waveEndTimer;
        int explosionTimer;
        int bonusAfter;
        int bonusClockAfter;
    };
    const Case cases[] = {
        {"999 ms after the last step", 5499, -1, 0, 42, 4500},
        {"a second after", 5500, -1, 0, 41, 5500},
        {"long after: one step, no catching up", 60000, -1, 0, 41, 60000},
        {"during the ship's explosion", 5500, -1, 7, 41, 5500},
        {"in the wave-end phase", 60000, 3, 0, 42, 4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        game.bonus = 42;
        game.bonusClock = 4500;
        headless::script.clockMs = c.clockMs;
        game.waveEndTimer = c.waveEndTimer;
        game.starship.explosionTimer = c.explosionTimer;
        draw();
        EXPECT_TRUE(showsNumber(42, 464, 224));  // the value before the step
        EXPECT_EQ(game.bonus, c.bonusAfter);
        EXPECT_EQ(game.bonusClock, c.bonusClockAfter);
    }
}

TEST_F(SidePanelTest, TheLastBonusUnitGoesAndNoBonusShowsFromTheNextFrame) {
    game.bonus = 1;
    headless::script.clockMs = 5600;
    draw();
    EXPECT_TRUE(showsText(game.backBuffer, game.fontSet.blue, "Bonus", 464, 208));
    EXPECT_TRUE(showsNumber(1, 464, 224));
    EXPECT_EQ(game.bonus, 0);

    headless::script.clockMs = 9000;
    draw();
    EXPECT_TRUE(showsText(game.backBuffer, game.fontSet.blue, "No bonus.", 464, 208));
    EXPECT_TRUE(isBlack(game.backBuffer, 464, 224, 176, 16));
    EXPECT_EQ(game.bonus, 0);
}

TEST_F(SidePanelTest, TheCountdownGoesOnAcrossTheWrapOfTheMillisecondClock) {
    game.bonusClock = INT_MAX - 500;
    headless::script.clockMs = INT_MIN + 400;  // 901 ms later
    draw();
    EXPECT_EQ(game.bonus, 42);
    headless::script.clockMs = INT_MIN + 499;  // 1000 ms later
    draw();
    EXPECT_EQ(game.bonus, 41);
    EXPECT_EQ(game.bonusClock, INT_MIN + 499);
}

// A whole game started with Enter, the clock going on as at 60 frames a second.
class BonusClockTest : public GameTest {
  protected:
    // The bonus after each of `frames` frames and whether the ship was in play
    // throughout it, the clock reading `startMs` at start-up; the count wraps
    // as the platform's does.
    std::vector<std::pair<int, bool>> bonusFrameByFrame(int startMs, int frames) {
        headless::reset();
        headless::script.echoMessages = false;
        resetGameState();
        headless::script.clockMs = startMs;
        startGame();
        std::vector<std::pair<int, bool>> bonus;
        for (int frame = 1; frame <= frames; ++frame) {
            headless::script.clockMs =
                static_cast<int>(static_cast<unsigned>(startMs) +
                                 static_cast<unsigned>(frame * 1000 / kFramesPerSecond));
            key[KEY_ENTER] = frame == 1;
            const bool inPlay = game.starship.explosionTimer >= 0;
            runFramePass();
            bonus.push_back({game.bonus, inPlay && game.starship.explosionTimer >= 0});
        }
        key[KEY_ENTER] = 0;
        stopGame();
        return bonus;
    }
};

// A wave's countdown that runs while the millisecond count wraps from its
// largest value to its smallest, 24.8 days after the program started, goes
// on frame for frame as one that starts at 0.
TEST_F(BonusClockTest, AWavesBonusCountsDownOnceASecondRightAcrossTheClocksWrap) {
    constexpr int kFrames = 1500;
    constexpr int kWrapFrame = 800;
    const auto fromZero = bonusFrameByFrame(0, kFrames);
    const auto acrossTheWrap =
        bonusFrameByFrame(INT_MAX - kWrapFrame * 1000 / kFramesPerSecond, kFrames);

    // The frames that took a unit off, and whether the ship stayed in play
    // since the one before.
    std::vector<std::pair<int, bool>> steps;
    bool inPlaySinceLastStep = true;
    for (int frame = 1; frame < kFrames; ++frame) {
        inPlaySinceLastStep = inPlaySinceLastStep && fromZero[frame].second;
        if (fromZero[frame].first < fromZero[frame - 1].first) {
            steps.push_back({frame, inPlaySinceLastStep});
            inPlaySinceLastStep = true;
        }
    }
    ASSERT_GE(steps.size(), 5u) << "the wave's countdown never ran";
    ASSERT_LT(steps.front().first, kWrapFrame);
    ASSERT_GT(steps.back().first, kWrapFrame);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].second) {
            EXPECT_EQ(steps[i].first - steps[i - 1].first, kFramesPerSecond)
                << "after frame " << steps[i - 1].first;
        }
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        ASSERT_EQ(acrossTheWrap[frame], fromZero[frame]) << "frame " << frame + 1;
    }
}

TEST_F(SidePanelTest, LongNumbersRunOnToTheRight) {
    game.starship.score = 1000000;
    game.hiScore = -5;
    draw();
    EXPECT_TRUE(showsNumber(1000000, 464, 48));
    EXPECT_FALSE(isBlack(game.backBuffer, 560, 48, 16, 16));  // the seventh digit
    EXPECT_TRUE(showsNumber(-5, 464, 96));
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
