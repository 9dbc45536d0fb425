#include "game/pause.h"

#include <allegro.h>

#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "field/geometry.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/system.h"
#include "state/game_state.h"

namespace {

constexpr char kPausedText[] = "PAUSED";
constexpr int kBandX = kPausedX - kPausedBandMargin;
constexpr int kBandY = kPausedY - kPausedBandMargin;

void drawPausedWord(BITMAP* target) {
    rectfill(target, kBandX, kBandY, kBandX + kPausedBandWidth - 1, kBandY + kPausedBandHeight - 1,
             makecol(0, 0, 0));
    FontSet& fonts = game.fontSet;
    BITMAP* sheetBefore = fonts.current;
    fonts.use(fonts.yellow);
    fonts.drawText(target, kPausedText, kPausedX, kPausedY);
    fonts.use(sheetBefore);
}

void beginPause() {
    game.paused = true;
    game.pausedAtMs = platform::clock();
    game.soundBank.stopAll();
}

void endPause() {
    game.paused = false;
    // The bonus counts real time in play only: its clock moves on by the time
    // paused, so the countdown goes on from where it stood. Wrap-safe, as the
    // clock's readings are.
    const unsigned pausedMs =
        static_cast<unsigned>(platform::clock()) - static_cast<unsigned>(game.pausedAtMs);
    game.bonusClock = static_cast<int>(static_cast<unsigned>(game.bonusClock) + pausedMs);
}

}  // namespace

void showPausedFrame() {
    // The word stands over the frozen frame only while the frame end shows
    // it: the pixels under its band are kept aside and put back, so that the
    // back buffer keeps the frame without a second copy of the whole of it.
    blit(game.backBuffer, game.pausedBand, kBandX, kBandY, 0, 0, kPausedBandWidth,
         kPausedBandHeight);
    drawPausedWord(game.backBuffer);
    platform::showFrame(game.backBuffer, game.enlargement);
    blit(game.pausedBand, game.backBuffer, 0, 0, kBandX, kBandY, kPausedBandWidth,
         kPausedBandHeight);
}

bool followPauseKeysAndFocus() {
    const platform::Controls& controls = game.controls;
    // An unplugged pad lets go of everything it held, as a lost focus does.
    const bool focusLost = platform::takeFocusLoss() || controls.padLost;
    if (game.attractMode) {
        return false;
    }
    if (focusLost) {
        if (!game.paused) {
            beginPause();
        }
    } else if (controls.pausePressed) {
        if (game.paused) {
            endPause();
        } else {
            beginPause();
        }
    }
    return game.paused;
}
