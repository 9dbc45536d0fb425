// The UFOs' bullets: the fire roll and its draws, the aim at the ship, the
// flight on even pixels and the bounds below the horizon.
#include <allegro.h>

#include <string>
#include <vector>

#include "drawing.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "field_scene.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// A first draw of 0 passes the fire roll at every level used in this file, as long as the UFO is
// above y 320.
constexpr int kFireRoll = 0;

// Fixture whose helpers put UFO 0 over the ship, build free-standing bullets and count the bullet
// sounds started.
class UfoBulletTest : public FieldTest {
  protected:
    // UFO 0 in flight at (300, y) over a ship at (300, 440), the aim point
    // straight below it.
    static Ufo& flyingUfo(int y) {
        Ufo& ufo = game.ufos[0];
        ufo.active = true;
        ufo.x = 300;
        ufo.y = y;
        // Only the ship's x is set: with both at x 300 the aim has no sideways part, so the tests
        // can check vx as 0.
        game.starship.x = 300;
        return ufo;
    }

    // Builds a bullet by value, apart from any UFO, with only its float position and speed set; x
    // and y are left for update to derive.
    static UfoBullet flyingBullet(double fx, double fy, double vx, double vy) {
        UfoBullet bullet;
        bullet.active = true;
        bullet.fx = fx;
        bullet.fy = fy;
        bullet.vx = vx;
        bullet.vy = vy;
        return bullet;
    }

    // Each shot that fires starts one "ufoBullet" sample, so this count tells a shot from a failed
    // roll.
    static int bulletSounds() {
        int count = 0;
        for (const std::string& name : headless::startedSamples()) {
            count += name == "ufoBullet";
        }
        return count;
    }
};

// Counts a UFO's bullets in flight, used to see whether tryFire took a free one.
int activeBullets(const Ufo& ufo) {
    int count = 0;
    for (const UfoBullet& bullet : ufo.bullets) {
        count += bullet.active;
    }
    return count;
}

// A roll that passes draws the speed even for a free, exploding or fully loaded UFO, which then
// fires nothing; a failed roll, or a UFO at y 320 or below, stops after one draw.
TEST_F(UfoBulletTest, TheFireRollDrawsTheSpeedBeforeAskingWhetherTheUfoIsInFlight) {
    // allBulletsOut is a UFO in flight whose every bullet is already active.
    enum State { inFlight, free, exploding, allBulletsOut };
    struct Case {
        int level;
        State state;
        int y;
        int roll;
        int draws;
        bool fires;
    };
    // The first scripted roll is the fire roll and the second the speed. Each pair of rows pins a
    // boundary: rolls 1 and 2 at level 1, 501 and 502 at level 2, 26 and 27 at level 40, and y 318
    // against 320. The rows fit a fire when roll % (1000 / difficulty) < 2, as 26 % 25 = 1 at
    // level 40.
    const Case cases[] = {
        {1, inFlight, 300, 1, 2, true},       {1, inFlight, 300, 2, 1, false},
        {1, inFlight, 318, 0, 2, true},       {1, inFlight, 320, 0, 1, false},
        {2, inFlight, 300, 501, 2, true},     {2, inFlight, 300, 502, 1, false},
        {40, inFlight, 300, 26, 2, true},     {40, inFlight, 300, 27, 1, false},
        {1, free, 300, 0, 2, false},          {1, exploding, 300, 0, 2, false},
        {1, allBulletsOut, 300, 0, 2, false},
    };
    for (const Case& c : cases) {
        enterPlay(c.level);
        Ufo& ufo = flyingUfo(c.y);
        ufo.active = c.state == inFlight || c.state == allBulletsOut;
        ufo.exploding = c.state == exploding;
        for (UfoBullet& bullet : ufo.bullets) {
            // The bullets are cleared for the other states, so a shot finds bullet 0 free.
            bullet.active = c.state == allBulletsOut;
        }
        // Nonzero only for allBulletsOut, where no shot can be added.
        int bulletsBefore = activeBullets(ufo);
        headless::script.rolls = {c.roll, 0};
        ufo.tryFire();
        EXPECT_EQ(headless::script.randCalls, c.draws) << "row with roll " << c.roll;
        EXPECT_EQ(activeBullets(ufo), bulletsBefore + (c.fires ? 1 : 0)) << "roll " << c.roll;
        EXPECT_EQ(bulletSounds(), c.fires ? 1 : 0) << "roll " << c.roll;
    }
}

