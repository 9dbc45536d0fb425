// Waves and levels: the end check, the wave-end phase and the next wave.
#include <allegro.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "drawing.h"
#include "field/claw.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "field/wave.h"
#include "field_scene.h"
#include "fixture.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// Fixture for the wave-end phase and the change of wave, starting from a game whose wave has ended
// and whose field is empty.
class WaveTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        // A game whose wave has just ended, with the field at rest.
        game.attractMode = false;
        // Level 4 with bonus 42, so the next wave is level 5 and the bonus paid is 42 × 100 =
        // 4200.
        game.level = 4;
        game.bonus = 42;
        // A ufosLeft of −1 marks the end as already registered, and a waveEndTimer of 0 puts the
        // game at the first wave-end frame.
        game.ufosLeft = -1;
        game.ufosActive = 0;
        game.waveEndTimer = 0;
        game.starship.explosionTimer = 0;
        game.starship.score = 1000;
        for (Ufo& ufo : game.ufos) {
            ufo.active = false;
            ufo.exploding = false;
        }
        // Sound calls from startGame are cleared so each test sees only its own.
        headless::script.soundCalls.clear();
    }

    void TearDown() override {
        pictures.restore();
        GameTest::TearDown();
    }

    // Gives a record a picture of one colour, so that a test can tell what is on top.
    void paint(BITMAP** field, int colour, int size = 32) { pictures.paint(field, colour, size); }

    // One call of updateWave on a cleared back buffer, so each check sees one frame's drawing.
    void frame() {
        clear_bitmap(game.backBuffer);
        updateWave(game.backBuffer);
    }

    // With zero speed the bullet keeps its place through the frame's update, so the test knows
    // where it is drawn.
    static void bulletAt(UfoBullet& bullet, int x, int y) {
        bullet.active = true;
        bullet.place(x, y);
        bullet.vx = 0;
        bullet.vy = 0;
    }

    PlainPictures pictures;
};

// From the UFO phase with no UFO left, one frame marks the end with ufosLeft −1 and runs the first
// wave-end frame at once, so the timer goes from −1 to 1; this path makes no sound calls.
TEST_F(WaveTest, TheEndCheckRegistersTheEndOnceAndRunsTheWaveEndPhase) {
    game.ufosLeft = 0;
    game.waveEndTimer = -1;
    frame();
    EXPECT_EQ(game.ufosLeft, -1);
    EXPECT_EQ(game.waveEndTimer, 1);                   // the first wave-end frame has run
    EXPECT_TRUE(headless::script.soundCalls.empty());  // no sound, loop untouched
    frame();
    EXPECT_EQ(game.waveEndTimer, 2);
}

// A UFO still in flight keeps the wave in the UFO phase, and only the background loop is started.
TEST_F(WaveTest, WhileUfosAreStillInFlightTheWaveGoesOn) {
    game.ufosLeft = 0;
    game.ufosActive = 1;
    game.waveEndTimer = -1;
    game.ufos[0].active = true;
    game.ufos[0].y = 300;
    frame();
    EXPECT_EQ(game.waveEndTimer, -1);
    EXPECT_EQ(game.ufosLeft, 0);
    EXPECT_EQ(headless::startedSamples(), std::vector<std::string>{"background"});
}

// The text shows when timer % 10 is 5 to 9, and the strip is black for 0 to 4, checked against the
// timer value before each frame.
TEST_F(WaveTest, WaveDefeatedBlinksFiveFramesOnFiveOff) {
    for (int timer = 0; timer < 400; ++timer) {
        ASSERT_EQ(game.waveEndTimer, timer);
        frame();
        bool shown = showsText(game.backBuffer, game.fontSet.red, "Wave Defeated! Nice!", 60, 48);
        bool blank = isBlack(game.backBuffer, 60, 48, 320, 16);
        if (timer % 10 >= 5) {
            ASSERT_TRUE(shown) << "wave-end frame " << timer;
        } else {
            ASSERT_TRUE(blank) << "wave-end frame " << timer;
        }
        if (timer == 398) {
            break;  // the 400th frame raises the next wave; see below
        }
    }
}

// The line pays bonus × 100, so 42 gives 4200; a bonus of 0 gives a different text, drawn at x 90
// rather than 48.
TEST_F(WaveTest, TheBonusLineShowsWhatTheNextWavePays) {
    struct Case {
        int bonus;
        const char* text;
        int x;
    };
    const Case cases[] = {
        {42, "Bonus: 42 x 100...4200", 48},
        {7, "Bonus: 7 x 100...700", 48},
        {0, "No bonus awarded", 90},
    };
    for (const Case& c : cases) {
        game.bonus = c.bonus;
        game.waveEndTimer = 0;
        frame();
        EXPECT_TRUE(showsText(game.backBuffer, game.fontSet.plain, c.text, c.x, 80)) << c.text;
        // The plain font is left current after the frame.
        EXPECT_EQ(game.fontSet.current, game.fontSet.plain);
    }
}

