// The claws: dropped into the first free slot, falling four pixels a frame,
// and kept in their slot when missed.
#include <allegro.h>

#include "drawing.h"
#include "field/claw.h"
#include "field_scene.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

using ClawTest = FieldTest;

// A slot of -1 means every slot is busy and nothing drops.
TEST_F(ClawTest, ADropTakesTheFirstFreeSlot) {
    struct Case {
        bool busy[kClawCount];
        int slot;  // -1: no slot free, nothing drops
    };
    const Case cases[] = {
        {{false, false, false}, 0}, {{true, false, false}, 1}, {{true, true, false}, 2},
        {{false, true, true}, 0},   {{true, false, true}, 1},  {{true, true, true}, -1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < kClawCount; ++i) {
            game.claws[i].active = c.busy[i];
            // 10 and 500 differ from the drop's 120 and 300, so any slot the drop should not touch
            // shows if it was changed.
            game.claws[i].x = 10;
            game.claws[i].y = 500;
        }
        dropClaw(120, 300);
        for (int i = 0; i < kClawCount; ++i) {
            const Claw& claw = game.claws[i];
            bool dropped = i == c.slot;
            EXPECT_EQ(claw.active, c.busy[i] || dropped) << "slot " << i;
            EXPECT_EQ(claw.x, dropped ? 120 : 10) << "slot " << i << " of row " << c.slot;
            EXPECT_EQ(claw.y, dropped ? 300 : 500) << "slot " << i << " of row " << c.slot;
        }
    }
}

// The sprite is painted one solid colour, so the drawn claw can be found by that colour. The claw
// moves 4 pixels on the update before its first draw, so it first shows at 304.
TEST_F(ClawTest, ADroppedClawIsFirstDrawnFourPixelsLower) {
    const int colour = makecol(0, 250, 120);
    Claw& claw = game.claws[0];
    pictures.paint(&claw.sprite, colour);
    dropClaw(200, 300);
    claw.update();
    claw.draw(game.backBuffer);
    EXPECT_EQ(claw.y, 304);
    EXPECT_TRUE(showsBox(game.backBuffer, 200, 304, 32, colour));
}

// The claw is inactive: place does not move it, update does not move it, and draw leaves the whole
// 640 × 480 buffer black.
TEST_F(ClawTest, AFreeClawNeitherMovesNorShows) {
    const int colour = makecol(0, 250, 120);
    Claw& claw = game.claws[1];
    pictures.paint(&claw.sprite, colour);
    claw.x = 200;
    claw.y = 300;
    claw.place(100, 100);
    claw.update();
    claw.draw(game.backBuffer);
    EXPECT_EQ(claw.x, 200);
    EXPECT_EQ(claw.y, 300);
    EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, 640, 480));
}

// The claw takes its step of 4 while it is above 480, so 478 goes to 482. At 480 or more it stops.
TEST_F(ClawTest, AMissedClawStopsFallingOnceOutOfSightAndKeepsItsSlot) {
    const int cases[][2] = {{472, 476}, {476, 480}, {478, 482}, {480, 480}, {482, 482}};
    Claw& claw = game.claws[0];
    claw.active = true;
    for (const auto& [y, fallenY] : cases) {
        claw.y = y;
        claw.update();
        EXPECT_EQ(claw.y, fallenY) << "from " << y;
    }

    for (Claw& missed : game.claws) {
        missed.active = true;
        missed.y = 300;
    }
    // From 300, a claw reaches 480 after 45 steps of 4. After that the many frames leave it active
    // and at 480.
    for (int frame = 0; frame < 200000; ++frame) {
        for (Claw& missed : game.claws) {
            missed.update();
        }
    }
    for (const Claw& missed : game.claws) {
        EXPECT_TRUE(missed.active);
        EXPECT_EQ(missed.y, 480);
    }
    // All three slots are still active, so the drop finds no free slot and claw 0 stays at 480.
    dropClaw(100, 300);  // three claws below the screen still block a drop
    EXPECT_EQ(game.claws[0].y, 480);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
