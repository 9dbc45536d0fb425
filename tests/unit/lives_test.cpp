// Lives: the between-lives message and the re-entry event.
#include <allegro.h>

#include "assets/font_set.h"
#include "drawing.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "field_scene.h"
#include "fixture.h"
#include "game/lives.h"
#include "state/game_state.h"

namespace {
namespace QUASARKIN_TEST_FILE {

class LivesTest : public GameTest {
  protected:
    // Attract mode is switched off so that the lives logic runs as in a played game.
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        game.attractMode = false;
        clear_bitmap(game.backBuffer);
    }
};

TEST_F(LivesTest, TheMessageSaysReadyWhileAShipIsLeftAndGameOverOnTheLast) {
    struct Case {
        int lives;
        const char* text;
        int x;
    };
    // With more than one life left the text is READY! at x 176; on the last life it is GAME OVER.
    // at x 144, both at y 224. A single call moves the counter from 0 to 1 and leaves the lives as
    // they were.
    const Case cases[] = {{4, "READY!", 176}, {2, "READY!", 176}, {1, "GAME OVER.", 144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        clear_bitmap(game.backBuffer);
        game.starship.lives = c.lives;
        game.messageCounter = 0;
        showMessageOrReenter(game.backBuffer);
        EXPECT_TRUE(showsText(game.backBuffer, game.fontSet.yellow, c.text, c.x, 224));
        EXPECT_EQ(game.fontSet.current, game.fontSet.yellow);
        EXPECT_EQ(game.messageCounter, 1);
        EXPECT_EQ(game.starship.lives, c.lives);
    }
}

// For 126 calls the message is drawn and counted. The 127th call re-enters instead: it draws
// nothing, resets the counter to 0, takes a life (3 to 2) and zeroes the explosion timer.
TEST_F(LivesTest, TheMessageShowsFor126FramesAndTheNextFrameReenters) {
    game.starship.lives = 3;
    for (int frame = 0; frame < 126; ++frame) {
        clear_bitmap(game.backBuffer);
        showMessageOrReenter(game.backBuffer);
        ASSERT_FALSE(isBlack(game.backBuffer, 176, 224, 96, 16)) << "frame " << frame;
    }
    EXPECT_EQ(game.messageCounter, 126);
    EXPECT_EQ(game.starship.lives, 3);

    clear_bitmap(game.backBuffer);
    showMessageOrReenter(game.backBuffer);
    EXPECT_TRUE(isBlack(game.backBuffer, 0, 0, 640, 480));
    EXPECT_EQ(game.messageCounter, 0);
    EXPECT_EQ(game.starship.lives, 2);
    EXPECT_EQ(game.starship.explosionTimer, 0);
}

TEST_F(LivesTest, ReentryClearsTheFieldAndLeavesTheWaveAndTheShipWhereTheyWere) {
    Starship& ship = game.starship;
    ship.lives = 3;
    ship.exploding = true;
    ship.explosionTimer = -1;
    ship.x = 120;
    ship.score = 4500;
    ship.engineFrame = 2;
    game.level = 7;
    game.ufosLeft = 12;
    game.ufosActive = 4;
    game.waveEndTimer = 37;
    game.bonus = 21;
    game.nextLifeScore = 30000;
    game.attractCounter = 1;
    // The dx of -2 given here is expected back on every ufo after re-entry, so the ufos keep their
    // direction.
    fillField(-2);

    // Re-entry takes a life, ends the explosion, empties the active ufos and clears the field. The
    // ship goes back to y 440 but keeps its x, and the score, wave, bonus and counters are
    // unchanged.
    reenterShip();

    EXPECT_EQ(ship.lives, 2);
    EXPECT_FALSE(ship.exploding);
    EXPECT_EQ(ship.explosionTimer, 0);
    EXPECT_FALSE(game.attractMode);
    EXPECT_EQ(game.ufosActive, 0);
    expectFieldCleared(true);
    for (const Ufo& ufo : game.ufos) {
        EXPECT_EQ(ufo.dx, -2);
    }
    EXPECT_EQ(ship.x, 120);
    EXPECT_EQ(ship.y, 440);
    EXPECT_EQ(ship.score, 4500);
    EXPECT_EQ(ship.engineFrame, 2);
    EXPECT_EQ(game.level, 7);
    EXPECT_EQ(game.ufosLeft, 12);
    EXPECT_EQ(game.waveEndTimer, 37);
    EXPECT_EQ(game.bonus, 21);
    EXPECT_EQ(game.nextLifeScore, 30000);
    EXPECT_EQ(game.attractCounter, 1);
}

// Re-entering on the last life leaves 0 lives and switches on attract mode without touching
// attractCounter.
TEST_F(LivesTest, TheLastReentryEndsTheGame) {
    game.starship.lives = 1;
    game.attractCounter = 1;
    reenterShip();
    EXPECT_EQ(game.starship.lives, 0);
    EXPECT_TRUE(game.attractMode);
    EXPECT_EQ(game.attractCounter, 1);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
