#include "game/pause.h"

#include <allegro.h>

#include "field/geometry.h"
#include "game/game_state.h"
#include "platform/system.h"

namespace {

// A band of black around the word, half a cell wide, so that no star shows
// through its letters.
constexpr int kBandPixels = kCellSize / 2;
constexpr char kPausedText[] = "PAUSED";

void composePausedPicture() {
    BITMAP* picture = game.pausedPicture;
    blit(game.backBuffer, picture, 0, 0, 0, 0, kScreenWidthPixels, kScreenHeightPixels);
    const int width = static_cast<int>(sizeof kPausedText - 1) * kCellSize;
    rectfill(picture, kPausedX - kBandPixels, kPausedY - kBandPixels,
             kPausedX + width + kBandPixels - 1, kPausedY + kCellSize + kBandPixels - 1,
             makecol(0, 0, 0));
    FontSet& fonts = game.fontSet;
    BITMAP* sheetBefore = fonts.current;
    fonts.use(fonts.yellow);
    fonts.drawText(picture, kPausedText, kPausedX, kPausedY);
    fonts.use(sheetBefore);
}

void beginPause() {
    game.paused = true;
    game.pausedAtMs = platform::clock();
    game.soundBank.stopAll();
    // The back buffer keeps the frozen frame; the word goes on a copy.
    composePausedPicture();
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

bool followPauseKeysAndFocus() {
    const Controls& controls = game.controls;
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
