// Start-up and shutdown: what the game holds after each, and how every way of
// failing ends.
#include <allegro.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "failing_new.h"
#include "fixture.h"
#include "game/failure.h"
#include "game/game_state.h"
#include "game/startup.h"
#include "half_built.h"
#include "store/hi_score.h"

namespace fs = std::filesystem;

using StartUpTest = GameTest;

TEST_F(StartUpTest, LeavesTheGameReadyForItsFirstAttractFrame) {
    headless::script.clockMs = 1234;
    startGame();

    EXPECT_TRUE(game.running);
    EXPECT_FALSE(game.tick.load());
    EXPECT_TRUE(game.attractMode);
    EXPECT_EQ(game.attractCounter, 0);
    EXPECT_EQ(game.messageCounter, 0);
    EXPECT_EQ(game.level, 0);
    EXPECT_EQ(game.ufosLeft, 0);
    EXPECT_EQ(game.ufosActive, 0);
    EXPECT_EQ(game.waveEndTimer, 0);
    EXPECT_EQ(game.bonus, 60);
    EXPECT_EQ(game.bonusClock, 1234);
    EXPECT_EQ(game.nextLifeScore, 0);
    EXPECT_EQ(game.hiScore, 10000);  // no hi.dat
    EXPECT_FALSE(game.fireLatch);

    const Starship& ship = game.starship;
    EXPECT_EQ(ship.x, 304);
    EXPECT_EQ(ship.y, 440);
    EXPECT_EQ(ship.lives, 3);
    EXPECT_EQ(ship.explosionTimer, 0);
    EXPECT_FALSE(ship.exploding);
    EXPECT_EQ(ship.score, 0);

    ASSERT_NE(game.backBuffer, nullptr);
    EXPECT_EQ(game.backBuffer->w, 640);
    EXPECT_EQ(game.backBuffer->h, 480);
    EXPECT_EQ(bitmap_color_depth(game.backBuffer), 16);
    EXPECT_EQ(game.fontSet.current, game.fontSet.plain);
    EXPECT_FALSE(game.soundBank.backgroundPlaying);
}

TEST_F(StartUpTest, EachStarTakesItsColumnRowBlueGreenAndRedInTurn) {
    // Five rolls a star, above each range so that the remainder shows.
    for (int i = 0; i < kStarCount; ++i) {
        for (int roll : {224 + i, 140 + 50 + i, 256 + 10 + i, 100 + i, 512 + 200 + i}) {
            headless::script.rolls.push_back(roll);
        }
    }
    startGame();
    EXPECT_EQ(headless::script.randCalls, 5 * kStarCount);  // the stars draw nothing else
    const Starfield& stars = game.starfield;
    for (int i = 0; i < kStarCount; ++i) {
        EXPECT_EQ(stars.x[i], i) << "star " << i;
        EXPECT_EQ(stars.y[i], 50 + i) << "star " << i;
        EXPECT_EQ(stars.colour[i], makecol(200 + i, 100 + i, 10 + i)) << "star " << i;
    }
}

TEST_F(StartUpTest, SharesEachPictureThroughTheSpriteLibrary) {
    startGame();

    struct Entry {
        const char* path;
        int uses;
    };
    const Entry expected[] = {
        {"sprites/starship/starship1.bmp", 1},
        {"sprites/starship/starship2.bmp", 1},
        {"sprites/starship/starshipexplosion1.bmp", 1},
        {"sprites/starship/starshipexplosion2.bmp", 1},
        {"sprites/starship/starshipexplosion3.bmp", 1},
        {"sprites/starship/starshipexplosion4.bmp", 1},
        {"sprites/ufo/ufo1.bmp", 8},
        {"sprites/ufo/ufo2.bmp", 8},
        {"sprites/ufo/ufo3.bmp", 8},
        {"sprites/ufo/ufoexplosion1.bmp", 8},
        {"sprites/ufo/ufoexplosion2.bmp", 8},
        {"sprites/ufo/ufoexplosion3.bmp", 8},
        {"sprites/ufo/ufoexplosion4.bmp", 8},
        {"sprites/ufo/ufobullet.bmp", 24},
        {"sprites/claw/claw.bmp", 3},
    };
    const SpriteLibrary& library = game.spriteLibrary;
    ASSERT_EQ(library.paths.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(library.paths[i], expected[i].path) << "entry " << i;
        EXPECT_EQ(library.useCounts[i], expected[i].uses) << expected[i].path;
    }
    EXPECT_EQ(game.ufos[7].frames[2], game.ufos[0].frames[2]);
    EXPECT_EQ(game.ufos[7].bullets[2].sprite, game.ufos[0].bullets[0].sprite);
    EXPECT_EQ(game.claws[2].sprite, game.claws[0].sprite);
}

