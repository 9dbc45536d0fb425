// The pause: P or Pause, or the loss of the focus, holds a game in play or
// between lives with "PAUSED" over its frozen picture; the same key resumes.
#include <allegro.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "drawing.h"
#include "field/geometry.h"
#include "field_scene.h"
#include "game/frame_loop.h"
#include "game/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr int kFrameMs = 1000 / kFramesPerSecond;

// Everything a frame of play moves or counts, as text, so that a difference
// shows where it is.
std::string fieldState() {
    std::ostringstream text;
    const Starship& ship = game.starship;
    text << "ship " << ship.x << ',' << ship.y << " engine " << ship.engineFrame << " explosion "
         << ship.explosionTimer << " lives " << ship.lives << " score " << ship.score << '\n';
    for (const LaserShot& shot : ship.shots) {
        text << "shot " << shot.active << ' ' << shot.x << ',' << shot.y << " band " << shot.band
             << '\n';
    }
    for (const Ufo& ufo : game.ufos) {
        text << "ufo " << ufo.active << ufo.exploding << ' ' << ufo.x << ',' << ufo.y << " frames "
             << ufo.animFrame << ',' << ufo.explosionFrame << '\n';
        for (const UfoBullet& bullet : ufo.bullets) {
            text << "  bullet " << bullet.active << ' ' << bullet.fx << ',' << bullet.fy << '\n';
        }
    }
    for (const Claw& claw : game.claws) {
        text << "claw " << claw.active << ' ' << claw.x << ',' << claw.y << '\n';
    }
    for (int y : game.horizonLines.y) {
        text << "line " << y << '\n';
    }
    for (int i = 0; i < kStarCount; ++i) {
        text << "star " << game.starfield.x[i] << ',' << game.starfield.y[i] << '\n';
    }
    text << "bonus " << game.bonus << " ufos " << game.ufosLeft << ',' << game.ufosActive
         << " wave end " << game.waveEndTimer << " message " << game.messageCounter << " level "
         << game.level << " hi " << game.hiScore << " fire latch " << game.fireLatch << '\n';
    return text.str();
}

