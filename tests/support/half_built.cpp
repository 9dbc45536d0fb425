/*
 * Lets a test run a start-up meant to fail and then clean up what it half built. failedStartUpCode
 * runs startUp and frees every bitmap and sample the game state holds that is not null. It then
 * reports the thrown code, or shuts the library down when nothing was thrown.
 */
#include "half_built.h"

#include <allegro.h>

#include <filesystem>

#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "assets/sprite_library.h"
#include "fixture.h"
#include "game/startup.h"
#include "platform/failure.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

void copyAssetsHere() {
    for (const std::string& folder : assetFolders()) {
        // The fixture's link is removed first, so the copy makes a real folder whose files a test
        // may delete.
        fs::remove(folder);
        fs::copy(fs::path(QUASARKIN_DATA_DIR) / folder, folder, fs::copy_options::recursive);
    }
}

namespace {

void destroyIfLoaded(BITMAP*& bitmap) {
    if (bitmap != nullptr) {
        destroy_bitmap(bitmap);
        bitmap = nullptr;
    }
}

void discardHalfBuiltGame() {
    // Every bitmap the sprite library holds is freed, and the library is then replaced by an empty
    // one so none is freed twice.
    for (BITMAP* bitmap : game.spriteLibrary.bitmaps) {
        destroy_bitmap(bitmap);
    }
    game.spriteLibrary = SpriteLibrary{};
    destroyIfLoaded(game.livesIcon);
    destroyIfLoaded(game.logo);
    destroyIfLoaded(game.pausedBand);
    destroyIfLoaded(game.backBuffer);
    FontSet& fonts = game.fontSet;
    // Each sheet is freed only when loaded and set to null after, so a start-up that stopped early
    // leaves nothing half freed.
    for (BITMAP** sheet :
         {&fonts.plain, &fonts.red, &fonts.blue, &fonts.green, &fonts.yellow, &fonts.other}) {
        destroyIfLoaded(*sheet);
    }
    SoundBank& bank = game.soundBank;
    for (SAMPLE** sample : {&bank.laser, &bank.background, &bank.ufoBullet, &bank.enemyExplosion,
                            &bank.playerExplosion, &bank.gameStart, &bank.levelEnd, &bank.claw}) {
        if (*sample != nullptr) {
            destroy_sample(*sample);
            *sample = nullptr;
        }
    }
}

}  // namespace

int failedStartUpCode() {
    int thrown = 0;
    try {
        startUp();
    } catch (int code) {
        thrown = code;
    }
    discardHalfBuiltGame();
    // A thrown code is reported the way the game reports it; with no throw start-up succeeded, and
    // only the library is left to shut down.
    if (thrown != 0) {
        platform::reportStartupFailure(thrown);
    } else {
        allegro_exit();
    }
    return thrown;
}
