#include "game/frame_loop.h"

#include <allegro.h>

#include "field/collisions.h"
#include "field/scoring.h"
#include "field/wave.h"
#include "game/game_state.h"
#include "game/lives.h"
#include "game/pause.h"
#include "platform/display.h"
#include "platform/endings.h"
#include "platform/input.h"
#include "platform/system.h"
#include "screens/attract.h"
#include "screens/side_panel.h"
#include "store/choices.h"

namespace {

bool exitKeyDown() {
    return key[KEY_Q] || key[KEY_X];
}

// M mutes or unmutes once for each press, in any frame, and the file keeps it.
void muteOnKey() {
    bool down = key[KEY_M] != 0;
    if (down && !game.muteKeyDown) {
        game.choices.muted = !game.choices.muted;
        game.keptChoices.muted = game.choices.muted;
        game.soundBank.setLoudness(game.choices.volume, game.choices.muted);
        keepChoices(game.keptChoices);
    }
    game.muteKeyDown = down;
}

// Ends every play and between-lives frame.
void commonTail() {
    updateHiScoreAndLives();
    drawSidePanel(game.backBuffer);
}

}  // namespace

void runFrameLoop() {
    while (game.running && endingSignal() == 0) {
        runFramePass();
    }
}

FrameKind runFramePass() {
    // The wait comes first, so that the frame reads the keys just after the
    // tick and its picture is shown as soon as it is drawn.
    platform::waitForTick(game.tick);
    const bool paused = followPauseKeysAndFocus();
    FrameKind kind;
    if (game.attractMode) {
        kind = FrameKind::attract;
        attractFrame();
    } else if (paused) {
        kind = FrameKind::paused;
        pausedFrame();
    } else if (game.starship.explosionTimer < 0) {
        kind = FrameKind::betweenLives;
        betweenLivesFrame();
    } else {
        kind = FrameKind::play;
        playFrame();
    }
    muteOnKey();
    finishFrame();
    return kind;
}

void attractFrame() {
    if (key[KEY_ENTER] || joy[0].button[0].b) {
        startNewGame();
    }
    drawAttractScreen();  // stops the background loop and clears first
    pollInput();
    game.running = !exitKeyDown();
    game.attractCounter = (game.attractCounter + 1) % kAttractFrames;
}

void betweenLivesFrame() {
    game.soundBank.stopBackground();
    clear_bitmap(game.backBuffer);
    showMessageOrReenter(game.backBuffer);
    commonTail();
}

void playFrame() {
    BITMAP* target = game.backBuffer;
    clear_bitmap(target);
    pollInput();
    game.running = !exitKeyDown();
    if (game.running) {
        steerAndFire();
    }
    game.horizonLines.update();
    game.horizonLines.draw(target);
    game.starfield.update();
    game.starfield.draw(target);
    for (LaserShot& shot : game.starship.shots) {
        shot.update();
        shot.draw(target);
    }
    game.starship.animate();
    game.starship.draw(target);
    updateWave(target);
    commonTail();
}

void pausedFrame() {
    pollInput();
    game.running = !exitKeyDown();
}

void finishFrame() {
    // A paused game shows its frozen frame with the word over it.
    showFrame(game.paused ? game.pausedPicture : game.backBuffer, game.enlargement);
}

void startNewGame() {
    game.attractMode = false;
    game.level = 1;
    game.bonus = kWaveBonus;
    game.attractCounter = 0;
    game.ufosLeft = kWaveUfos;
    game.ufosActive = 0;
    game.waveEndTimer = -1;
    game.nextLifeScore = kFirstExtraLifeScore;

    Starship& ship = game.starship;
    ship.lives = kNewGameLives;
    ship.score = 0;
    ship.exploding = false;
    ship.explosionTimer = -1;

    game.soundBank.play(game.soundBank.gameStart);

    for (Ufo& ufo : game.ufos) {
        ufo.dx = 0;
    }
    clearUfosAndClaws();
    ship.clearShots();
}
