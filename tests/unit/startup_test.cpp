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
#include <vector>

#include "assets/asset_manifest.h"
#include "failing_new.h"
#include "field/geometry.h"
#include "fixture.h"
#include "game/game_state.h"
#include "game/startup.h"
#include "half_built.h"
#include "platform/display.h"
#include "platform/failure.h"
#include "platform/timer.h"
#include "store/hi_score.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

// The first line of the message box for a picture or font sheet that could not be loaded.
// kSoundLine is the same for samples and for a missing sound device.
const std::string kGraphicLine = "Error 40: Graphic missing from library.";
const std::string kSoundLine = "Error 15: Missing sound sample(s).";
// Advice given when the file does not exist, or when it is not a readable regular file.
const std::string kPlaceAdvice =
    "The game must run in its data directory, the one that holds sprites, font and sound, or be "
    "started with the command quasarkin.";
// Advice given when the file exists but its contents cannot be used.
const std::string kRestoreAdvice =
    "Reinstalling the game restores its files; it must run in its data directory, or be started "
    "with the command quasarkin.";

// The message box's text for a file that could not be loaded from the working
// directory: the code's own line, then what went wrong and what to do.
std::string unloadableFileMessage(const std::string& codeLine, const std::string& path,
                                  const std::string& reason, const std::string& advice) {
    // The message is built from the code line, a newline, the quoted path, the working directory,
    // the reason and the advice, and ends with a newline. For example, kGraphicLine with the path
    // a.bmp and the reason "there is no such file" becomes that line, then Could not load "a.bmp"
    // from the directory /d: there is no such file. followed by the advice.
    return codeLine + "\nCould not load \"" + path + "\" from the directory " +
           fs::current_path().string() + ": " + reason + ". " + advice + "\n";
}

// Start-up fails with the code and shows exactly one message box, with this text.
void expectFailedStartUp(int code, const std::string& message) {
    EXPECT_EQ(failedStartUpCode(), code);
    // The size is asserted before messages[0] is read, so an empty list stops the check instead of
    // indexing past the end.
    ASSERT_EQ(headless::script.messages.size(), 1u);
    EXPECT_EQ(headless::script.messages[0], message);
}

using StartUpTest = GameTest;

TEST_F(StartUpTest, LeavesTheGameReadyForItsFirstAttractFrame) {
    // The scripted clock reads 1234 during start-up, and bonusClock must record that value.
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
    // With no hi.dat present, the hi-score starts at 10000.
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
    // The back buffer is the full 640 by 480 screen, at the same depth the sprite library loads
    // pictures at.
    EXPECT_EQ(bitmap_color_depth(game.backBuffer), kPictureDepth);
    EXPECT_EQ(game.fontSet.current, game.fontSet.plain);
    EXPECT_FALSE(game.soundBank.backgroundPlaying);
}

TEST_F(StartUpTest, EachStarTakesItsColumnRowBlueGreenAndRedInTurn) {
    // Five rolls a star, above each range so that the remainder shows.
    for (int i = 0; i < kStarCount; ++i) {
        // For star 3, the rolls 227, 193, 269, 103 and 715 must give column 3, row 53 and
        // makecol(203, 103, 13). Blue is drawn before green and red, although makecol takes red
        // first.
        for (int roll : {224 + i, 140 + 50 + i, 256 + 10 + i, 100 + i, 512 + 200 + i}) {
            headless::script.rolls.push_back(roll);
        }
    }
    // Start-up takes its random numbers from the scripted rolls queued above.
    startGame();
    EXPECT_EQ(headless::script.randCalls, 5 * kStarCount);  // the stars draw nothing else
    const Starfield& stars = game.starfield;
    for (int i = 0; i < kStarCount; ++i) {
        EXPECT_EQ(stars.x[i], i) << "star " << i;
        EXPECT_EQ(stars.y[i], 50 + i) << "star " << i;
        EXPECT_EQ(stars.colour[i], makecol(200 + i, 100 + i, 10 + i)) << "star " << i;
    }
}