// Bullet 0 is busy, so the shot takes bullet 1 and leaves bullet 2 free. It starts 14 pixels right
// of and below the UFO at (300, 300), and at speed 1 its vy is (454 / 2 − 314 / 2) / 160 = 70 /
// 160.
TEST_F(UfoBulletTest, AUfoFiresItsFirstFreeBulletFromInsideItsBoxAtTheShip) {
    enterPlay(2);
    Ufo& ufo = flyingUfo(300);
    ufo.bullets[0].active = true;
    game.starship.exploding = true;  // aimed at all the same
    // At level 2 a speed roll of 0 gives speed 1.
    headless::script.rolls = {kFireRoll, 0};
    ufo.tryFire();
    const UfoBullet& bullet = ufo.bullets[1];
    ASSERT_TRUE(bullet.active);
    EXPECT_FALSE(ufo.bullets[2].active);
    EXPECT_EQ(bullet.x, 314);
    EXPECT_EQ(bullet.y, 314);
    EXPECT_EQ(bullet.fx, 314.0);
    EXPECT_EQ(bullet.fy, 314.0);
    EXPECT_EQ(bullet.vx, 0.0);
    EXPECT_EQ(bullet.vy, 0.4375);  // towards (314, 454) at speed 1
    EXPECT_EQ(headless::startedSamples(), std::vector<std::string>{"ufoBullet"});
}

// On an even difficulty, rolls 0 to 2 give speeds 1 to 3, and roll 5 also gives 3; an odd
// difficulty adds 1. Levels 41 and 77 count as difficulty 40, which is even.
TEST_F(UfoBulletTest, OddDifficultiesFireOneStepFaster) {
    struct Case {
        int level;
        int roll;
        int speed;
    };
    const Case cases[] = {
        {2, 0, 1},  {2, 2, 3},  {2, 5, 3},  {1, 0, 2},  {1, 2, 4},
        {39, 2, 4}, {40, 0, 1}, {40, 2, 3}, {41, 2, 3}, {77, 1, 2},
    };
    for (const Case& c : cases) {
        enterPlay(c.level);
        Ufo& ufo = flyingUfo(300);
        headless::script.rolls = {kFireRoll, c.roll};
        ufo.tryFire();
        // 140 pixels down to the aim point, covered in 320 / speed frames.
        EXPECT_DOUBLE_EQ(ufo.bullets[0].vy, 0.4375 * c.speed)
            << "level " << c.level << " roll " << c.roll;
    }
}

// A spent bullet ignores place, so its fields keep their zeros; once it is active, place sets the
// pixel and the float positions alike.
TEST_F(UfoBulletTest, PlacingMovesOnlyABulletInFlight) {
    UfoBullet& bullet = game.ufos[0].bullets[0];
    bullet.place(100, 300);
    EXPECT_EQ(bullet.x, 0);
    EXPECT_EQ(bullet.fy, 0.0);
    bullet.active = true;
    bullet.place(100, 300);
    EXPECT_EQ(bullet.x, 100);
    EXPECT_EQ(bullet.y, 300);
    EXPECT_EQ(bullet.fx, 100.0);
    EXPECT_EQ(bullet.fy, 300.0);
}

