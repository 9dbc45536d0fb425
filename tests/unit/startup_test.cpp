#include <allegro.h>

#include "fixture.h"
#include "game/game_state.h"

using StartupTest = GameTest;

TEST_F(StartupTest, LeavesTheGameInAttractModeWithItsStartValues) {
    startGame();
    EXPECT_TRUE(game.running);
    EXPECT_TRUE(game.attractMode);
    EXPECT_EQ(game.bonus, 60);
}
