// The headless game for tests: a scratch working directory that sees the real
// assets, the library on its headless driver, and a fresh game state and script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

// The folders of data/ that the manifest's files are in.
std::vector<std::string> assetFolders();

// Makes a fresh scratch directory holding links to data/'s asset folders and
// makes it the working directory; returns its path.
std::string enterScratchDirectory();

// Replaces the scratch directory's link to one of data/'s folders with an empty
// folder of its own, for a test that makes its own asset files.
void emptyAssetFolder(const char* folder);

// The integer code a start-up step throws, 0 when it throws none.
template <typename Step>
int thrownCode(Step step) {
    try {
        step();
    } catch (int code) {
        return code;
    }
    return 0;
}

// Names of the game's samples started with play_sample, or stopped with
// stop_sample, in order, since the script's sound calls were last cleared.
std::vector<std::string> startedSamples();
std::vector<std::string> stoppedSamples();

// The whole of a file's bytes; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

// Every test that touches the game state or the library derives from this.
class GameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the real start-up; the test fails if it throws.
    void startGame();
    // Releases everything start-up built, as the game's own shutdown does.
    void stopGame();
    // The library on its headless system driver with the game's colour settings,
    // for a test that needs bitmaps or samples but not the whole start-up; it is
    // shut down again after the test.
    void installLibrary();

    std::string scratch;
    // Where the player's kept choices go: XDG_CONFIG_HOME points into the
    // scratch directory for the test, so no test touches the real file.
    std::string configHome;

  private:
    std::optional<std::string> previousConfigHome;
    bool started = false;
    bool libraryInstalled = false;
    std::string previousDirectory;
};
