// The player's ship: steering, the fire latch, the engine flicker and the
// explosion that takes it out of play.
#include <allegro.h>

#include <string>
#include <vector>

#include "assets/sound_bank.h"
#include "field/starship.h"
#include "fixture.h"
#include "platform/controls.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// drawnImage's answer when the sampled pixel is still black, meaning nothing was drawn there.
constexpr int kNoImage = -1;
// drawnImage's answer when the pixel is drawn but matches none of the plain pictures' colours.
constexpr int kUnknownImage = -2;

class StarshipTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // startGame gives the ship its starting place of x 304 and y 440. The shot test relies on
        // that y.
        startGame();
    }

    void TearDown() override {
        // The plain bitmaps are destroyed and the ship's original pointers put back before the
        // base teardown runs. Tests that never call usePlainPictures leave the list empty.
        restorePictures();
        GameTest::TearDown();
    }

    // Gives the ship six one-colour pictures of its own: 0 and 1 the engine
    // images, 2 to 5 the explosion images.
    void usePlainPictures() {
        Starship& ship = game.starship;
        // The order of these slots fixes the image numbers that drawnImage returns and that the
        // drawing tests expect.
        BITMAP** slots[] = {&ship.frames[0],          &ship.frames[1],
                            &ship.explosionFrames[0], &ship.explosionFrames[1],
                            &ship.explosionFrames[2], &ship.explosionFrames[3]};
        for (int i = 0; i < 6; ++i) {
            BITMAP* plain = create_bitmap(8, 8);
            // Red runs from 30 to 180 in steps of 30, so each of the six colours is different and
            // a sampled pixel points to one index.
            pictureColours.push_back(makecol(30 + 30 * i, 200, 60));
            clear_to_color(plain, pictureColours.back());
            // The original pointer is recorded before the slot is overwritten, so restorePictures
            // can put it back.
            swapped.push_back({slots[i], *slots[i]});
            *slots[i] = plain;
        }
    }

    void restorePictures() {
        for (const Swap& swap : swapped) {
            destroy_bitmap(*swap.slot);
            *swap.slot = swap.original;
        }
        swapped.clear();
    }

    // Which of the plain pictures the ship's box shows after drawing the ship alone.
    int drawnImage() {
        // Clearing first means any non-black pixel comes from this draw alone.
        clear_bitmap(game.backBuffer);
        game.starship.draw(game.backBuffer);
        // The ship's box is 32 pixels wide and high from (x, y), so this samples its middle.
        int pixel = getpixel(game.backBuffer, game.starship.x + 16, game.starship.y + 16);
        if (pixel == 0) {
            return kNoImage;
        }
        // pictureColours index i is the colour given to slot i in usePlainPictures.
        for (int i = 0; i < static_cast<int>(pictureColours.size()); ++i) {
            if (pictureColours[i] == pixel) {
                return i;
            }
        }
        return kUnknownImage;
    }

    // One input slot with these controls held and nothing else.
    static void inputFrame(bool control, bool button) {
        // The left Control key and the joystick button both count as fire. The stick is held
        // centred with no D-pad, so only firing is tested here.
        key[KEY_LCONTROL] = control;
        headless::holdFirstJoystick(0, false, false, button);
        // Controls are read first and then acted on, the same pair the steering test drives.
        platform::readControls(game.controls);
        steerAndFire(game.controls);
    }

    static int laserSounds() {
        int count = 0;
        // Counts the laser samples started so far. In the fire-latch test that matches the running
        // total of shots launched.
        for (const std::string& name : startedSamples()) {
            count += name == "laser";
        }
        return count;
    }

    static int activeShots() {
        int count = 0;
        for (const LaserShot& shot : game.starship.shots) {
            count += shot.active;
        }
        return count;
    }

    // One replaced picture slot and the pointer it held before usePlainPictures.
    struct Swap {
        BITMAP** slot;
        BITMAP* original;
    };
    std::vector<Swap> swapped;
    std::vector<int> pictureColours;
};

