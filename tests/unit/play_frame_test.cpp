// The play frame as a whole: what lies over what, where the backdrop runs, and
// the common tail that follows the wave slot.
#include <allegro.h>

#include <string>
#include <vector>

#include "assets/number_text.h"
#include "assets/sound_bank.h"
#include "drawing.h"
#include "field/claw.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "field_scene.h"
#include "game/frame_loop.h"
#include "platform/controls.h"
#include "screens/backdrop.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kNoLaunchRoll = 999;

class PlayFrameTest : public FieldTest {
  protected:
    void SetUp() override {
        FieldTest::SetUp();
        game.running = true;
        game.soundBank.backgroundPlaying = true;
        // The stars well inside the sky, so that none is renewed in a few frames.
        for (int i = 0; i < kStarCount; ++i) {
            game.starfield.x[i] = 7 * i;
            game.starfield.y[i] = 20 + 3 * i;
        }
    }

    // The rolls of a UFO-phase frame in which nothing is launched or fired.
    static void quietRolls() {
        headless::script.rolls.push_back(kNoLaunchRoll);
        holdFire(kUfoCount);
    }

    // Gives a record's pictures one colour.
    void paintAll(BITMAP** fields, int count, int colour) {
        for (int i = 0; i < count; ++i) {
            pictures.paint(&fields[i], colour);
        }
    }

    static void shotAt(int slot, int x, int y) {
        LaserShot& shot = game.starship.shots[slot];
        shot.active = true;
        shot.place(x, y);
    }
};

TEST_F(PlayFrameTest, TheBackdropLiesUnderEverythingElseTheFrameDraws) {
    const int shipColour = makecol(0, 0, 255);
    const int ufoColour = makecol(0, 255, 0);
    const int bulletColour = makecol(255, 255, 0);
    const int clawColour = makecol(0, 255, 255);
    paintAll(game.starship.frames, 2, shipColour);
    for (int u : {1, 2}) {
        paintAll(game.ufos[u].frames, 3, ufoColour);
    }
    pictures.paint(&game.ufos[3].bullets[0].sprite, bulletColour, 8);
    pictures.paint(&game.claws[0].sprite, clawColour);

    // Each line comes to rest, after its update, across one thing of the frame.
    HorizonLines& lines = game.horizonLines;
    lines.y[0] = 396;  // to 400, across a shot's outer red column
    lines.y[1] = 308;  // to 310, across a UFO
    lines.y[2] = 348;  // to 352, across a bullet
    lines.y[3] = 386;  // to 390, across a claw
    lines.y[4] = 444;  // to 452, across the ship
    shotAt(0, 20, 400);
    ufoAt(1, 100, 300);
    ufoAt(2, 100, 100);  // in the sky, over a star
    game.starfield.x[5] = 55;
    game.starfield.y[5] = 60;  // climbs to row 59: pixels 110, 118
    UfoBullet& bullet = game.ufos[3].bullets[0];
    bullet.active = true;
    bullet.place(200, 350);
    bullet.vx = 0;
    bullet.vy = 0;
    Claw& claw = game.claws[0];
    claw.active = true;
    claw.place(250, 380);
    quietRolls();

    playFrame();

    const int lineColour = makecol(180, 0, 0);
    BITMAP* frame = game.backBuffer;
    struct Spot {
        const char* what;
        int x;
        int y;
        int colour;
    };
    const Spot spots[] = {
        {"shot", 20, 400, makecol(255, 0, 0)}, {"UFO", 116, 310, ufoColour},
        {"bullet", 204, 352, bulletColour},    {"claw", 266, 390, clawColour},
        {"ship", 320, 452, shipColour},        {"UFO over a star", 110, 118, ufoColour},
    };
    for (const Spot& spot : spots) {
        EXPECT_EQ(getpixel(frame, spot.x, spot.y), spot.colour) << spot.what;
    }
    // The lines and the star were drawn, beside what covers them.
    for (int row : {400, 310, 352, 390, 452}) {
        EXPECT_EQ(getpixel(frame, 447, row), lineColour) << "line at " << row;
    }
    EXPECT_EQ(getpixel(frame, 2 * game.starfield.x[6], 2 * game.starfield.y[6]),
              game.starfield.colour[6]);
}

