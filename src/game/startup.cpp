/*
 * Builds and tears down the game's global state around the frame loop. buildGame takes the signals
 * over before allegro_init. It then starts the library, keyboard, timer and display, makes the
 * bitmaps, controls, sprites, sounds and fonts, sets up the attract sequence, and starts the tick
 * only at the end. Any failed step throws an int code through require, and startUp turns an
 * exhausted allocation into one too. Once all is built, a lost X server writes the hi-score
 * through keepBestScore. shutDown stops the tick first and then gives things back in roughly the
 * reverse order, ending with allegro_exit.
 */
#include "game/startup.h"

#include <allegro.h>

#include <cstdlib>
#include <ctime>
#include <new>

#include "assets/asset_check.h"
#include "assets/asset_manifest.h"
#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "assets/sprite_library.h"
#include "field/claw.h"
#include "field/geometry.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "game/bindings.h"
#include "game/pause.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/endings.h"
#include "platform/enlargement.h"
#include "platform/failure.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "screens/attract.h"
#include "screens/backdrop.h"
#include "state/game_state.h"
#include "store/choices.h"
#include "store/hi_score.h"

namespace {

// Turns a false result into a thrown int code, which runProgram catches as a start-up failure.
void require(bool ok, int code) {
    if (!ok) {
        throw code;
    }
}

// Whatever loadCheckedBitmap rejects, a missing file or one smaller than minWidth by minHeight
// included, ends start-up with kGraphicMissing.
BITMAP* loadOwnBitmap(const char* path, int minWidth = 1, int minHeight = 1) {
    BITMAP* bitmap = loadCheckedBitmap(path, minWidth, minHeight);
    require(bitmap != nullptr, platform::kGraphicMissing);
    return bitmap;
}

}  // namespace

namespace {

// What a lost X server leaves to keep: the best score, as far as the frame in
// progress has counted it, and the choices the keys have changed.
void keepBestScore() {
    // Called from the X I/O error handler, possibly on another thread than the main one, just
    // before the process ends with _exit.
    writeHiScore(game.hiScore);
    waitForKeptChoices();
}

void buildGame() {
    // Must come before allegro_init: the ending signals stay held back until
    // endingSignalsAfterLibraryStart, so none reaches the library's own handlers.
    platform::takeOverEndings();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    require(platform::libraryIsBuiltForRelease(), platform::kWrongLibraryRelease);
    // The result is kept rather than required at once, so that our handlers go back in even when
    // allegro_init fails.
    const bool libraryStarted = allegro_init() == 0;
    platform::endingSignalsAfterLibraryStart();
    require(libraryStarted, platform::kLibraryFailed);
    // Bitmaps made or loaded from here on are 16-bit, and 24-bit files are converted down as they
    // load.
    set_color_depth(platform::kPictureDepth);
    set_color_conversion(COLORCONV_24_TO_16);
    set_window_title("Quasarkin");
    require(install_keyboard() == 0, platform::kKeyboardFailed);
    require(install_timer() == 0, platform::kTimerFailed);
    platform::slackenBackgroundThread();
    // openDisplay leaves the colour depth at the picture's, so the bitmaps created below are
    // 16-bit whatever depth the screen has.
    require(platform::openDisplay(kScreenWidthPixels, kScreenHeightPixels,
                                  game.choices.show == ShowMode::fullScreen, game.choices.scale,
                                  game.enlargement),
            platform::kScreenFailed);
    game.backBuffer = create_bitmap(kScreenWidthPixels, kScreenHeightPixels);
    require(game.backBuffer != nullptr, platform::kBackBufferFailed);
    game.pausedBand = create_bitmap(kPausedBandWidth, kPausedBandHeight);
    require(game.pausedBand != nullptr, platform::kOutOfMemory);
    platform::watchFocusAndKeys();
    game.controls.map = controlMapOf(game.choices, keptChoicesPath());
    platform::startControls(game.controls);  // no pad is no error

    // A fresh library, before the starship, the UFOs and the claws take their sprites from it.
    game.spriteLibrary = SpriteLibrary{};
    game.starship.startUp(game.spriteLibrary);
    game.starship.moveTo(kShipStartX, kShipY);
    game.livesIcon = loadOwnBitmap(asset::kLittlestarshipPicture);
    game.logo = loadOwnBitmap(asset::kQuasarkinlogoPicture, kLogoWidth, kLogoHeight);
    for (Ufo& ufo : game.ufos) {
        ufo.startUp(game.spriteLibrary);
    }
    for (Claw& claw : game.claws) {
        claw.startUp(game.spriteLibrary);
    }
    game.fireLatch = false;
    game.soundBank.startUp(game.soundOn);
    game.soundBank.setLoudness(game.choices.volume, game.choices.muted);
    game.fontSet.startUp();
    game.horizonLines.startUp();
    game.starfield.startUp();

    game.running = true;
    game.bonus = kWaveBonus;
    game.bonusClock = platform::clock();
    game.attractMode = true;
    game.attractCounter = 0;
    game.messageCounter = 0;
    game.hiScore = readHiScore(game.hiScore);
    // Comes after every asset has loaded, so the memory that loading freed is given back in one
    // go.
    platform::returnFreeMemory();

    // The tick starts last, so no tick is raised while the game is still half built.
    require(platform::startTicks(game.tick, kFramesPerSecond), platform::kTimerTickFailed);
    // Ended before the game ran, it has no score to keep: "hi.dat" stays as it was.
    require(platform::endingSignal() == 0, platform::kSignalDuringStartUp);
}

}  // namespace

void startUp() {
    platform::clearFailureNote();
    try {
        buildGame();
    } catch (const std::bad_alloc&) {
        throw platform::kOutOfMemory;
    }
    // Only after buildGame has fully succeeded, so a display lost during start-up writes no
    // hi-score.
    platform::keepScoreIfDisplayLost(keepBestScore);
}

void shutDown() {
    // The tick stops first, before any object is given back.
    platform::stopTicks();
    game.starship.shutDown(game.spriteLibrary);
    for (Ufo& ufo : game.ufos) {
        ufo.shutDown(game.spriteLibrary);
    }
    for (Claw& claw : game.claws) {
        claw.shutDown(game.spriteLibrary);
    }
    game.fontSet.shutDown();
    // The horizon lines, the starfield and the fire latch hold nothing to give back.
    game.spriteLibrary.shutDown();
    game.soundBank.shutDown();
    destroy_bitmap(game.livesIcon);
    destroy_bitmap(game.logo);
    destroy_bitmap(game.pausedBand);
    destroy_bitmap(game.backBuffer);
    platform::stopControls(game.controls);
    platform::stopWatchingFocusAndKeys();
    platform::closeDisplay(game.enlargement);
    // Cleared so that no freed bitmap stays reachable through game.
    game.livesIcon = nullptr;
    game.logo = nullptr;
    game.pausedBand = nullptr;
    game.backBuffer = nullptr;
    // Last, once every bitmap and the display that belong to the library have been given back.
    allegro_exit();
}