// Each step moves the ship 4 pixels, and x stays between 16 and 400. The stick moves the ship only
// past 90 either way. Left is tested first across keys, stick and D-pad, so when both are held at
// the left bound the ship stays put instead of going right. An exploding ship does not move at
// all.
TEST_F(StarshipTest, SteersByKeysOrStickLeftFirstWithinTheBounds) {
    struct Case {
        const char* name;
        bool left, right;
        int stickPos;
        bool d1, d2;  // the D-pad's left and right
        int fromX;
        int expectedX;
        bool exploding;
    };
    const Case cases[] = {
        {"nothing held", false, false, 0, 0, 0, 304, 304, false},
        {"left key", true, false, 0, 0, 0, 304, 300, false},
        {"right key", false, true, 0, 0, 0, 304, 308, false},
        {"both keys: left wins", true, true, 0, 0, 0, 304, 300, false},
        {"both keys at the left bound: right not taken", true, true, 0, 0, 0, 16, 16, false},
        {"left to the bound", true, false, 0, 0, 0, 20, 16, false},
        {"left at the bound", true, false, 0, 0, 0, 16, 16, false},
        {"right to the bound", false, true, 0, 0, 0, 396, 400, false},
        {"right at the bound", false, true, 0, 0, 0, 400, 400, false},
        {"stick at -90", false, false, -90, 0, 0, 304, 304, false},
        {"stick at -91", false, false, -91, 0, 0, 304, 300, false},
        {"stick at 90", false, false, 90, 0, 0, 304, 304, false},
        {"stick at 91", false, false, 91, 0, 0, 304, 308, false},
        {"D-pad left", false, false, 0, 1, 0, 304, 300, false},
        {"D-pad right", false, false, 0, 0, 1, 304, 308, false},
        {"D-pad both: left wins", false, false, 0, 1, 1, 304, 300, false},
        {"stick left, right key", false, true, -91, 0, 0, 304, 300, false},
        {"exploding", true, false, 0, 0, 0, 304, 304, true},
    };
    // Each case sets its own starting x, so the cases do not depend on one another. y is checked
    // too, to show that steering never changes it.
    for (const Case& c : cases) {
        Starship& ship = game.starship;
        ship.x = c.fromX;
        ship.y = 440;
        ship.exploding = c.exploding;
        key[KEY_LEFT] = c.left;
        key[KEY_RIGHT] = c.right;
        headless::holdFirstJoystick(c.stickPos, c.d1, c.d2, false);
        platform::readControls(game.controls);
        steerAndFire(game.controls);
        EXPECT_EQ(ship.x, c.expectedX) << c.name;
        EXPECT_EQ(ship.y, 440) << c.name;
    }
}

// A shot launches only on the frame where fire goes from released to held. Frame 3 moves from key
// to button with no released frame between them, so no shot starts. Frame 8 presses both after a
// release and launches the third shot.
TEST_F(StarshipTest, HoldingFireLaunchesOneShotUntilReleased) {
    struct Frame {
        bool control, button;
        int expectedShots;
    };
    // Key and button are one fire control: handing over from one to the other
    // is no new press.
    const Frame frames[] = {
        {true, false, 1}, {true, false, 1}, {false, true, 1},  {false, false, 1},
        {false, true, 2}, {false, true, 2}, {false, false, 2}, {true, true, 3},
    };
    int frameNumber = 0;
    for (const Frame& frame : frames) {
        ++frameNumber;
        inputFrame(frame.control, frame.button);
        EXPECT_EQ(activeShots(), frame.expectedShots) << "frame " << frameNumber;
        EXPECT_EQ(laserSounds(), frame.expectedShots) << "frame " << frameNumber;
        // The latch follows whether either fire control is held this frame, whether or not a shot
        // launched.
        EXPECT_EQ(game.fireLatch, frame.control || frame.button) << "frame " << frameNumber;
    }
}

TEST_F(StarshipTest, AShotTakesTheFirstFreeSlotAndStartsAboveTheShip) {
    Starship& ship = game.starship;
    ship.x = 120;
    // Slot 1 is already in flight, so the first fire must take slot 0 and the second must skip
    // slot 1.
    ship.shots[1].active = true;
    ship.shots[1].y = 350;

    ship.fire(game.soundBank);
    EXPECT_TRUE(ship.shots[0].active);
    EXPECT_EQ(ship.shots[0].x, 120);
    // The shot starts at the ship's x and 8 pixels above its y of 440.
    EXPECT_EQ(ship.shots[0].y, 432);
    EXPECT_EQ(ship.shots[0].band, 3);
    EXPECT_FALSE(ship.shots[2].active);

    ship.x = 124;
    ship.fire(game.soundBank);
    // The shot in flight keeps its y of 350, so fire looked past it to slot 2.
    EXPECT_EQ(ship.shots[1].y, 350) << "a shot in flight was taken again";
    EXPECT_TRUE(ship.shots[2].active);
    EXPECT_EQ(ship.shots[2].x, 124);
    EXPECT_FALSE(ship.shots[3].active);
    // Each launch starts exactly one laser sample.
    EXPECT_EQ(startedSamples(), (std::vector<std::string>{"laser", "laser"}));
}