TEST_F(PlayFrameTest, TheShipCoversItsShotsAndUfosCoverTheShip) {
    const int shipColour = makecol(0, 0, 255);
    const int ufoColour = makecol(0, 255, 0);
    paintAll(game.starship.frames, 2, shipColour);
    paintAll(game.ufos[0].frames, 3, ufoColour);
    shotAt(0, 304, 440);  // climbs to 432: its beams run from row 432 down to 467
    ufoAt(0, 316, 420);   // dives to 422, over the ship's top rows
    quietRolls();
    headless::script.rolls.push_back(kNoClawRoll);  // the shot hits the UFO after drawing

    playFrame();

    BITMAP* frame = game.backBuffer;
    EXPECT_EQ(getpixel(frame, 305, 437), makecol(255, 0, 0)) << "the shot above the ship";
    EXPECT_EQ(getpixel(frame, 305, 460), shipColour) << "the ship over its shot";
    EXPECT_EQ(getpixel(frame, 320, 445), ufoColour) << "the UFO over the ship";
    EXPECT_EQ(getpixel(frame, 306, 445), shipColour) << "the ship beside the UFO";
}

TEST_F(PlayFrameTest, WithQOrXDownNeitherSteeringNorFireActsAndTheLatchStandsStill) {
    struct Case {
        int exitKey;
        bool latch;     // as the previous play frame left it
        bool fireHeld;  // left Control, together with Left
    };
    const Case cases[] = {
        {KEY_Q, false, true},
        {KEY_X, false, true},
        {KEY_Q, true, false},
        {KEY_X, true, false},
    };
    Starship& ship = game.starship;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.exitKey == KEY_Q ? "Q" : "X") + ", latch " +
                     (c.latch ? "set" : "clear") + ", fire " + (c.fireHeld ? "held" : "up"));
        ship.x = 304;
        for (LaserShot& shot : ship.shots) {
            shot.active = false;
        }
        game.fireLatch = c.latch;
        key[KEY_LEFT] = 1;
        key[KEY_LCONTROL] = c.fireHeld;
        key[c.exitKey] = 1;
        headless::script.soundCalls.clear();
        quietRolls();
        platform::readControls(game.controls);
        playFrame();
        EXPECT_FALSE(game.running);
        EXPECT_EQ(ship.x, 304);
        EXPECT_FALSE(ship.shots[0].active);
        EXPECT_TRUE(startedSamples().empty() ||
                    startedSamples() == std::vector<std::string>{"background"});
        EXPECT_EQ(game.fireLatch, c.latch);

        // The next play frame without the exit key takes the same keys as new.
        key[c.exitKey] = 0;
        quietRolls();
        platform::readControls(game.controls);
        playFrame();
        EXPECT_TRUE(game.running);
        EXPECT_EQ(ship.x, 300);
        EXPECT_EQ(ship.shots[0].active, c.fireHeld);
        EXPECT_EQ(game.fireLatch, c.fireHeld);
    }
}

TEST_F(PlayFrameTest, EveryPictureIsDrawnAtTheSizeOfItsBoxWhateverItsOwnSize) {
    const int flightColour = makecol(0, 255, 0);
    const int explosionColour = makecol(255, 128, 0);
    const int bulletColour = makecol(255, 255, 0);
    const int clawColour = makecol(0, 255, 255);
    const int iconColour = makecol(255, 0, 255 / 2);
    for (BITMAP*& picture : game.ufos[0].frames) {
        pictures.paint(&picture, flightColour, 48);
    }
    pictures.paint(&game.ufos[1].explosionFrames[0], explosionColour, 20);
    pictures.paint(&game.ufos[2].bullets[0].sprite, bulletColour, 3);
    pictures.paint(&game.claws[0].sprite, clawColour, 50);
    pictures.paint(&game.livesIcon, iconColour, 40);
    game.starship.lives = 2;

    ufoAt(0, 100, 300);
    Ufo& exploding = game.ufos[1];
    exploding.exploding = true;
    exploding.x = 200;
    exploding.y = 300;
    UfoBullet& bullet = game.ufos[2].bullets[0];
    bullet.active = true;
    bullet.place(300, 350);
    bullet.vx = 0;
    bullet.vy = 0;
    game.claws[0].active = true;
    game.claws[0].place(150, 380);
    quietRolls();

    playFrame();

    BITMAP* frame = game.backBuffer;
    EXPECT_TRUE(showsBox(frame, 100, 302, 32, flightColour)) << "UFO in flight";
    EXPECT_TRUE(showsBox(frame, 200, 302, 32, explosionColour)) << "UFO exploding";
    EXPECT_TRUE(showsBox(frame, 300, 350, 8, bulletColour)) << "bullet";
    EXPECT_TRUE(showsBox(frame, 150, 384, 32, clawColour)) << "claw";
    EXPECT_TRUE(showsBox(frame, 528, 32, 16, iconColour)) << "reserve ship";
}

