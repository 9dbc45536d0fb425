// Whole waves played by the aiming test player: each next level begins with the
// bonus paid.
#include <allegro.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/sound_bank.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "fixture.h"
#include "game/frame_loop.h"
#include "player.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

class ProgressionTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        key[KEY_ENTER] = 1;
        runFramePass();
        releaseKeys();
    }

    // One pass of the loop with the player at the controls; the clock runs at 60
    // frames a second.
    FrameKind playOneFrame() {
        ++frames;
        headless::script.clockMs = frames * 1000 / 60;
        headless::script.soundCalls.clear();
        if (!game.attractMode && game.starship.explosionTimer >= 0) {
            aimAndFire();
        }
        return runFramePass();
    }

    int frames = 0;
};

TEST_F(ProgressionTest, ClearedWavesPayTheirBonusAndRaiseTheLevel) {
    struct WaveEnd {
        int level;
        int bonusPaid;
    };
    std::vector<WaveEnd> waveEnds;
    while (game.level < 4 && frames < 100000) {
        ASSERT_FALSE(game.attractMode) << "game over at level " << game.level;
        int level = game.level;
        int score = game.starship.score;
        int bonus = game.bonus;
        playOneFrame();
        if (game.level == level) {
            continue;
        }
        std::vector<std::string> sounds = headless::startedSamples();
        int claws = static_cast<int>(std::count(sounds.begin(), sounds.end(), "claw"));
        EXPECT_EQ(game.starship.score - score, bonus * 100 + claws * 500);
        EXPECT_EQ(game.level, level + 1);
        // 60 again, and the clock stood still through the wave end, so the
        // panel's countdown takes its first step in this same frame.
        EXPECT_EQ(game.bonus, 59);
        EXPECT_EQ(game.ufosLeft, 30);
        EXPECT_EQ(game.waveEndTimer, -1);
        EXPECT_TRUE(game.soundBank.backgroundPlaying);
        waveEnds.push_back({level, bonus});
    }
    ASSERT_EQ(waveEnds.size(), 3u) << "after " << frames << " frames";
    for (const WaveEnd& end : waveEnds) {
        // A wave cleared in well under a minute keeps some of its bonus.
        EXPECT_GT(end.bonusPaid, 0) << "level " << end.level;
    }
}

TEST_F(ProgressionTest, AWaveWhoseLastUfoRamsTheShipEndsWithoutAFanfare) {
    // Through the opening "READY!" into play.
    while (game.starship.explosionTimer < 0) {
        runFramePass();
    }
    game.ufosLeft = 1;
    game.ufosActive = 1;
    game.bonus = 20;
    Ufo& last = game.ufos[0];
    last.active = true;
    last.exploding = false;
    last.dx = 0;
    last.x = game.starship.x;
    last.y = 408;  // 410 after this frame's move: inside the ram window
    for (Ufo& ufo : game.ufos) {
        ufo.explosionFrame = 0;
        if (&ufo != &last) {
            ufo.exploding = false;
            ufo.active = false;
        }
    }

    headless::script.soundCalls.clear();
    EXPECT_EQ(runFramePass(), FrameKind::play);
    EXPECT_TRUE(game.starship.exploding);
    EXPECT_EQ(game.ufosLeft, 0);
    EXPECT_EQ(game.ufosActive, 0);
    EXPECT_EQ(game.waveEndTimer, -1);
    // The loop starts in the first play frame after the "READY!" frames.
    EXPECT_EQ(headless::startedSamples(),
              (std::vector<std::string>{"background", "enemyExplosion", "playerExplosion"}));

    // The next frame's end check starts the wave-end phase, silently, with the
    // background loop playing on behind the explosion.
    headless::script.soundCalls.clear();
    EXPECT_EQ(runFramePass(), FrameKind::play);
    EXPECT_EQ(game.ufosLeft, -1);
    EXPECT_EQ(game.waveEndTimer, 1);
    EXPECT_TRUE(headless::script.soundCalls.empty());
    EXPECT_TRUE(game.soundBank.backgroundPlaying);

    // The phase stands still through the between-lives frames and then runs out.
    int waveEndFrames = 1;
    int betweenLivesFrames = 0;
    while (game.level == 1) {
        ASSERT_LT(waveEndFrames + betweenLivesFrames, 1000);
        if (runFramePass() == FrameKind::play) {
            ++waveEndFrames;
        } else {
            ++betweenLivesFrames;
            EXPECT_FALSE(game.soundBank.backgroundPlaying);
        }
    }
    EXPECT_EQ(waveEndFrames, 400);
    EXPECT_EQ(betweenLivesFrames, 127);
    EXPECT_EQ(game.starship.score, 2000);  // the bonus, and no points for the ram
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
