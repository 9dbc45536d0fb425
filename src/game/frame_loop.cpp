#include "game/frame_loop.h"

#include <allegro.h>

#include "assets/sound_bank.h"
#include "field/collisions.h"
#include "field/geometry.h"
#include "field/scoring.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "field/wave.h"
#include "game/lives.h"
#include "game/pause.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/endings.h"
#include "platform/enlargement.h"
#include "platform/system.h"
#include "screens/attract.h"
#include "screens/backdrop.h"
#include "screens/side_panel.h"
#include "state/game_state.h"
#include "store/choices.h"

namespace {

bool reopenScreen(ShowMode mode) {
    return platform::openDisplay(kScreenWidthPixels, kScreenHeightPixels,
                                 mode == ShowMode::fullScreen, game.choices.scale,
                                 game.enlargement);
}

ShowMode otherShowMode(ShowMode mode) {
    return mode == ShowMode::fullScreen ? ShowMode::window : ShowMode::fullScreen;
}

// Alt+Enter opens the screen again the other way, full screen or a window, and
// the game goes on from the same frame; the choice is kept for the next run.
// Where the other way will not open, the screen opens again as it was; where
// neither does, the game ends.
void switchScreenOnAltEnter() {
    if (!game.controls.switchScreenPressed) {
        return;
    }
    const ShowMode other = otherShowMode(game.choices.show);
    if (reopenScreen(other)) {
        game.choices.show = other;
        game.keptChoices.show = other;
        keepChoices(game.keptChoices);
    } else {
        game.running = reopenScreen(game.choices.show);
    }
    // The window went and came back: no loss of the focus to pause for.
    platform::forgetFocusLoss();
}

// M mutes or unmutes once for each press, in any frame, and the file keeps it.
void muteOnKey() {
    if (game.controls.mutePressed) {
        game.choices.muted = !game.choices.muted;
        game.keptChoices.muted = game.choices.muted;
        game.soundBank.setLoudness(game.choices.volume, game.choices.muted);
        keepChoices(game.keptChoices);
    }
}

// Ends every play and between-lives frame.
void commonTail() {
    updateHiScoreAndLives();
    drawSidePanel(game.backBuffer);
}

}  // namespace

void runFrameLoop() {
    while (game.running && platform::endingSignal() == 0) {
        runFramePass();
    }
}

FrameKind runFramePass() {
    // The wait comes first, so that the frame reads the keys just after the
    // tick and its picture is shown as soon as it is drawn.
    platform::waitForTick(game.tick);
    platform::readControls(game.controls);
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
    if (game.controls.start) {
        startNewGame();
    }
    drawAttractScreen();  // stops the background loop and clears first
    game.running = !game.controls.quit;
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
    game.running = !game.controls.quit;
    if (game.running) {
        steerAndFire(game.controls);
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
    game.running = !game.controls.quit;
}

void finishFrame() {
    switchScreenOnAltEnter();
    if (game.paused) {
        showPausedFrame();
    } else {
        platform::showFrame(game.backBuffer, game.enlargement);
    }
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