// Whether two pictures of the same size hold the same pixels.
bool samePixels(BITMAP* a, BITMAP* b) {
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (getpixel(a, x, y) != getpixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

class PauseTest : public FieldTest {
  protected:
    void SetUp() override {
        FieldTest::SetUp();
        game.running = true;
        game.bonus = 42;
        game.bonusClock = 0;
        headless::script.clockMs = 0;
        fillField(2);
        frozen = create_bitmap(kScreenWidthPixels, kScreenHeightPixels);
    }
    void TearDown() override {
        destroy_bitmap(frozen);
        FieldTest::TearDown();
    }

    // One pass with the clock a frame on.
    FrameKind pass() {
        headless::script.clockMs += kFrameMs;
        return runFramePass();
    }
    // One pass with the key held, then let go.
    FrameKind tap(int code) {
        key[code] = 1;
        FrameKind kind = pass();
        key[code] = 0;
        return kind;
    }

    BITMAP* frozen = nullptr;
};

TEST_F(PauseTest, NothingMovesCountsOrDrawsIntoTheGameWhilePaused) {
    struct Case {
        const char* stretch;
        int explosionTimer;
    };
    const Case cases[] = {{"play", 0}, {"play, the ship exploding", 10}, {"between lives", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        enterPlay(1);
        fillField(2);
        game.starship.explosionTimer = c.explosionTimer;
        game.starship.exploding = c.explosionTimer > 0;
        game.messageCounter = 40;
        pass();  // a frame of the game to freeze
        blit(game.backBuffer, frozen, 0, 0, 0, 0, kScreenWidthPixels, kScreenHeightPixels);
        const std::string before = fieldState();
        const int rollsBefore = headless::script.randCalls;

        ASSERT_EQ(tap(KEY_P), FrameKind::paused);
        for (int frame = 0; frame < 200; ++frame) {
            headless::script.clockMs += 1000;  // the bonus clock's seconds go by
            ASSERT_EQ(runFramePass(), FrameKind::paused) << frame;
        }
        EXPECT_EQ(fieldState(), before);
        EXPECT_EQ(headless::script.randCalls, rollsBefore);
        EXPECT_TRUE(samePixels(game.backBuffer, frozen)) << "the back buffer keeps the frame";
        EXPECT_TRUE(game.running);
        tap(KEY_P);  // leaves the pause for the next case
    }
}

// "PAUSED" stands over the frozen picture on the screen, in yellow on a band of
// black, and nowhere in the back buffer; every other pixel is the frame's.
TEST_F(PauseTest, ThePausedPictureIsTheFrozenFrameWithTheWordOverIt) {
    pass();
    blit(game.backBuffer, frozen, 0, 0, 0, 0, kScreenWidthPixels, kScreenHeightPixels);
    ASSERT_EQ(tap(KEY_P), FrameKind::paused);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);  // steady: the same in every paused frame
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->w, kScreenWidthPixels);
        EXPECT_TRUE(showsText(screen, game.fontSet.yellow, "PAUSED", kPausedX, kPausedY));
        const int band = kCellSize / 2;
        const int left = kPausedX - band;
        const int top = kPausedY - band;
        const int right = kPausedX + 6 * kCellSize + band;
        const int bottom = kPausedY + kCellSize + band;
        EXPECT_TRUE(isBlack(screen, left, top, right - left, band));
        EXPECT_TRUE(isBlack(screen, left, top, band, bottom - top));
        int differing = 0;
        for (int y = 0; y < kScreenHeightPixels; ++y) {
            for (int x = 0; x < kScreenWidthPixels; ++x) {
                bool inBand = x >= left && x < right && y >= top && y < bottom;
                differing += !inBand && getpixel(screen, x, y) != getpixel(frozen, x, y);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_TRUE(samePixels(game.backBuffer, frozen));
        pass();
    }
}

// Every sample stops when the pause begins and none starts while it lasts; the
// first frame of play after it starts the background loop of the running wave
// again.
TEST_F(PauseTest, APauseSilencesEverySoundAndPlayBringsTheLoopBack) {
    game.soundBank.backgroundPlaying = true;
    tap(KEY_P);
    std::vector<std::string> stopped = headless::stoppedSamples();
    std::vector<std::string> every;
    for (const SampleEntry& sample : kSamples) {
        every.emplace_back(sample.name);
    }
    std::sort(stopped.begin(), stopped.end());
    std::sort(every.begin(), every.end());
    EXPECT_EQ(stopped, every);
    EXPECT_FALSE(game.soundBank.backgroundPlaying);
    headless::script.soundCalls.clear();
    key[KEY_LCONTROL] = 1;  // fire held: no laser while paused
    for (int frame = 0; frame < 30; ++frame) {
        pass();
    }
    key[KEY_LCONTROL] = 0;
    EXPECT_TRUE(headless::startedSamples().empty());

    ASSERT_EQ(tap(KEY_P), FrameKind::play);
    std::vector<std::string> sounds = headless::startedSamples();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "background"), 1);
    EXPECT_TRUE(game.soundBank.backgroundPlaying);
}