// Frame 399 still belongs to the old wave. The next frame pays bonus × 100 (4200), moves to level
// 5, resets the bonus to 60 and the wave to 30 UFOs, restarts the loop and parks every UFO. Shots,
// the next-life score and the bonus clock carry over, and claws are cleared.
TEST_F(WaveTest, The400thWaveEndFrameStartsTheNextWaveAndPaysTheBonus) {
    Starship& ship = game.starship;
    ship.shots[2].active = true;
    ship.shots[2].y = 350;
    game.claws[1].active = true;
    game.ufos[3].dx = 4;
    // Well above the 5200 the score reaches, so the frame has no cause to change it.
    game.nextLifeScore = 30000;
    game.bonusClock = 777;
    game.waveEndTimer = 398;
    frame();
    EXPECT_EQ(game.waveEndTimer, 399);
    EXPECT_EQ(game.level, 4);

    frame();
    EXPECT_EQ(ship.score, 1000 + 4200);
    EXPECT_EQ(game.waveEndTimer, -1);
    EXPECT_EQ(game.level, 5);
    EXPECT_EQ(game.bonus, 60);
    EXPECT_EQ(game.ufosLeft, 30);
    EXPECT_EQ(game.ufosActive, 0);
    EXPECT_TRUE(game.soundBank.backgroundPlaying);
    for (const Ufo& ufo : game.ufos) {
        EXPECT_TRUE(ufo.exploding);
        EXPECT_EQ(ufo.y, -60);
    }
    // Parking keeps dx, as in the park test.
    EXPECT_EQ(game.ufos[3].dx, 4);
    EXPECT_FALSE(game.claws[1].active);
    EXPECT_TRUE(ship.shots[2].active);  // shots fly on into the new wave
    EXPECT_EQ(game.nextLifeScore, 30000);
    EXPECT_EQ(game.bonusClock, 777);
}

// During the wave-end phase a bullet is moved and drawn one last time, then taken out of flight;
// the next frame shows nothing where it would have gone.
TEST_F(WaveTest, BulletsInFlightShowOnceMoreAndThenAreGone) {
    UfoBullet& bullet = game.ufos[2].bullets[1];
    bullet.active = true;
    bullet.place(200, 300);
    bullet.vx = 0;
    bullet.vy = 2;
    frame();
    EXPECT_FALSE(bullet.active);
    EXPECT_EQ(bullet.y, 302);
    EXPECT_FALSE(isBlack(game.backBuffer, 200, 302, 8, 8));
    frame();
    EXPECT_TRUE(isBlack(game.backBuffer, 200, 304, 8, 8));
}

// Explosions neither move by dx nor dive during the wave-end phase; starting at explosionFrame 9,
// three frames finish this one.
TEST_F(WaveTest, ExplosionsPlayOutStandingStill) {
    Ufo& ufo = game.ufos[5];
    ufo.exploding = true;
    ufo.x = 100;
    ufo.y = 300;
    ufo.dx = 4;
    ufo.explosionFrame = 9;
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(ufo.x, 100);
        EXPECT_EQ(ufo.y, 300);
    }
    EXPECT_FALSE(ufo.exploding);  // the 12th explosion frame was the last
}

// UFO i sits at x 40 + 64 i and shows its first explosion picture. Pixel (56 + 64 k, 316) lies
// inside UFO k's box and inside the claw placed there. With offset 0 the claw wins, so a claw is
// drawn after its own UFO; with offset 1 UFO i + 1 wins, so it is drawn after claw i.
TEST_F(WaveTest, EachOfTheFirstThreeClawsIsDrawnRightAfterItsUfo) {
    const int ufoColour = makecol(255, 0, 0);
    const int clawColour = makecol(0, 255, 0);
    for (int i = 0; i < 4; ++i) {
        paint(&game.ufos[i].explosionFrames[0], ufoColour);
    }
    paint(&game.claws[0].sprite, clawColour);
    // Claws 1 and 2 borrow claw 0's painted picture; claw 1's own picture is kept here and put
    // back at the end.
    BITMAP* sharedClaw = game.claws[1].sprite;
    game.claws[1].sprite = game.claws[2].sprite = game.claws[0].sprite;

    // Claw i over UFO i (drawn after it), then over UFO i + 1 (drawn before it).
    struct Case {
        int ufoOffset;
        int colourOnTop;
    };
    for (Case c : {Case{0, clawColour}, Case{1, ufoColour}}) {
        for (int i = 0; i < 4; ++i) {
            Ufo& ufo = game.ufos[i];
            ufo.exploding = true;
            ufo.explosionFrame = 0;
            ufo.x = 40 + 64 * i;
            ufo.y = 300;
        }
        for (int i = 0; i < 3; ++i) {
            game.claws[i].active = true;
            game.claws[i].x = 40 + 64 * (i + c.ufoOffset);
            game.claws[i].y = 296;  // falls 4 pixels before it is drawn
        }
        frame();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(getpixel(game.backBuffer, 56 + 64 * (i + c.ufoOffset), 316), c.colourOnTop)
                << "claw " << i << " over UFO " << i + c.ufoOffset;
        }
    }
    game.claws[1].sprite = game.claws[2].sprite = sharedClaw;
}