// The backdrop's records, to compare before and after frames.
struct Backdrop {
    HorizonLines lines;
    Starfield stars;

    static Backdrop now() { return {game.horizonLines, game.starfield}; }
    // The backdrop one play frame on, when no star is due for renewal.
    Backdrop movedOnce() const {
        Backdrop next = *this;
        next.lines.update();
        for (int& row : next.stars.y) {
            --row;
        }
        return next;
    }
    std::vector<int> values() const {
        std::vector<int> all(lines.y, lines.y + kHorizonLineCount);
        all.insert(all.end(), stars.x, stars.x + kStarCount);
        all.insert(all.end(), stars.y, stars.y + kStarCount);
        all.insert(all.end(), stars.colour, stars.colour + kStarCount);
        return all;
    }
};

TEST_F(PlayFrameTest, LinesAndStarsMoveOnceInEachPlayFrameAndOnlyThere) {
    Backdrop expected = Backdrop::now();

    // A play frame, and the one that sees Q and ends the program.
    for (bool exitHeld : {false, true}) {
        key[KEY_Q] = exitHeld;
        EXPECT_EQ(runFramePass(), FrameKind::play);
        expected = expected.movedOnce();
        EXPECT_EQ(Backdrop::now().values(), expected.values()) << "Q held: " << exitHeld;
        key[KEY_Q] = 0;
    }

    // A lost ship: 126 message frames and the re-entry.
    game.starship.exploding = true;
    game.starship.explosionTimer = -1;
    game.starship.lives = 2;
    game.messageCounter = 0;
    for (int frame = 0; frame < 127; ++frame) {
        ASSERT_EQ(runFramePass(), FrameKind::betweenLives);
    }
    EXPECT_EQ(game.starship.explosionTimer, 0);
    EXPECT_EQ(Backdrop::now().values(), expected.values()) << "between lives";

    EXPECT_EQ(runFramePass(), FrameKind::play);
    expected = expected.movedOnce();
    EXPECT_EQ(Backdrop::now().values(), expected.values()) << "after the re-entry";

    // The frame that raises the next wave moves the backdrop once, like any other.
    game.ufosLeft = -1;
    game.waveEndTimer = 399;
    EXPECT_EQ(runFramePass(), FrameKind::play);
    EXPECT_EQ(game.level, 2);
    expected = expected.movedOnce();
    EXPECT_EQ(Backdrop::now().values(), expected.values()) << "next wave";

    // Game over, the attract sequence and a new game started from it.
    game.attractMode = true;
    for (int frame = 0; frame < 20; ++frame) {
        key[KEY_ENTER] = frame == 10;
        ASSERT_EQ(runFramePass(), frame <= 10 ? FrameKind::attract : FrameKind::betweenLives);
    }
    key[KEY_ENTER] = 0;
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(Backdrop::now().values(), expected.values()) << "attract and new game";
}

TEST_F(PlayFrameTest, AShotPastTheHiScoreAndTheNextLifeShowsBothInItsOwnFrame) {
    Starship& ship = game.starship;
    ship.score = 29950;
    ship.lives = 2;
    game.hiScore = 30000;
    game.nextLifeScore = 30000;
    shotAt(0, 200, 430);
    ufoAt(0, 200, 400);  // dives to 402, inside the shot's window
    quietRolls();
    headless::script.rolls.push_back(kNoClawRoll);

    playFrame();

    ASSERT_EQ(ship.score, 30050);
    EXPECT_EQ(game.hiScore, 30050);
    EXPECT_EQ(ship.lives, 3);
    EXPECT_EQ(game.nextLifeScore, 90000);
    EXPECT_TRUE(showsSidePanel(game.backBuffer, {30050, 3, 30050, 1, 29, game.bonus, true}));
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