// Entries are listed in the order their paths are first loaded. Each count is the number of
// holders that share that picture.
TEST_F(StartUpTest, SharesEachPictureThroughTheSpriteLibrary) {
    startGame();

    struct Entry {
        const char* path;
        int uses;
    };
    const Entry expected[] = {
        {asset::kStarship1Picture, 1},
        {asset::kStarship2Picture, 1},
        {asset::kStarshipexplosion1Picture, 1},
        {asset::kStarshipexplosion2Picture, 1},
        {asset::kStarshipexplosion3Picture, 1},
        {asset::kStarshipexplosion4Picture, 1},
        {asset::kUfo1Picture, 8},
        {asset::kUfo2Picture, 8},
        {asset::kUfo3Picture, 8},
        {asset::kUfoexplosion1Picture, 8},
        {asset::kUfoexplosion2Picture, 8},
        {asset::kUfoexplosion3Picture, 8},
        {asset::kUfoexplosion4Picture, 8},
        {asset::kUfobulletPicture, 24},
        {asset::kClawPicture, 3},
    };
    const SpriteLibrary& library = game.spriteLibrary;
    // The size is asserted first so the loop below never reads past the list.
    ASSERT_EQ(library.paths.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(library.paths[i], expected[i].path) << "entry " << i;
        EXPECT_EQ(library.useCounts[i], expected[i].uses) << expected[i].path;
    }
    // These pointer checks compare different holders, not the library, to show that they share one
    // bitmap.
    EXPECT_EQ(game.ufos[7].frames[2], game.ufos[0].frames[2]);
    EXPECT_EQ(game.ufos[7].bullets[2].sprite, game.ufos[0].bullets[0].sprite);
    EXPECT_EQ(game.claws[2].sprite, game.claws[0].sprite);
}

TEST_F(StartUpTest, ShutdownGivesEveryPictureAndSampleBack) {
    startGame();
    stopGame();

    // After stopGame, no entry is left in the library, and every pointer the game held to a
    // picture, font, sample or back buffer is null.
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
    // The file holds one number followed by a newline, and start-up takes that number as the
    // hi-score.
    std::ofstream("hi.dat") << "250\n";
    startGame();
    EXPECT_EQ(game.hiScore, 250);
}

// What can be wrong with an asset file: whatever it is, the file counts as missing.
enum class Damage { missing, empty, cutShort, garbage, wrongFormat };

// Indexed by the Damage value, so this list must follow the enum's order; the test names rely on
// it.
constexpr const char* kDamageNames[] = {"missing", "empty", "cutShort", "garbage", "wrongFormat"};

void damage(const std::string& path, bool sound, Damage kind) {
    // The whole file is read before it is opened with truncation, since truncating first would
    // lose what cutShort, garbage and wrongFormat need.
    const std::string whole = fileText(path);
    std::ofstream file;
    // The file is opened for every kind but missing, so the file has zero bytes for empty and is
    // rewritten from scratch for the others. It is closed when the function returns.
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
            // Keeps the first half, rounded down. For a 101-byte file, that is the first 50 bytes.
            file << whole.substr(0, whole.size() / 2);
            break;
        case Damage::garbage: {
            // The fixed seed writes the same bytes on every run, as many as the original file had.
            std::mt19937 bytes(12345);
            for (std::size_t i = 0; i < whole.size(); ++i) {
                file.put(static_cast<char>(bytes() & 0xFF));
            }
            break;
        }
        case Damage::wrongFormat:
            // A sound where a picture belongs and a picture where a sound does.
            file << fileText(sound ? asset::kFontFont : asset::kLaserSound);
            // The replacement is another real asset file, so the content is well formed, just of
            // the wrong kind.
            break;
    }
}

// Each asset file damaged in turn: the first damaged file in loading order
// decides the code, and the hi-score is neither read nor written.
class DamagedAssetTest : public GameTest,
                         public ::testing::WithParamInterface<std::tuple<AssetEntry, Damage>> {};

// Each pairing of one manifest entry with one kind of damage must end start-up with the code for
// that entry's kind. Missing files get the place advice, and all other damage gets the restore
// advice. hi.dat must still hold 250 afterwards.
TEST_P(DamagedAssetTest, EndsStartUpWithItsCodeAndLeavesTheHiScoreAlone) {
    const AssetEntry& asset = std::get<0>(GetParam());
    const bool sound = asset.kind == AssetKind::sound;
    // All assets are copied in whole, so the damaged file is the only fault.
    copyAssetsHere();
    damage(asset.path, sound, std::get<1>(GetParam()));
    std::ofstream("hi.dat") << "250";

    const bool missing = std::get<1>(GetParam()) == Damage::missing;
    const char* damaged = sound ? "it is damaged, or not a sound the game can play"
                                : "it is damaged, or not a picture the game can use";
    expectFailedStartUp(sound ? kSoundMissing : kGraphicMissing,
                        unloadableFileMessage(sound ? kSoundLine : kGraphicLine, asset.path,
                                              missing ? "there is no such file" : damaged,
                                              missing ? kPlaceAdvice : kRestoreAdvice));
    // Start-up stops before hi.dat is read, so the hi-score keeps its reset value of 0.
    EXPECT_EQ(game.hiScore, 0);  // never read
    EXPECT_EQ(fileText("hi.dat"), "250");
}

