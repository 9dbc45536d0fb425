// No frame touches the heap once the loop runs, in any mode: every heap call of
// the process, the game library's included, is counted over many frames.
#include <allegro.h>

#include <bitset>

#include "fixture.h"
#include "game/frame_loop.h"
#include "heap_counter.h"
#include "screens/attract.h"
#include "session.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

constexpr long kMeasuredFrames = 60000;
constexpr int kRoomForSoundCalls = 64;  // far more than one frame starts or stops

using HeapPerFrameTest = GameTest;

TEST_F(HeapPerFrameTest, TheCounterSeesTheLibrarysCallsAndOurs) {
    installLibrary();
    startCountingHeapCalls();
    BITMAP* bitmap = create_bitmap(16, 16);
    HeapCalls made = stopCountingHeapCalls();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GE(made.allocations, 1);

    startCountingHeapCalls();
    destroy_bitmap(bitmap);
    EXPECT_GE(stopCountingHeapCalls().releases, 1);

    // The sound recording of the headless build, before it has any room.
    startCountingHeapCalls();
    headless::script.soundCalls.push_back({});
    EXPECT_EQ(stopCountingHeapCalls().allocations, 1);

    startCountingHeapCalls();
    HeapCalls none = stopCountingHeapCalls();
    EXPECT_EQ(none.allocations, 0);
    EXPECT_EQ(none.releases, 0);
}

TEST_F(HeapPerFrameTest, NoFrameOfAnyModeAllocatesOrFrees) {
    startGame();
    headless::script.soundCalls.reserve(kRoomForSoundCalls);

    struct ModeHeap {
        HeapCalls calls;
        long firstFrame = -1;  // the first frame that touched the heap
    };
    ModeHeap heap[kModeCount];
    std::bitset<kAttractFrames> attractPagesShown;
    Session session;
    session.clockStartMs = 0x7fff0000u;  // the clock wraps during the run
    while (session.figures.frames < kMeasuredFrames) {
        Mode mode = session.prepareFrame();
        if (mode == Mode::attract) {
            attractPagesShown.set(static_cast<std::size_t>(game.attractCounter));
        }
        startCountingHeapCalls();
        runFramePass();
        HeapCalls calls = stopCountingHeapCalls();
        ModeHeap& modeHeap = heap[static_cast<int>(mode)];
        if ((calls.allocations != 0 || calls.releases != 0) && modeHeap.firstFrame < 0) {
            modeHeap.firstFrame = session.figures.frames;
        }
        modeHeap.calls.allocations += calls.allocations;
        modeHeap.calls.releases += calls.releases;
        session.countFrame();
    }

    for (int m = 0; m < kModeCount; ++m) {
        const char* name = modeName(static_cast<Mode>(m));
        EXPECT_GE(session.figures.framesIn[m], kFewestFramesPerMode) << name;
        EXPECT_EQ(heap[m].calls.allocations, 0)
            << name << ", first at frame " << heap[m].firstFrame;
        EXPECT_EQ(heap[m].calls.releases, 0) << name << ", first at frame " << heap[m].firstFrame;
    }
    EXPECT_TRUE(attractPagesShown.all()) << attractPagesShown.count() << " attract frames seen";
    EXPECT_GE(session.figures.games, 2);
    EXPECT_GE(session.figures.wavesCleared, 2);
    EXPECT_GE(session.figures.shipsLost, 2);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
