// The frame loop: which frame runs, the start and exit tests, the new game
// event and the frame end.
#include <allegro.h>

#include <string>
#include <vector>

#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "drawing.h"
#include "field/geometry.h"
#include "field/scoring.h"
#include "field/starship.h"
#include "field_scene.h"
#include "fixture.h"
#include "game/frame_loop.h"
#include "platform/controls.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

class FrameLoopTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
    }

    // Fills the back buffer with colour so that a test can see it cleared.
    void smearBackBuffer() { clear_to_color(game.backBuffer, makecol(255, 255, 255)); }

    void startAGame() {
        key[KEY_ENTER] = 1;
        runFramePass();
        key[KEY_ENTER] = 0;
    }
};

TEST_F(FrameLoopTest, TheGameStateChoosesTheFrame) {
    struct Case {
        bool attractMode;
        int explosionTimer;
        FrameKind expected;
    };
    const Case cases[] = {
        {true, -1, FrameKind::attract},       {true, 5, FrameKind::attract},
        {false, -1, FrameKind::betweenLives}, {false, 0, FrameKind::play},
        {false, 31, FrameKind::play},
    };
    for (const Case& c : cases) {
        game.attractMode = c.attractMode;
        game.starship.explosionTimer = c.explosionTimer;
        EXPECT_EQ(runFramePass(), c.expected)
            << "attract " << c.attractMode << ", explosion timer " << c.explosionTimer;
    }
}

TEST_F(FrameLoopTest, TheAttractCounterRunsThroughAThousandFramesAndRepeats) {
    for (int frame = 0; frame < 999; ++frame) {
        ASSERT_EQ(game.attractCounter, frame);
        attractFrame();
    }
    EXPECT_EQ(game.attractCounter, 999);
    attractFrame();
    EXPECT_EQ(game.attractCounter, 0);
}

TEST_F(FrameLoopTest, EveryAttractFrameStopsTheBackgroundOnce) {
    game.soundBank.backgroundPlaying = true;
    smearBackBuffer();
    attractFrame();
    EXPECT_FALSE(game.soundBank.backgroundPlaying);
    EXPECT_EQ(stoppedSamples(), std::vector<std::string>{"background"});
}

TEST_F(FrameLoopTest, EnterOrJoystickButtonStartsAGameFromTheAttractFrame) {
    for (bool byJoystick : {false, true}) {
        SCOPED_TRACE(byJoystick ? "joystick button 0" : "Enter");
        game.attractMode = true;
        game.attractCounter = 321;
        headless::script.soundCalls.clear();
        if (byJoystick) {
            headless::holdFirstJoystick(0, false, false, true);
        } else {
            key[KEY_ENTER] = 1;
        }
        platform::readControls(game.controls);
        attractFrame();
        headless::holdFirstJoystick(0, false, false, false);
        key[KEY_ENTER] = 0;
        platform::readControls(game.controls);

        EXPECT_FALSE(game.attractMode);
        // The starting frame still shows the sequence's first picture.
        EXPECT_EQ(game.attractCounter, 1);
        EXPECT_EQ(startedSamples(), std::vector<std::string>{"gameStart"});
        EXPECT_TRUE(game.running);
    }
}

TEST_F(FrameLoopTest, KeypadEnterStartsNothing) {
    key[KEY_ENTER_PAD] = 1;
    platform::readControls(game.controls);
    attractFrame();
    EXPECT_TRUE(game.attractMode);
}

// The new game event as the player meets it. Whatever a long game left when
// its last ship went, Enter gives the start sound, an empty field, "READY!" and
// the panel of a new game that keeps the best score; then the ship comes in
// for the first wave, and the first extra life is won past 30000 points again.
TEST_F(FrameLoopTest, ANewGameStartsAfreshWhateverTheLastGameLeft) {
    game.level = 17;
    game.bonus = 3;
    game.ufosLeft = -1;
    game.ufosActive = 5;
    game.waveEndTimer = 250;
    game.nextLifeScore = 270000;
    game.hiScore = 99999;
    Starship& ship = game.starship;
    ship.lives = 0;
    ship.score = 123400;
    ship.exploding = true;
    ship.explosionTimer = 12;
    fillField(-4);

    startAGame();
    EXPECT_EQ(startedSamples(), std::vector<std::string>{"gameStart"});
    expectFieldCleared(true);

    struct Seen {
        const char* when;
        FrameKind frame;
        PanelShown panel;  // score, lives, hi-score, level, UFOs left, bonus, bonus shown
    };
    const Seen seen[] = {
        {"the frame after Enter", FrameKind::betweenLives, {0, 4, 99999, 1, 30, 60, false}},
        {"the first frame of play", FrameKind::play, {0, 3, 99999, 1, 30, 60, true}},
    };
    FrameKind frame = runFramePass();
    ASSERT_EQ(frame, seen[0].frame);
    EXPECT_TRUE(showsText(game.backBuffer, game.fontSet.yellow, "READY!", kReadyX, kMessageY));
    EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, kFieldWidthPixels, kMessageY))
        << "nothing of the last game is drawn";
    EXPECT_TRUE(showsSidePanel(game.backBuffer, seen[0].panel)) << seen[0].when;
    EXPECT_TRUE(isBlack(game.backBuffer, kPanelTextX + kCellSize, kLevelY, kCellSize, kCellSize))
        << "a level of one digit";
    for (int frames = 0; frame != seen[1].frame && frames < 200; ++frames) {
        frame = runFramePass();
    }
    ASSERT_EQ(frame, seen[1].frame);
    EXPECT_TRUE(showsSidePanel(game.backBuffer, seen[1].panel)) << seen[1].when;
    EXPECT_LE(game.ufosActive, 1) << "the wave starts with no UFO in flight";

    holdFire(1000);
    ship.score = kFirstExtraLifeScore;
    runFramePass();
    EXPECT_EQ(ship.lives, 3) << "no extra life at 30000 itself";
    ship.score = kFirstExtraLifeScore + 1;
    runFramePass();
    EXPECT_EQ(ship.lives, 4) << "an extra life past 30000";
}

