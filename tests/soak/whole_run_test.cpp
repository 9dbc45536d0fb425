// One whole run of the game: the real start-up, thousands of frames of every
// mode, the quit key and the real shutdown. Every bitmap and sample made along
// the way is destroyed exactly once and the sprite library ends empty; in the
// sanitizer build the leak checker then looks over the heap at exit.
#include <allegro.h>

#include <set>
#include <sstream>
#include <string>

#include "assets/asset_manifest.h"
#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "assets/sprite_library.h"
#include "fixture.h"
#include "game/frame_loop.h"
#include "player.h"
#include "resource_ledger.h"
#include "session.h"
#include "state/game_state.h"
#include "store/hi_score.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr long kFramesOfPlay = 24000;
constexpr int kMostFramesToQuit = 1000;  // a ship's explosion and its message

// Everything start-up gave the game to hold, the screen included.
std::set<const void*> resourcesHeld() {
    std::set<const void*> held = {screen, game.backBuffer, game.pausedBand, game.livesIcon,
                                  game.logo};
    const FontSet& fonts = game.fontSet;
    held.insert({fonts.plain, fonts.red, fonts.blue, fonts.green, fonts.yellow, fonts.other});
    held.insert(game.spriteLibrary.bitmaps.begin(), game.spriteLibrary.bitmaps.end());
    const SoundBank& sounds = game.soundBank;
    held.insert({sounds.laser, sounds.background, sounds.ufoBullet, sounds.enemyExplosion,
                 sounds.playerExplosion, sounds.gameStart, sounds.levelEnd, sounds.claw});
    return held;
}

std::set<const void*> resourcesInLedger() {
    std::set<const void*> made;
    for (const headless::LedgerEntry& entry : headless::ledger.entries) {
        made.insert(entry.resource);
    }
    return made;
}

std::string destroysSoFar() {
    std::ostringstream destroys;
    for (const headless::LedgerEntry& entry : headless::ledger.entries) {
        destroys << entry.destroys;
    }
    return destroys.str();
}

using WholeRunTest = GameTest;

TEST_F(WholeRunTest, EveryBitmapAndSampleIsDestroyedOnceAndTheLibraryEndsEmpty) {
    startGame();
    ASSERT_FALSE(HasFatalFailure());
    // The ledger sees every resource the game holds, and nothing besides.
    EXPECT_EQ(resourcesInLedger(), resourcesHeld());
    EXPECT_EQ(resourcesHeld().size(), 15u + 11u + 8u);  // shared, own and screen, samples
    const std::size_t madeAtStartUp = headless::ledger.entries.size();
    const std::string destroyedAtStartUp = destroysSoFar();

    Session session;
    while (session.figures.frames < kFramesOfPlay) {
        session.playFrame();
    }
    for (int m = 0; m < kModeCount; ++m) {
        EXPECT_GE(session.figures.framesIn[m], kFewestFramesPerMode)
            << modeName(static_cast<Mode>(m));
    }
    // Nothing is made or destroyed while the frame loop runs.
    EXPECT_EQ(headless::ledger.entries.size(), madeAtStartUp);
    EXPECT_EQ(destroysSoFar(), destroyedAtStartUp);

    int framesToQuit = 0;
    while (game.running && framesToQuit++ < kMostFramesToQuit) {
        releaseKeys();
        key[KEY_Q] = 1;
        runFramePass();
    }
    ASSERT_FALSE(game.running) << "Q held for " << kMostFramesToQuit << " frames";
    stopGame();
    writeHiScore(game.hiScore);

    EXPECT_TRUE(game.spriteLibrary.paths.empty());
    EXPECT_TRUE(game.spriteLibrary.bitmaps.empty());
    EXPECT_TRUE(game.spriteLibrary.useCounts.empty());
    EXPECT_EQ(headless::ledger.entries.size(), madeAtStartUp);
    EXPECT_EQ(headless::unbalancedEntries(), "");
    EXPECT_TRUE(headless::ledger.strays.empty()) << headless::ledger.strays.front();
}

// The ledger itself: a bitmap destroyed twice, one never destroyed and one it
// never saw made are each told apart from those destroyed once.
TEST_F(WholeRunTest, TheLedgerTellsEachWrongEndingFromTheRightOne) {
    installLibrary();
    BITMAP* once = create_bitmap(8, 8);
    BITMAP* twice = load_bitmap(asset::kClawPicture, nullptr);
    BITMAP* never = create_bitmap(4, 4);
    SAMPLE* sample = load_sample(asset::kLaserSound);
    ASSERT_NE(twice, nullptr);
    ASSERT_NE(sample, nullptr);
    destroy_bitmap(once);
    destroy_bitmap(twice);
    destroy_bitmap(twice);  // the ledger keeps the library from freeing it again
    destroy_sample(sample);
    EXPECT_EQ(headless::unbalancedEntries(),
              std::string(asset::kClawPicture) +
                  ": destroyed 2 times\ncreate_bitmap 4x4: destroyed 0 times\n");
    EXPECT_TRUE(headless::ledger.strays.empty());

    headless::recordDestroyed(never, true);  // a bitmap's address, taken for a sample
    ASSERT_EQ(headless::ledger.strays.size(), 1u);
    EXPECT_NE(headless::ledger.strays[0].find("never made here"), std::string::npos);
    destroy_bitmap(never);
    EXPECT_EQ(headless::unbalancedEntries(),
              std::string(asset::kClawPicture) + ": destroyed 2 times\n");
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