// The cross product gives one test for every manifest entry with every kind of damage.
INSTANTIATE_TEST_SUITE_P(EveryAsset, DamagedAssetTest,
                         ::testing::Combine(::testing::ValuesIn(asset::kManifest),
                                            ::testing::Values(Damage::missing, Damage::empty,
                                                              Damage::cutShort, Damage::garbage,
                                                              Damage::wrongFormat)),
                         [](const ::testing::TestParamInfo<std::tuple<AssetEntry, Damage>>& param) {
                             // Test names may hold only letters, digits and underscores, so any
                             // other character in the path becomes '_'. For example, "a/b.bmp"
                             // with empty damage becomes a_b_bmp_empty.
                             std::string name = std::get<0>(param.param).path;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name + "_" +
                                    kDamageNames[static_cast<int>(std::get<1>(param.param))];
                         });

// The message names the first file that could not be loaded, why, and the
// directory the game looked in. Each case in a fresh directory of its own.
TEST_F(StartUpTest, AFileThatCannotBeLoadedIsNamedWithWhereTheGameLookedForIt) {
    // assets says whether the data is copied in before spoil runs. The last three fields are the
    // expected message's code line, path and reason.
    struct Case {
        const char* what;
        bool assets;  // the data's folders copied in first
        void (*spoil)();
        const std::string& codeLine;
        const char* path;
        const char* reason;
    };
    // The cases show what comes first: the first ship picture when nothing is present; the sample
    // before a font sheet; ufo2, which is missing, before ufo3, which is cut to two bytes; then a
    // directory, and a link that loops, each in a file's place.
    const Case cases[] = {
        {"a start from another directory", false, [] {}, kGraphicLine, asset::kStarship1Picture,
         "there is no such file"},
        {"a sample and a font sheet missing: the sample is loaded first", true,
         [] {
             fs::remove(asset::kLevelendSound);
             fs::remove(asset::kFontFont);
         },
         kSoundLine, asset::kLevelendSound, "there is no such file"},
        {"two of a group tested together", true,
         [] {
             fs::remove(asset::kUfo2Picture);
             std::ofstream(asset::kUfo3Picture, std::ios::trunc) << "BM";
         },
         kGraphicLine, asset::kUfo2Picture, "there is no such file"},
        {"a directory in a file's place", true,
         [] {
             fs::remove(asset::kFontgrnFont);
             fs::create_directory(asset::kFontgrnFont);
         },
         kGraphicLine, asset::kFontgrnFont, "it is not a regular file"},
        {"a link to itself in a file's place", true,
         [] {
             fs::remove(asset::kFontgrnFont);
             fs::create_symlink(fs::path(asset::kFontgrnFont).filename(), asset::kFontgrnFont);
         },
         kGraphicLine, asset::kFontgrnFont,
         "it cannot be read (Too many levels of symbolic links)"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Every case runs in its own new directory under the scratch directory, so files spoiled
        // by one case never reach the next.
        const fs::path directory = fs::path(scratch) / ("case-" + std::to_string(i));
        fs::create_directory(directory);
        fs::current_path(directory);
        if (c.assets) {
            copyAssetsHere();
        }
        c.spoil();
        // The script and the game state are reset after the directory is set up, so the start-up
        // under test begins from nothing.
        headless::reset();
        headless::script.echoMessages = false;
        resetGameState();

        // The code is chosen by comparing the case's code line with kGraphicLine. In every case
        // here the advice is the place advice.
        expectFailedStartUp(kGraphicLine == c.codeLine ? kGraphicMissing : kSoundMissing,
                            unloadableFileMessage(c.codeLine, c.path, c.reason, kPlaceAdvice));
    }
}

TEST_F(StartUpTest, NoSoundDeviceIsReportedWithTheLibrarysReason) {
    // The sound install step fails, so start-up ends with the sound code and a message that
    // carries the driver's own reason and the --nosound advice.
    headless::script.failing = headless::Step::installSound;
    // The scripted driver's reason is "scripted failure".
    expectFailedStartUp(
        kSoundMissing,
        kSoundLine +
            "\nNo sound device could be opened: scripted failure. Check that a sound "
            "device is connected and that no other program holds it, or start the game "
            "with --nosound to play without sound.\n");
}

TEST_F(StartUpTest, AMissingPictureStopsTheLoadingOfLaterFiles) {
    copyAssetsHere();
    // Only the second ship picture is removed, so the first one loads and is listed before the
    // check fails.
    fs::remove(asset::kStarship2Picture);
    EXPECT_EQ(failedStartUpCode(), kGraphicMissing);
    // Both ship frames are asked for before the check; nothing after them.
    EXPECT_EQ(game.spriteLibrary.paths.size(), 0u);  // given back by the tidy-up
    EXPECT_EQ(game.ufos[0].frames[0], nullptr);
    EXPECT_EQ(game.logo, nullptr);
}

// The library's own start-up steps: each failure ends start-up with a message
// that names the step, and nothing after it runs.
TEST_F(StartUpTest, EveryLibraryStepThatFailsIsReportedByName) {
    // code is the failure code expected for the step. named is text the message must contain: the
    // Allegro function's name, or for the sound step the sound code line.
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
        // The script and game state are reset for every case, so only this case's step fails.
        headless::reset();
        headless::script.echoMessages = false;
        headless::script.failing = c.step;
        resetGameState();

        EXPECT_EQ(failedStartUpCode(), c.code);
        ASSERT_EQ(headless::script.messages.size(), 1u);
        // Only a substring is checked, so the rest of the message may carry any further detail.
        EXPECT_NE(headless::script.messages[0].find(c.named), std::string::npos)
            << headless::script.messages[0];
        // hi.dat still holds 250 after every failing step.
        EXPECT_EQ(fileText("hi.dat"), "250");
    }
}