// With every slot in flight, while exploding, or with no lives, a press launches nothing and plays
// no sound. The latch still rises, so the held press counts as spent.
TEST_F(StarshipTest, APressThatLaunchesNothingIsUsedUpSilently) {
    struct Case {
        const char* name;
        bool allShotsInFlight;
        bool exploding;
        int lives;
    };
    const Case cases[] = {
        {"four shots in flight", true, false, 3},
        {"exploding", false, true, 3},
        {"no lives", false, false, 0},
    };
    for (const Case& c : cases) {
        // The recorded sound calls are cleared, so the check that none were made covers only this
        // case.
        headless::script.soundCalls.clear();
        Starship& ship = game.starship;
        for (LaserShot& shot : ship.shots) {
            shot.active = c.allShotsInFlight;
        }
        ship.exploding = c.exploding;
        ship.lives = c.lives;
        // Each case starts released, so the next frame is a fresh press.
        game.fireLatch = false;

        inputFrame(true, false);
        EXPECT_TRUE(game.fireLatch) << c.name;
        EXPECT_EQ(activeShots(), c.allShotsInFlight ? 4 : 0) << c.name;
        EXPECT_TRUE(headless::script.soundCalls.empty()) << c.name;

        // The ship can fire again, but the held press is spent.
        for (LaserShot& shot : ship.shots) {
            shot.active = false;
        }
        ship.exploding = false;
        ship.lives = 3;
        // The ship can fire again, but fire is still held from the blocked press, so no shot
        // starts.
        inputFrame(true, false);
        EXPECT_EQ(activeShots(), 0) << c.name;
        // A released frame and then a new press launch one shot. That shows the latch is all that
        // held it back.
        inputFrame(false, false);
        inputFrame(true, false);
        EXPECT_EQ(activeShots(), 1) << c.name;
        EXPECT_EQ(laserSounds(), 1) << c.name;
    }
}

// Engine frames 0 and 1 show image 0, and 2 and 3 show image 1. While exploding, timers 0 to 2
// show image 2, 3 to 5 image 3, 6 to 8 image 4 and 9 to 11 image 5. A timer of 12 or more, or
// below 0, draws nothing, and so does a ship with no lives left, even mid-explosion. One life is
// enough to be drawn.
TEST_F(StarshipTest, DrawsTheImageOfItsState) {
    struct Case {
        bool exploding;
        int explosionTimer;
        int engineFrame;
        int lives;
        int expectedImage;
    };
    const Case cases[] = {
        {false, 0, 0, 3, 0},        {false, 0, 1, 3, 0},         {false, 0, 2, 3, 1},
        {false, 0, 3, 3, 1},        {true, 0, 2, 3, 2},          {true, 2, 0, 3, 2},
        {true, 3, 0, 3, 3},         {true, 5, 0, 3, 3},          {true, 6, 0, 3, 4},
        {true, 8, 0, 3, 4},         {true, 9, 0, 3, 5},          {true, 11, 0, 3, 5},
        {true, 12, 0, 3, kNoImage}, {true, 31, 0, 3, kNoImage},  {true, -1, 0, 3, kNoImage},
        {false, 0, 0, 0, kNoImage}, {false, 0, 0, -1, kNoImage}, {true, 1, 0, 0, kNoImage},
        {false, 0, 0, 1, 0},
    };
    // Plain pictures are swapped in once for all cases. drawnImage clears the back buffer on every
    // call.
    usePlainPictures();
    for (const Case& c : cases) {
        Starship& ship = game.starship;
        ship.exploding = c.exploding;
        ship.explosionTimer = c.explosionTimer;
        ship.engineFrame = c.engineFrame;
        ship.lives = c.lives;
        EXPECT_EQ(drawnImage(), c.expectedImage)
            << "exploding " << c.exploding << ", timer " << c.explosionTimer << ", engine "
            << c.engineFrame << ", lives " << c.lives;
    }
}

