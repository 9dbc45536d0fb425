// The headless game for tests: a scratch working directory that sees the real
// assets, the library on its headless driver, and a fresh game state and script.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "headless.h"

// Makes a fresh scratch directory holding links to data/'s asset folders and
// makes it the working directory; returns its path.
std::string enterScratchDirectory();

// Every test that touches the game state or the library derives from this.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the real start-up; the test fails if it throws.
    void startGame();
    // Releases everything start-up built, as the game's own shutdown does.
    void stopGame();

    std::string scratch;

private:
    bool started = false;
    std::string previousDirectory;
};