// A library that cannot start, or is another release than the one whose
// internals the platform uses, is reported on the terminal: there is no
// message box without it.
TEST_F(StartUpTest, ALibraryThatCannotStartOrIsAnotherReleaseIsReportedWithoutTouchingIt) {
    struct Case {
        bool wrongRelease;
        int code;
        const char* line;
        const char* named;
    };
    // The wrong-release case must print the release of the library the game was compiled against,
    // taken from ALLEGRO_VERSION_STR.
    const Case cases[] = {
        {false, kLibraryFailed, "Error 60", "allegro_init"},
        {true, kWrongLibraryRelease, "Error 68", "release " ALLEGRO_VERSION_STR " "},
    };
    std::ofstream("hi.dat") << "250";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        headless::reset();
        resetGameState();
        if (c.wrongRelease) {
            headless::script.wrongLibraryRelease = true;
        } else {
            headless::script.failing = headless::Step::allegroInit;
        }
        // These failures are printed to standard error, so it is captured around the call and
        // searched for the error line and the name.
        testing::internal::CaptureStderr();
        EXPECT_EQ(failedStartUpCode(), c.code);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.named), std::string::npos) << printed;
        // No message box is shown, and the back buffer is never made: the run stops before
        // anything is built.
        EXPECT_TRUE(headless::script.messages.empty());
        EXPECT_EQ(game.backBuffer, nullptr) << "nothing built";
        EXPECT_EQ(fileText("hi.dat"), "250");
    }
}

TEST(FailureMessageTest, KnownCodesHaveTheirTextsAndOthersNone) {
    // The failure note is cleared before the texts are read.
    clearFailureNote();
    EXPECT_EQ(failureMessage(kGraphicMissing), kGraphicLine);
    EXPECT_EQ(failureMessage(kSoundMissing), kSoundLine);
    // A signal during start-up and an unknown code such as 7 both give an empty string, not a null
    // pointer.
    EXPECT_STREQ(failureMessage(kSignalDuringStartUp), "");
    EXPECT_STREQ(failureMessage(7), "");
}

// The offsets of the bytes of the game's record that differ between two
// copies of it, the tick's own bytes left out.
std::vector<std::size_t> changedBesideTheTick(const std::vector<unsigned char>& before,
                                              const std::vector<unsigned char>& after) {
    // Offsets are counted from the start of the game record, the same origin gameBytes copies
    // from.
    const auto* record = reinterpret_cast<const unsigned char*>(&game);
    const std::size_t tickAt = reinterpret_cast<const unsigned char*>(&game.tick) - record;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The callback is expected to set the tick, so the bytes that hold it are left out of the
        // comparison.
        const bool inTheTick = i >= tickAt && i < tickAt + sizeof game.tick;
        if (!inTheTick && before[i] != after[i]) {
            changed.push_back(i);
        }
    }
    return changed;
}