// The 8 by 8 plain picture is drawn into a 32 by 32 box from (100, 440) to (131, 471). The scan
// checks every pixel inside and a 10-pixel black margin outside.
TEST_F(StarshipTest, FillsItsBoxScaledTo32Pixels) {
    usePlainPictures();
    Starship& ship = game.starship;
    ship.x = 100;
    ship.y = 440;
    clear_bitmap(game.backBuffer);
    ship.draw(game.backBuffer);
    int colour = pictureColours[0];
    for (int y = 430; y < 480; ++y) {
        for (int x = 90; x < 140; ++x) {
            // 100 + 32 − 1 = 131 and 440 + 32 − 1 = 471 are the last columns and rows inside the
            // box.
            bool inside = x >= 100 && x <= 131 && y >= 440 && y <= 471;
            ASSERT_EQ(getpixel(game.backBuffer, x, y), inside ? colour : 0)
                << "at " << x << ", " << y;
        }
    }
}

TEST_F(StarshipTest, AHitShowsTheExplosionThenTakesTheShipOutOfPlay) {
    usePlainPictures();
    Starship& ship = game.starship;
    // animate moves engineFrame from 1 to 2 before the draw, so the ship is seen with engine image
    // 1.
    ship.engineFrame = 1;
    // Frame N: the ship is drawn as ever, then the collision step hits it.
    ship.animate();
    // The hit lands after the draw, so this frame still shows the engine image.
    EXPECT_EQ(drawnImage(), 1);
    ship.exploding = true;

    struct Stretch {
        int firstFrame, lastFrame;  // after the hit
        int image;
    };
    // Each animate while exploding adds one to the timer. The images follow drawnImage's
    // stretches, and from timer 12 nothing is drawn.
    const Stretch stretches[] = {
        {1, 2, 2}, {3, 5, 3}, {6, 8, 4}, {9, 11, 5}, {12, 31, kNoImage},
    };
    for (const Stretch& stretch : stretches) {
        for (int frame = stretch.firstFrame; frame <= stretch.lastFrame; ++frame) {
            ship.animate();
            EXPECT_EQ(ship.explosionTimer, frame);
            EXPECT_EQ(drawnImage(), stretch.image) << "frame N+" << frame;
        }
    }
    // Frame N+32: still a play frame, nothing drawn, and the ship leaves play.
    ship.animate();
    // The animate after timer 31 sets the timer to −1 instead of 32. Drawing shows nothing.
    EXPECT_EQ(ship.explosionTimer, -1);
    EXPECT_EQ(drawnImage(), kNoImage);
    ship.animate();
    // Another animate leaves −1 as it is; it does not count on from there.
    EXPECT_EQ(ship.explosionTimer, -1) << "the timer runs on out of play";
    // Exploding animates leave engineFrame where the last engine animate left it.
    EXPECT_EQ(ship.engineFrame, 2) << "the engine paused while exploding";
}

// animate counts engineFrame through 0 to 3 and back to 0, and the image shown is engineFrame / 2.
// So from 0, eight frames show 0, 1, 1, 0, 0, 1, 1, 0 and end on 0.
TEST_F(StarshipTest, EngineImagesAlternateEveryTwoFramesAndPauseWhileExploding) {
    usePlainPictures();
    Starship& ship = game.starship;
    ship.engineFrame = 0;
    std::vector<int> shown;
    for (int frame = 0; frame < 8; ++frame) {
        ship.animate();
        shown.push_back(drawnImage());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(ship.engineFrame, 0);

    ship.animate();  // engineFrame 1
    ship.exploding = true;
    for (int frame = 0; frame < 32; ++frame) {
        // All 32 frames of the explosion run, including the one that sets the timer to −1. The
        // engine count does not move in any of them.
        ship.animate();
    }
    EXPECT_EQ(ship.engineFrame, 1);

    // Re-entry: the engine continues where it stopped.
    ship.exploding = false;
    // The timer is set back to 0 by hand, since the explosion left it at −1.
    ship.explosionTimer = 0;
    shown.clear();
    for (int frame = 0; frame < 3; ++frame) {
        ship.animate();
        shown.push_back(drawnImage());
    }
    // From engineFrame 1, the next counts are 2, 3 and 0, which show images 1, 1 and 0.
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 0}));
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