// Each component comes out as (target / 2 − position / 2) × speed / 160, with each half taken by
// integer division toward zero. For (315, 301) to (320, 306): 160 − 157 = 3 and 153 − 150 = 3, so
// both are 3 / 160 = 0.01875. For (300, 300) to (100, 200) at speed 2: (50 − 150) × 2 / 160 =
// −1.25.
TEST_F(UfoBulletTest, TheAimHalvesEachPositionBeforeTheDifference) {
    struct Case {
        int x;
        int y;
        int targetX;
        int targetY;
        int speed;
        double vx;
        double vy;
    };
    const Case cases[] = {
        {314, 314, 314, 454, 1, 0.0, 0.4375},
        {100, 300, 420, 300, 4, 4.0, 0.0},
        {300, 300, 300, 460, 3, 0.0, 1.5},
        {315, 301, 320, 306, 1, 0.01875, 0.01875},  // 160 - 157 and 153 - 150
        {5, 300, -3, 300, 1, -0.01875, 0.0},        // -1 - 2: halved toward zero
        {300, 300, 100, 200, 2, -1.25, -0.625},
    };
    for (const Case& c : cases) {
        // A bullet apart from any UFO, so only place and aim feed the result.
        UfoBullet bullet;
        bullet.active = true;
        bullet.place(c.x, c.y);
        bullet.aim(c.targetX, c.targetY, c.speed);
        EXPECT_DOUBLE_EQ(bullet.vx, c.vx) << c.x << "," << c.y << " to " << c.targetX;
        EXPECT_DOUBLE_EQ(bullet.vy, c.vy) << c.x << "," << c.y << " to " << c.targetY;
    }
}

// update adds the speed, then truncates the position toward zero and halves and doubles it to an
// even pixel: 253.7 gives 253 and then 252, and −3.5 gives −3 and then −2. The bullet stays in
// flight only while x lies in 0 to 440 and y in 280 to 480, judged on those even pixels.
TEST_F(UfoBulletTest, AnUpdateShowsTheBulletOnEvenPixelsInsideItsBounds) {
    struct Case {
        double fx;  // before the update, which adds a quarter pixel to each
        double fy;
        int x;
        int y;
        bool inFlight;
    };
    const Case cases[] = {
        {253.45, 299.95, 252, 300, true},  // 253.7 and 300.2
        {253.95, 301.45, 254, 300, true},  // 254.2 and 301.7
        {-3.75, 300.0, -2, 300, false},    // -3.5
        {-1.75, 300.0, 0, 300, true},      // -1.5
        {440.0, 300.0, 440, 300, true},   {441.75, 300.0, 442, 300, false},
        {200.0, 279.75, 200, 280, true},  {200.0, 279.5, 200, 278, false},
        {200.0, 480.0, 200, 480, true},   {200.0, 481.75, 200, 482, false},
    };
    for (const Case& c : cases) {
        // A quarter pixel each way, so each row's numbers show the rounding.
        UfoBullet bullet = flyingBullet(c.fx, c.fy, 0.25, 0.25);
        bullet.update();
        EXPECT_EQ(bullet.x, c.x) << "fx " << c.fx;
        EXPECT_EQ(bullet.y, c.y) << "fy " << c.fy;
        EXPECT_EQ(bullet.active, c.inFlight) << "at " << c.x << ", " << c.y;
    }
}

// An inactive bullet is not moved by update, even with a speed set.
TEST_F(UfoBulletTest, ASpentBulletStaysWhereItWasAndStaysSpent) {
    UfoBullet bullet = flyingBullet(300.0, 300.0, 5.5, 2.0);
    bullet.active = false;
    bullet.update();
    EXPECT_FALSE(bullet.active);
    EXPECT_EQ(bullet.fx, 300.0);
    EXPECT_EQ(bullet.fy, 300.0);
}

// draw puts the 8-pixel sprite at the bullet's pixel position, and a spent bullet draws nothing.
TEST_F(UfoBulletTest, OnlyABulletInFlightIsDrawn) {
    const int colour = makecol(250, 200, 0);
    UfoBullet& bullet = game.ufos[0].bullets[0];
    pictures.paint(&bullet.sprite, colour, 8);
    bullet.active = true;
    bullet.place(100, 300);
    bullet.draw(game.backBuffer);
    EXPECT_TRUE(showsBox(game.backBuffer, 100, 300, 8, colour));

    // Cleared so that only the second draw is judged.
    clear_bitmap(game.backBuffer);
    bullet.active = false;
    bullet.draw(game.backBuffer);
    EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, 640, 480));
}