// A raw copy of every byte of the game record, padding included, so any write the callback makes
// shows up.
std::vector<unsigned char> gameBytes() {
    const auto* record = reinterpret_cast<const unsigned char*>(&game);
    return {record, record + sizeof game};
}

// The timer thread may touch nothing the frame owns: with the whole game built
// and a game in play, the callback leaves every byte of the game's record, the
// picture in the back buffer and every library call the script records as
// they were, and raises the tick.
TEST_F(StartUpTest, OnTimerTickOnlyRaisesTheTick) {
    startGame();
    game.attractMode = false;
    game.starship.explosionTimer = 0;
    game.level = 3;
    game.bonus = 42;
    // The tick starts lowered, so the check that it is raised afterwards tells something.
    game.tick = false;
    clear_to_color(game.backBuffer, makecol(40, 80, 120));
    // Three snapshots are taken before the callback: the record's bytes, a copy of the back
    // buffer, and the whole script.
    const std::vector<unsigned char> before = gameBytes();
    BITMAP* picture = create_bitmap(game.backBuffer->w, game.backBuffer->h);
    blit(game.backBuffer, picture, 0, 0, 0, 0, picture->w, picture->h);
    const headless::Script script = headless::script;

    // The callback is called directly, on the test's own thread.
    onTimerTick();

    EXPECT_TRUE(game.tick.load());
    const std::vector<std::size_t> changed = changedBesideTheTick(before, gameBytes());
    // The message after << is built only when the check fails, so changed.front() is read only
    // when the list is not empty.
    EXPECT_TRUE(changed.empty()) << changed.size()
                                 << " bytes of the game's record changed, the first at "
                                 << changed.front() << " of " << sizeof game;
    int redrawn = 0;
    for (int y = 0; y < picture->h; ++y) {
        for (int x = 0; x < picture->w; ++x) {
            redrawn += getpixel(game.backBuffer, x, y) != getpixel(picture, x, y);
        }
    }
    EXPECT_EQ(redrawn, 0) << "pixels of the back buffer drawn on";
    // Only the sizes of the sound call and mode call lists are compared, so any new call of either
    // kind is caught.
    EXPECT_EQ(headless::script.steps, script.steps);
    EXPECT_EQ(headless::script.soundCalls.size(), script.soundCalls.size());
    EXPECT_EQ(headless::script.messages, script.messages);
    EXPECT_EQ(headless::script.randCalls, script.randCalls);
    EXPECT_EQ(headless::script.keyboardPolls, script.keyboardPolls);
    EXPECT_EQ(headless::script.gfxModeCalls.size(), script.gfxModeCalls.size());
    destroy_bitmap(picture);
}

// Memory that runs out anywhere while the game is built ends start-up with its
// own message, like any other failure: no crash, and hi.dat left alone.
TEST_F(StartUpTest, RunningOutOfMemoryWhileBuildingIsReported) {
    std::ofstream("hi.dat") << "250";
    // One clean start-up counts the allocations that pass through the failing_new seam. stopGame
    // then gives back what was built.
    failing_new::reset();
    startGame();
    const long allocations = failing_new::count();
    stopGame();
    // With no allocations counted, the loop below would run zero times and test nothing.
    ASSERT_GT(allocations, 0) << "start-up allocates nothing through the seam";

    // Failing allocation 0, then 1, and so on up to the last one counted, covers every allocation
    // of the clean run once.
    for (long failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE(failing);
        headless::reset();
        headless::script.echoMessages = false;
        resetGameState();
        failing_new::reset();
        // Failure is set for this allocation only, after the count was reset.
        failing_new::failAt(failing);
        int code = failedStartUpCode();
        // The seam is reset right after start-up, so the test's own later allocations succeed.
        failing_new::reset();

        EXPECT_EQ(code, kOutOfMemory);
        ASSERT_EQ(headless::script.messages.size(), 1u);
        EXPECT_EQ(headless::script.messages[0],
                  "Error 66: Out of memory while building the game.\n");
        EXPECT_EQ(fileText("hi.dat"), "250");
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