TEST_F(StartUpTest, ShutdownGivesEveryPictureAndSampleBack) {
    startGame();
    stopGame();

    EXPECT_TRUE(game.spriteLibrary.paths.empty());
    EXPECT_TRUE(game.spriteLibrary.bitmaps.empty());
    EXPECT_EQ(game.backBuffer, nullptr);
    EXPECT_EQ(game.livesIcon, nullptr);
    EXPECT_EQ(game.logo, nullptr);
    EXPECT_EQ(game.fontSet.plain, nullptr);
    EXPECT_EQ(game.soundBank.laser, nullptr);
    EXPECT_EQ(game.starship.frames[0], nullptr);
    EXPECT_EQ(game.ufos[7].bullets[2].sprite, nullptr);
    EXPECT_EQ(game.claws[2].sprite, nullptr);
}

TEST_F(StartUpTest, ReadsTheHiScoreFile) {
    std::ofstream("hi.dat") << "250\n";
    startGame();
    EXPECT_EQ(game.hiScore, 250);
}

// What can be wrong with an asset file: whatever it is, the file counts as missing.
enum class Damage { missing, empty, cutShort, garbage, wrongFormat };

constexpr const char* kDamageNames[] = {"missing", "empty", "cutShort", "garbage", "wrongFormat"};

void damage(const std::string& path, Damage kind) {
    const std::string whole = fileText(path);
    std::ofstream file;
    if (kind != Damage::missing) {
        file.open(path, std::ios::binary | std::ios::trunc);
    }
    switch (kind) {
        case Damage::missing:
            fs::remove(path);
            break;
        case Damage::empty:
            break;
        case Damage::cutShort:
            file << whole.substr(0, whole.size() / 2);
            break;
        case Damage::garbage: {
            std::mt19937 bytes(12345);
            for (std::size_t i = 0; i < whole.size(); ++i) {
                file.put(static_cast<char>(bytes() & 0xFF));
            }
            break;
        }
        case Damage::wrongFormat:
            // A sound where a picture belongs and a picture where a sound does.
            file << fileText(path.rfind("sound/", 0) == 0 ? "font/font.bmp" : "sound/laser.wav");
            break;
    }
}

// Each asset file damaged in turn: the first damaged file in loading order
// decides the code, and the hi-score is neither read nor written.
class DamagedAssetTest : public GameTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, Damage>> {};

TEST_P(DamagedAssetTest, EndsStartUpWithItsCodeAndLeavesTheHiScoreAlone) {
    const std::string path = std::get<0>(GetParam());
    copyAssetsHere();
    damage(path, std::get<1>(GetParam()));
    std::ofstream("hi.dat") << "250";

    int expected = path.rfind("sound/", 0) == 0 ? kSoundMissing : kGraphicMissing;
    EXPECT_EQ(failedStartUpCode(), expected);
    ASSERT_EQ(headless::script.messages.size(), 1u);
    EXPECT_EQ(headless::script.messages[0], std::string(failureMessage(expected)) + "\n");
    EXPECT_EQ(game.hiScore, 0);  // never read
    EXPECT_EQ(fileText("hi.dat"), "250");
}

INSTANTIATE_TEST_SUITE_P(
    EveryAsset, DamagedAssetTest,
    ::testing::Combine(
        ::testing::Values(
            "sprites/starship/starship1.bmp", "sprites/starship/starship2.bmp",
            "sprites/starship/starshipexplosion1.bmp", "sprites/starship/starshipexplosion2.bmp",
            "sprites/starship/starshipexplosion3.bmp", "sprites/starship/starshipexplosion4.bmp",
            "sprites/starship/littlestarship.bmp", "sprites/logo/quasarkinlogo.bmp",
            "sprites/ufo/ufo1.bmp", "sprites/ufo/ufo2.bmp", "sprites/ufo/ufo3.bmp",
            "sprites/ufo/ufoexplosion1.bmp", "sprites/ufo/ufoexplosion2.bmp",
            "sprites/ufo/ufoexplosion3.bmp", "sprites/ufo/ufoexplosion4.bmp",
            "sprites/ufo/ufobullet.bmp", "sprites/claw/claw.bmp", "sound/laser.wav",
            "sound/bgsound.wav", "sound/ufobullet.wav", "sound/playerexplosion.wav",
            "sound/enemyexplosion.wav", "sound/claw.wav", "sound/gamestart.wav",
            "sound/levelend.wav", "font/font.bmp", "font/fontred.bmp", "font/fontblue.bmp",
            "font/fontgrn.bmp", "font/fontyel.bmp", "font/fontoth.bmp"),
        ::testing::Values(Damage::missing, Damage::empty, Damage::cutShort, Damage::garbage,
                          Damage::wrongFormat)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, Damage>>& param) {
        std::string name = std::get<0>(param.param);
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name + "_" + kDamageNames[static_cast<int>(std::get<1>(param.param))];
    });

