/*
 * Draws the between-lives message, counting messageCounter up each frame, and once the count
 * reaches 126 calls reenterShip, which zeroes the counter, takes a ship away and clears the field;
 * with no lives left it returns the game to the attract sequence.
 */
#include "game/lives.h"

#include "field/geometry.h"
#include "field/wave.h"
#include "game/game_state.h"

namespace {

constexpr int kMessageFrames = 126;

}  // namespace

void showMessageOrReenter(BITMAP* target) {
    // The call at count 126 re-enters instead of drawing, so the message is drawn on 126 frames.
    if (game.messageCounter >= kMessageFrames) {
        reenterShip();
        return;
    }
    FontSet& fonts = game.fontSet;
    fonts.use(fonts.yellow);
    // The ship just lost still counts among the lives until the re-entry.
    if (game.starship.lives > 1) {
        fonts.drawText(target, "READY!", kReadyX, kMessageY);
    } else {
        fonts.drawText(target, "GAME OVER.", kGameOverX, kMessageY);
    }
    ++game.messageCounter;
}

void reenterShip() {
    game.messageCounter = 0;
    Starship& ship = game.starship;
    --ship.lives;
    ship.exploding = false;
    // Zero ends the between-lives frames, which the frame loop runs only while this timer is
    // negative.
    ship.explosionTimer = 0;
    game.ufosActive = 0;
    clearUfosAndClaws();
    ship.clearShots();
    if (ship.lives < 1) {
        game.attractMode = true;
    }
}
