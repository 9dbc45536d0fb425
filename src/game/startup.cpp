#include "game/startup.h"

#include <allegro.h>

#include <cstdlib>
#include <ctime>
#include <new>

#include "assets/asset_check.h"
#include "game/display.h"
#include "game/failure.h"
#include "game/game_state.h"
#include "game/platform.h"
#include "screens/attract.h"
#include "store/hi_score.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kShipStartX = 304;
constexpr int kShipY = 440;
constexpr int kTicksPerSecond = 60;

void require(bool ok, int code) {
    if (!ok) {
        throw code;
    }
}

BITMAP* loadOwnBitmap(const char* path, int minWidth = 1, int minHeight = 1) {
    BITMAP* bitmap = loadCheckedBitmap(path, minWidth, minHeight);
    require(bitmap != nullptr, kGraphicMissing);
    return bitmap;
}

}  // namespace

void onTimerTick() {
    platform::raiseTick(game.tick);
}
END_OF_FUNCTION(onTimerTick)

namespace {

void buildGame() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    platform::prepareProcess();
    require(allegro_init() == 0, kLibraryFailed);
    set_color_depth(16);
    set_color_conversion(COLORCONV_24_TO_16);
    set_window_title("Quasarkin");
    require(install_keyboard() == 0, kKeyboardFailed);
    install_joystick(JOY_TYPE_AUTODETECT);  // no joystick is no error
    platform::prepareTimerThread();
    require(install_timer() == 0, kTimerFailed);
    require(openDisplay(), kScreenFailed);
    game.backBuffer = create_bitmap(kScreenWidth, kScreenHeight);
    require(game.backBuffer != nullptr, kBackBufferFailed);

    game.spriteLibrary = SpriteLibrary{};
    game.starship.startUp(game.spriteLibrary);
    game.starship.moveTo(kShipStartX, kShipY);
    game.livesIcon = loadOwnBitmap("sprites/starship/littlestarship.bmp");
    game.logo = loadOwnBitmap("sprites/logo/quasarkinlogo.bmp", kLogoWidth, kLogoHeight);
    for (Ufo& ufo : game.ufos) {
        ufo.startUp(game.spriteLibrary);
    }
    for (Claw& claw : game.claws) {
        claw.startUp(game.spriteLibrary);
    }
    game.fireLatch = false;
    game.soundBank.startUp();
    game.fontSet.startUp();
    game.horizonLines.startUp();
    game.starfield.startUp();

    game.running = true;
    game.bonus = kWaveBonus;
    game.bonusClock = platform::clock();
    game.attractMode = true;
    game.attractCounter = 0;
    game.messageCounter = 0;
    readHiScore();
    platform::returnFreeMemory();

    LOCK_VARIABLE(game.tick);
    LOCK_FUNCTION(onTimerTick);
    require(install_int_ex(onTimerTick, BPS_TO_TIMER(kTicksPerSecond)) == 0, kTimerTickFailed);
}

}  // namespace

void startUp() {
    try {
        buildGame();
    } catch (const std::bad_alloc&) {
        throw kOutOfMemory;
    }
}

void shutDown() {
    remove_int(onTimerTick);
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
    destroy_bitmap(game.backBuffer);
    closeDisplay();
    game.livesIcon = nullptr;
    game.logo = nullptr;
    game.backBuffer = nullptr;
    remove_joystick();
    allegro_exit();
}