// A claw over the ship is caught in the same frame at any wave-end timer: it leaves flight, pays
// 500 and plays one claw sound. At 399 the frame also pays the 4200 bonus.
TEST_F(WaveTest, AClawOverTheShipIsCaughtUpToTheLastWaveEndFrame) {
    const Starship& ship = game.starship;
    for (int timer : {0, 200, 399}) {
        SCOPED_TRACE(timer);
        game.waveEndTimer = timer;
        // Score and sound log are reset for each timer, since the previous pass changed them.
        game.starship.score = 1000;
        headless::script.soundCalls.clear();
        Claw& claw = game.claws[1];
        claw.active = true;
        claw.place(ship.x + 8, ship.y - 20);  // falls to 16 rows above the ship's top
        frame();
        EXPECT_FALSE(claw.active);
        int bonusPaid = timer == 399 ? 4200 : 0;
        EXPECT_EQ(ship.score, 1000 + 500 + bonusPaid);
        std::vector<std::string> sounds = headless::startedSamples();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "claw"), 1);
    }
}

// UFOs 2 and 3 show a still explosion. Bullet 2 lies within UFO 2's box and the UFO shows over it;
// bullet 3 also lies within UFO 2's box yet shows over it, and pixel (244, 324) is UFO 3 itself.
TEST_F(WaveTest, ABulletIsHiddenByItsOwnUfoAndShowsOverEarlierOnes) {
    const int ufoColour = makecol(255, 0, 0);
    const int bulletColour = makecol(255, 255, 0);
    for (int i : {2, 3}) {
        Ufo& ufo = game.ufos[i];
        paint(&ufo.explosionFrames[0], ufoColour);
        paint(&ufo.bullets[0].sprite, bulletColour, 8);
        ufo.exploding = true;
        ufo.explosionFrame = 0;
        ufo.x = 200;
        ufo.y = 300;
    }
    game.ufos[3].x = 240;
    bulletAt(game.ufos[2].bullets[0], 210, 310);  // under its own UFO
    bulletAt(game.ufos[3].bullets[0], 220, 320);  // UFO 3's, over UFO 2
    frame();
    EXPECT_EQ(getpixel(game.backBuffer, 214, 314), ufoColour);
    EXPECT_EQ(getpixel(game.backBuffer, 224, 324), bulletColour);
    EXPECT_EQ(getpixel(game.backBuffer, 244, 324), ufoColour);  // UFO 3 itself
}

// In the UFO phase claws are drawn last: at y 316 the checks across UFO 0, UFO 7 and its bullet
// all show claw colour, while y 330, below the claws' box, still shows the UFOs.
TEST_F(WaveTest, InTheUfoPhaseClawsAreDrawnOverEveryUfoAndBullet) {
    const int ufoColour = makecol(255, 0, 0);
    const int bulletColour = makecol(255, 255, 0);
    const int clawColour = makecol(0, 255, 0);
    game.ufosLeft = 20;
    game.waveEndTimer = -1;
    for (int i : {0, 7}) {
        for (BITMAP*& picture : game.ufos[i].frames) {
            paint(&picture, ufoColour);
        }
        // Puts UFO 0 at x 40 and UFO 7 at x 240.
        ufoAt(i, 40 + 200 * (i / 7), 300);
    }
    paint(&game.ufos[7].bullets[0].sprite, bulletColour, 8);
    bulletAt(game.ufos[7].bullets[0], 250, 312);
    for (int c = 0; c < 3; ++c) {
        paint(&game.claws[c].sprite, clawColour);
    }
    // Claw 0 over UFO 7 and its bullet, claw 2 over UFO 0.
    game.claws[0].active = true;
    game.claws[0].place(240, 290);
    game.claws[2].active = true;
    game.claws[2].place(40, 290);
    headless::script.rolls = {999};  // no launch
    // No UFO fires, so the only bullet is the placed one.
    holdFire(kUfoCount);
    frame();
    for (int x : {44, 70, 244, 254, 270}) {
        EXPECT_EQ(getpixel(game.backBuffer, x, 316), clawColour) << "x " << x;
    }
    EXPECT_EQ(getpixel(game.backBuffer, 44, 330), ufoColour) << "UFO 0 below its claw";
    EXPECT_EQ(getpixel(game.backBuffer, 244, 330), ufoColour) << "UFO 7 below its claw";
}

// endWave starts the wave-end phase at 0 and stops the loop: of three sound calls, the first stops
// the background and the only start is levelEnd.
TEST_F(WaveTest, EndWaveStopsTheLoopAndPlaysTheFanfare) {
    game.waveEndTimer = -1;
    game.soundBank.backgroundPlaying = true;
    endWave();
    EXPECT_EQ(game.waveEndTimer, 0);
    EXPECT_FALSE(game.soundBank.backgroundPlaying);
    ASSERT_EQ(headless::script.soundCalls.size(), 3u);
    EXPECT_FALSE(headless::script.soundCalls[0].started);
    EXPECT_STREQ(headless::sampleName(headless::script.soundCalls[0].sample), "background");
    EXPECT_EQ(headless::startedSamples(), std::vector<std::string>{"levelEnd"});
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