// updateUfos moves the UFO, fires with its sound, then updates the new bullet in the same frame
// before anything is drawn. From y 264 at speed 4 the bullet starts at 278 with vy (227 − 139) × 4
// / 160 = 2.2, reaches 280.2 and shows at 280. At speed 3 it reaches 279.65, rounds to 278 and is
// gone.
TEST_F(UfoBulletTest, ABulletFiredTooHighDiesBeforeItIsDrawnButAfterItsSound) {
    struct Case {
        int y;  // the UFO's, after its move
        int level;
        int speedRoll;
        bool survives;
    };
    const Case cases[] = {
        {248, 2, 0, false},  // speed 1
        {262, 1, 2, false},  // speed 4
        {264, 1, 1, false},  // speed 3
        {264, 1, 2, true},   // speed 4
        {266, 2, 0, true},   // speed 1
    };
    const int colour = makecol(250, 200, 0);
    Ufo& ufo = game.ufos[0];
    pictures.paint(&ufo.bullets[0].sprite, colour, 8);
    // Painted in the mask colour, the UFO draws as nothing, so the screen shows only the bullet.
    for (BITMAP*& frame : ufo.frames) {
        pictures.paint(&frame, bitmap_mask_color(game.backBuffer));  // see through the UFO
    }
    for (const Case& c : cases) {
        enterPlay(c.level);
        // Two pixels higher, since the move in updateUfos dives 2 before the UFO fires.
        flyingUfo(c.y - 2);
        headless::script.rolls = {kFireRoll, c.speedRoll};
        // One fewer than kUfoCount, unlike the other calls; the test expects UFO 0 to take the
        // scripted rolls and fire.
        holdFire(kUfoCount - 1);
        updateUfos(game.backBuffer);
        const UfoBullet& bullet = ufo.bullets[0];
        EXPECT_EQ(bulletSounds(), 1) << "from " << c.y;
        EXPECT_EQ(bullet.active, c.survives) << "from " << c.y;
        if (c.survives) {
            EXPECT_TRUE(showsBox(game.backBuffer, 314, 280, 8, colour));
        } else {
            EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, 640, 480)) << "from " << c.y;
        }
    }
}

// Each UFO is drawn after its own bullets but before the next UFO's bullets, so a bullet hides
// under its own UFO yet shows over an earlier one.
TEST_F(UfoBulletTest, AUfoIsDrawnOverItsOwnBulletsAndUnderLaterOnes) {
    const int ufoColour = makecol(0, 120, 250);
    const int bulletColour = makecol(250, 200, 0);
    Ufo& first = game.ufos[0];
    Ufo& second = game.ufos[1];
    for (BITMAP*& explosion : first.explosionFrames) {
        pictures.paint(&explosion, ufoColour);
    }
    pictures.paint(&first.bullets[2].sprite, bulletColour, 8);
    pictures.paint(&second.bullets[0].sprite, bulletColour, 8);
    first.exploding = true;  // a destroyed UFO's bullets fly on
    first.x = 100;
    first.y = 300;
    UfoBullet* bullets[] = {&first.bullets[2], &second.bullets[0]};
    for (UfoBullet* bullet : bullets) {
        bullet->active = true;
        bullet->vy = 2.0;
    }
    first.bullets[2].place(110, 306);   // under its own UFO at (100, 302)
    second.bullets[0].place(120, 306);  // under UFO 0 too, but drawn after it
    // No UFO fires, so only the two placed bullets are on the field.
    holdFire(kUfoCount);
    updateUfos(game.backBuffer);
    // The bullet moved 2 before the draw; pixel (112, 310) lies both in the UFO's box from (100,
    // 302) and in this bullet's box, and it shows the UFO.
    EXPECT_EQ(first.bullets[2].y, 308);
    EXPECT_EQ(getpixel(game.backBuffer, 112, 310), ufoColour);
    EXPECT_TRUE(showsBox(game.backBuffer, 120, 308, 8, bulletColour));
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
