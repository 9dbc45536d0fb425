// The game played headless for a long session, every frame checked against the
// rules that always hold. QUASARKIN_SOAK_FRAMES sets the length; tools/measure/soak.sh
// runs a million frames.
#include <allegro.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixture.h"
#include "game/frame_loop.h"
#include "invariants.h"
#include "session.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr long kShortRunFrames = 50000;
// The clock starts 400 s short of the wrap of its 32-bit count, so that even a
// short run crosses it.
constexpr unsigned kClockStartMs = INT_MAX - 400000u;

long framesToRun() {
    const char* text = std::getenv("QUASARKIN_SOAK_FRAMES");
    if (text == nullptr) {
        return kShortRunFrames;
    }
    char* end = nullptr;
    long frames = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && frames > 0 ? frames : kShortRunFrames;
}

void printFigures(const SessionFigures& figures, double seconds) {
    std::printf(
        "soak: %ld frames in %.1f s: %d games, %d waves cleared, %d ships lost, highest level "
        "%d (%d climbed from level 1)\n",
        figures.frames, seconds, figures.games, figures.wavesCleared, figures.shipsLost,
        figures.highestLevel, figures.highestLevelClimbed);
    for (int m = 0; m < kModeCount; ++m) {
        std::printf("soak: %ld frames in %s\n", figures.framesIn[m],
                    modeName(static_cast<Mode>(m)));
    }
}

using SoakTest = GameTest;

TEST_F(SoakTest, EveryFrameOfALongSessionKeepsTheRules) {
    long frames = framesToRun();
    startGame();
    LibrarySnapshot library = snapshotSpriteLibrary();
    std::string broken = brokenInvariants(library);
    ASSERT_EQ(broken, "") << "after start-up";

    Session session;
    session.clockStartMs = kClockStartMs;
    auto start = std::chrono::steady_clock::now();
    while (session.figures.frames < frames) {
        session.playFrame();
        broken = brokenInvariants(library);
        ASSERT_EQ(broken, "") << "after frame " << session.figures.frames << " ("
                              << modeName(session.mode) << ", level " << game.level << ")";
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const SessionFigures& figures = session.figures;
    printFigures(figures, elapsed.count());

    for (int m = 0; m < kModeCount; ++m) {
        EXPECT_GT(figures.framesIn[m], 0) << modeName(static_cast<Mode>(m));
    }
    EXPECT_GE(figures.games, 3);
    EXPECT_GE(figures.wavesCleared, 3);
    EXPECT_GE(figures.shipsLost, 3);
    EXPECT_GT(figures.highestLevel, 40);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
