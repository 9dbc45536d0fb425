/*
 * Runs each test in a fresh scratch directory that links to the real asset folders, with
 * XDG_CONFIG_HOME pointed inside it and the headless script and game state reset. GameTest::SetUp
 * saves the working directory and the variable before changing them. TearDown stops what the test
 * started, then restores both and deletes the scratch directory. The sample helpers read the
 * script's recorded sound calls back as sample names.
 */
#include "fixture.h"

#include <allegro.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/asset_manifest.h"
#include "assets/sound_bank.h"
#include "game/startup.h"
#include "platform/display.h"
#include "state/game_state.h"
#include "store/choices.h"

namespace fs = std::filesystem;

std::vector<std::string> assetFolders() {
    std::vector<std::string> folders;
    for (const AssetEntry& entry : asset::kManifest) {
        // The first component of each manifest path names its folder, and each folder is kept
        // once, in manifest order.
        std::string folder = fs::path(entry.path).begin()->string();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    return folders;
}

std::string enterScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quasarkin-test-XXXXXX").string();
    // mkdtemp fills in the six X's in the pattern's own buffer and returns it, or null when no
    // directory could be made.
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) {
        // A non-fatal failure: the test goes on with an empty path and the working directory
        // unchanged.
        ADD_FAILURE() << "cannot make a scratch directory";
        return {};
    }
    fs::path directory(made);
    for (const std::string& folder : assetFolders()) {
        // Links rather than copies, so each test sees the real asset files.
        fs::create_directory_symlink(fs::path(QUASARKIN_DATA_DIR) / folder, directory / folder);
    }
    fs::current_path(directory);
    return directory.string();
}

void emptyAssetFolder(const char* folder) {
    // fs::remove on a symlink removes the link itself, leaving the data folder untouched.
    fs::remove(folder);
    fs::create_directory(folder);
}

void GameTest::SetUp() {
    previousDirectory = fs::current_path().string();
    scratch = enterScratchDirectory();
    // Kept only when set, so TearDown can tell whether to restore the variable or unset it.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        previousConfigHome = old;
    }
    configHome = scratch + "/config";
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    headless::reset();
    headless::script.echoMessages = false;
    resetGameState();
}

void GameTest::TearDown() {
    // Each step runs only for what the test actually started, so a test that never started the
    // game or the library skips it.
    if (started) {
        stopGame();
    }
    // Choices a key kept are written by a thread of their own, into the scratch directory.
    finishKeepingChoices();
    if (libraryInstalled) {
        allegro_exit();
        libraryInstalled = false;
    }
    // Key states are cleared so keys a test pressed do not carry into the next test.
    for (int i = 0; i < KEY_MAX; ++i) {
        key[i] = 0;
    }
    if (previousConfigHome) {
        setenv("XDG_CONFIG_HOME", previousConfigHome->c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    // The old working directory is entered before the scratch one is deleted; errors from the
    // deletion land in `ignored` and do not throw.
    fs::current_path(previousDirectory);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

void GameTest::startGame() {
    try {
        startUp();
        started = true;
    } catch (int code) {
        // FAIL returns from startGame only; the calling test goes on unless it checks for a fatal
        // failure.
        FAIL() << "start-up failed with code " << code;
    }
}

void GameTest::installLibrary() {
    // On failure ASSERT_EQ returns before libraryInstalled is set, so TearDown does not call
    // allegro_exit.
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0) << allegro_error;
    libraryInstalled = true;
    set_color_depth(platform::kPictureDepth);
    // Pictures with 24-bit colour are converted to 16 bits as they load.
    set_color_conversion(COLORCONV_24_TO_16);
}

void GameTest::stopGame() {
    shutDown();
    started = false;
}

namespace {

std::vector<std::string> samplesWhere(bool started) {
    std::vector<std::string> names;
    for (const headless::SoundCall& call : headless::script.soundCalls) {
        if (call.started == started) {
            // Each recorded call is mapped to its sample's name through the game's sound bank,
            // keeping the order of the calls.
            names.emplace_back(game.soundBank.nameOf(call.sample));
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> startedSamples() {
    return samplesWhere(true);
}

std::vector<std::string> stoppedSamples() {
    return samplesWhere(false);
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