TEST_F(FrameLoopTest, EveryGameOpensWithABetweenLivesFrame) {
    startAGame();
    EXPECT_EQ(runFramePass(), FrameKind::betweenLives);
}

TEST_F(FrameLoopTest, QOrXEndsTheLoopAfterTheAttractFrameIsComplete) {
    for (int exitKey : {KEY_Q, KEY_X}) {
        game.running = true;
        game.attractCounter = 10;
        key[exitKey] = 1;
        runFrameLoop();
        key[exitKey] = 0;
        EXPECT_FALSE(game.running);
        EXPECT_EQ(game.attractCounter, 11);  // one pass, completed
    }
}

TEST_F(FrameLoopTest, EnterAndQTogetherStartAGameAndEndTheProgram) {
    key[KEY_ENTER] = 1;
    key[KEY_Q] = 1;
    runFrameLoop();
    EXPECT_FALSE(game.attractMode);
    EXPECT_FALSE(game.running);
    EXPECT_EQ(startedSamples(), std::vector<std::string>{"gameStart"});
}

TEST_F(FrameLoopTest, TheExitTestLetsTheLoopRunOnWhenNoExitKeyIsDown) {
    game.running = false;
    attractFrame();
    EXPECT_TRUE(game.running);
}

TEST_F(FrameLoopTest, BetweenLivesFramesReadNoInput) {
    startAGame();
    game.soundBank.backgroundPlaying = true;
    smearBackBuffer();
    key[KEY_Q] = 1;
    EXPECT_EQ(runFramePass(), FrameKind::betweenLives);
    EXPECT_TRUE(game.running);
    EXPECT_FALSE(game.soundBank.backgroundPlaying);
    // Cleared: nothing of the play field is drawn but the message.
    EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, 448, 224));
}

TEST_F(FrameLoopTest, APlayFrameWithQDownEndsTheProgramAfterIt) {
    startAGame();
    game.starship.explosionTimer = 0;
    key[KEY_X] = 1;
    EXPECT_EQ(runFramePass(), FrameKind::play);
    EXPECT_FALSE(game.running);
    key[KEY_X] = 0;
    runFramePass();
    EXPECT_TRUE(game.running);
}

TEST_F(FrameLoopTest, TheFrameEndShowsTheWholeBackBuffer) {
    clear_to_color(game.backBuffer, makecol(10, 200, 30));
    putpixel(game.backBuffer, 639, 479, makecol(255, 0, 0));
    finishFrame();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(getpixel(screen, 0, 0), makecol(10, 200, 30));
    EXPECT_EQ(getpixel(screen, 639, 479), makecol(255, 0, 0));
}

// A pass waits for the tick first, so that the frame reads the keys just after
// it and its picture goes to the screen as soon as it is drawn.
TEST_F(FrameLoopTest, EachPassTakesTheTickThenRunsItsFrameThenShowsIt) {
    struct Case {
        const char* frame;
        FrameKind kind;
    };
    // Every frame reads the controls, between lives too, though the frames
    // between lives act on no game key: M, P and Alt+Enter act in every frame.
    const Case cases[] = {
        {"attract", FrameKind::attract},
        {"between lives", FrameKind::betweenLives},
        {"play", FrameKind::play},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        game.attractMode = c.kind == FrameKind::attract;
        game.starship.explosionTimer = c.kind == FrameKind::betweenLives ? -1 : 0;
        game.tick.store(true);
        const int before = headless::script.steps;
        ASSERT_EQ(runFramePass(), c.kind);
        EXPECT_FALSE(game.tick.load());
        EXPECT_EQ(headless::script.tickTakenStep, before + 1) << "the wait comes first";
        EXPECT_EQ(headless::script.inputPickedUpStep, before + 2) << "the controls next";
        EXPECT_EQ(headless::script.shownStep, headless::script.steps) << "shown last";
        EXPECT_GT(headless::script.shownStep, before + 1);
    }
}

// A key that has reached the display by the time the frame polls is acted on
// in that frame, not at the library's next pass.
TEST_F(FrameLoopTest, KeysThatArriveBeforeThePollCountInThatFrame) {
    startAGame();
    game.starship.explosionTimer = 0;
    game.starship.moveTo(200, kShipY);
    headless::script.keysArriving = {{KEY_LEFT, true}};
    EXPECT_EQ(runFramePass(), FrameKind::play);
    EXPECT_EQ(game.starship.x, 200 - kShipStepPixels);

    headless::script.keysArriving = {{KEY_LEFT, false}, {KEY_Q, true}};
    EXPECT_EQ(runFramePass(), FrameKind::play);
    EXPECT_EQ(game.starship.x, 200 - kShipStepPixels);
    EXPECT_FALSE(game.running);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