TEST_F(StartUpTest, SamplesAreLoadedBeforeTheFontSheets) {
    copyAssetsHere();
    fs::remove("sound/levelend.wav");
    fs::remove("font/font.bmp");
    EXPECT_EQ(failedStartUpCode(), kSoundMissing);
}

TEST_F(StartUpTest, AMissingPictureStopsTheLoadingOfLaterFiles) {
    copyAssetsHere();
    fs::remove("sprites/starship/starship2.bmp");
    EXPECT_EQ(failedStartUpCode(), kGraphicMissing);
    // Both ship frames are asked for before the check; nothing after them.
    EXPECT_EQ(game.spriteLibrary.paths.size(), 0u);  // given back by the tidy-up
    EXPECT_EQ(game.ufos[0].frames[0], nullptr);
    EXPECT_EQ(game.logo, nullptr);
}

// The library's own start-up steps: each failure ends start-up with a message
// that names the step, and nothing after it runs.
TEST_F(StartUpTest, EveryLibraryStepThatFailsIsReportedByName) {
    struct Case {
        headless::Step step;
        int code;
        const char* named;
    };
    const Case cases[] = {
        {headless::Step::installKeyboard, kKeyboardFailed, "install_keyboard"},
        {headless::Step::installTimer, kTimerFailed, "install_timer"},
        {headless::Step::setGfxMode, kScreenFailed, "set_gfx_mode"},
        {headless::Step::createBitmap, kBackBufferFailed, "create_bitmap"},
        {headless::Step::installSound, kSoundMissing, "Error 15: Missing sound sample(s)."},
        {headless::Step::installIntEx, kTimerTickFailed, "install_int_ex"},
    };
    std::ofstream("hi.dat") << "250";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        headless::reset();
        headless::script.echoMessages = false;
        headless::script.failing = c.step;
        resetGameState();

        EXPECT_EQ(failedStartUpCode(), c.code);
        ASSERT_EQ(headless::script.messages.size(), 1u);
        EXPECT_NE(headless::script.messages[0].find(c.named), std::string::npos)
            << headless::script.messages[0];
        EXPECT_EQ(fileText("hi.dat"), "250");
    }
}

TEST_F(StartUpTest, ALibraryThatCannotStartIsReportedWithoutTouchingIt) {
    headless::script.failing = headless::Step::allegroInit;
    testing::internal::CaptureStderr();
    EXPECT_EQ(failedStartUpCode(), kLibraryFailed);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Error 60"), std::string::npos) << printed;
    EXPECT_NE(printed.find("allegro_init"), std::string::npos) << printed;
    EXPECT_TRUE(headless::script.messages.empty());  // no message box without the library
}

TEST(FailureMessageTest, KnownCodesHaveTheirTextsAndOthersNone) {
    EXPECT_STREQ(failureMessage(kGraphicMissing), "Error 40: Graphic missing from library.");
    EXPECT_STREQ(failureMessage(kSoundMissing), "Error 15: Missing sound sample(s).");
    EXPECT_STREQ(failureMessage(7), "");
}

TEST_F(StartUpTest, OnTimerTickOnlyRaisesTheTick) {
    onTimerTick();
    EXPECT_TRUE(game.tick.load());
}

// Memory that runs out anywhere while the game is built ends start-up with its
// own message, like any other failure: no crash, and hi.dat left alone.
TEST_F(StartUpTest, RunningOutOfMemoryWhileBuildingIsReported) {
    std::ofstream("hi.dat") << "250";
    failing_new::reset();
    startGame();
    const long allocations = failing_new::count();
    stopGame();
    ASSERT_GT(allocations, 0) << "start-up allocates nothing through the seam";

    for (long failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE(failing);
        headless::reset();
        headless::script.echoMessages = false;
        resetGameState();
        failing_new::reset();
        failing_new::failAt(failing);
        int code = failedStartUpCode();
        failing_new::reset();

        EXPECT_EQ(code, kOutOfMemory);
        ASSERT_EQ(headless::script.messages.size(), 1u);
        EXPECT_EQ(headless::script.messages[0],
                  "Error 66: Out of memory while building the game.\n");
        EXPECT_EQ(fileText("hi.dat"), "250");
    }
}