// The bonus counts real time in play: the time paused is not counted, and the
// step due before the pause comes as much later as the pause lasted, also
// across the wrap of the clock.
TEST_F(PauseTest, TheBonusGoesOnFromWhereItStoodAfterAPause) {
    struct Case {
        const char* what;
        int pausedAtMs;
        int pausedForMs;
    };
    const Case cases[] = {
        {"a short pause", 10000, 300},
        {"a long pause", 10000, 3600000},
        {"a pause across the wrap of the clock", INT_MAX - 1000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.bonus = 42;
        game.bonusClock = static_cast<int>(static_cast<unsigned>(c.pausedAtMs) - 600u);
        headless::script.clockMs = c.pausedAtMs;
        key[KEY_P] = 1;
        ASSERT_EQ(runFramePass(), FrameKind::paused);
        key[KEY_P] = 0;
        ASSERT_EQ(runFramePass(), FrameKind::paused);
        headless::script.clockMs =
            static_cast<int>(static_cast<unsigned>(c.pausedAtMs) + c.pausedForMs);
        key[KEY_P] = 1;
        ASSERT_EQ(runFramePass(), FrameKind::play);  // resumed, 600 ms into the second
        key[KEY_P] = 0;
        EXPECT_EQ(game.bonus, 42);
        const int resumedAt = headless::script.clockMs;
        headless::script.clockMs = static_cast<int>(static_cast<unsigned>(resumedAt) + 399u);
        runFramePass();
        EXPECT_EQ(game.bonus, 42) << "stepped before its second was up";
        headless::script.clockMs = static_cast<int>(static_cast<unsigned>(resumedAt) + 400u);
        runFramePass();
        EXPECT_EQ(game.bonus, 41) << "no step when its second was up";
    }
}

// A key pauses when it goes down, and holding it changes nothing.
TEST_F(PauseTest, TheSameKeyResumesOnItsNextPress) {
    struct Case {
        const char* key;
        int code;
    };
    const Case cases[] = {{"P", KEY_P}, {"Pause", KEY_PAUSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int starsAt = game.starfield.y[0];
        key[c.code] = 1;
        for (int frame = 0; frame < 10; ++frame) {
            ASSERT_EQ(pass(), FrameKind::paused) << frame;
        }
        key[c.code] = 0;
        ASSERT_EQ(pass(), FrameKind::paused);
        key[c.code] = 1;
        EXPECT_EQ(pass(), FrameKind::play);
        EXPECT_NE(game.starfield.y[0], starsAt) << "the stars move again";
        key[c.code] = 0;
        EXPECT_EQ(pass(), FrameKind::play);
    }
}

// Q or X in a pause ends the loop after that frame, with the best score the
// game had reached kept for the file.
TEST_F(PauseTest, QAndXEndTheProgramFromAPause) {
    for (int exitKey : {KEY_Q, KEY_X}) {
        SCOPED_TRACE(exitKey == KEY_Q ? "Q" : "X");
        game.running = true;
        game.hiScore = 100;
        game.starship.score = 2500;
        pass();  // the common tail raises the hi-score
        ASSERT_EQ(tap(KEY_P), FrameKind::paused);
        pass();
        key[exitKey] = 1;
        runFrameLoop();
        key[exitKey] = 0;
        EXPECT_FALSE(game.running);
        EXPECT_TRUE(game.paused);
        EXPECT_EQ(game.hiScore, 2500);
        tap(KEY_P);
    }
}

// The loss of the focus pauses; it does not end a pause already begun, and
// the library's letting go of the key that began it is no press; only a press
// resumes.
TEST_F(PauseTest, LosingTheFocusPausesAndOnlyAPressResumes) {
    struct Case {
        const char* before;
        int pausedBy;  // 0: in play when the focus goes
        int explosionTimer;
    };
    const Case cases[] = {
        {"in play", 0, 0},
        {"between lives", 0, -1},
        {"paused by P", KEY_P, 0},
        {"paused by Pause", KEY_PAUSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        game.starship.explosionTimer = c.explosionTimer;
        pass();  // nothing held
        if (c.pausedBy != 0) {
            key[c.pausedBy] = 1;  // held until the focus goes
            ASSERT_EQ(pass(), FrameKind::paused);
        }
        headless::script.focusLost = true;
        EXPECT_EQ(pass(), FrameKind::paused);
        key[KEY_P] = 0;  // as the library lets every key go
        key[KEY_PAUSE] = 0;
        for (int frame = 0; frame < 5; ++frame) {
            ASSERT_EQ(pass(), FrameKind::paused) << "without a press, frame " << frame;
        }
        EXPECT_NE(tap(KEY_P), FrameKind::paused);
    }
}

// The attract sequence runs on whatever is pressed and wherever the focus
// goes, and neither carries over into the game it starts.
TEST_F(PauseTest, TheAttractSequenceHasNoPause) {
    game.attractMode = true;
    game.attractCounter = 0;
    key[KEY_P] = 1;
    headless::script.focusLost = true;
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_EQ(pass(), FrameKind::attract);
    }
    EXPECT_EQ(game.attractCounter, 5);
    EXPECT_FALSE(game.paused);
    key[KEY_ENTER] = 1;
    ASSERT_EQ(pass(), FrameKind::attract);
    key[KEY_ENTER] = 0;
    EXPECT_EQ(pass(), FrameKind::betweenLives) << "P held from the title pages is no press";
    key[KEY_P] = 0;
    EXPECT_EQ(pass(), FrameKind::betweenLives);
    EXPECT_EQ(tap(KEY_P), FrameKind::paused);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
