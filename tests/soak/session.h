// Games played one after another on the headless build for as long as a test
// asks: a few ways of playing take turns, so that every mode comes round again
// and again, waves are cleared, ships are lost and the levels climb past 40.
#pragma once

#include "game/frame_loop.h"

enum class Mode { attract, betweenLives, ufoPhase, waveEndPhase };
constexpr int kModeCount = 4;
// A long session spends at least this many frames in every mode.
constexpr long kFewestFramesPerMode = 1000;

// The mode the next pass of the loop runs in.
Mode modeNow();
const char* modeName(Mode mode);

struct SessionFigures {
    long frames = 0;
    long framesIn[kModeCount] = {};  // by Mode
    int games = 0;                   // new game events
    int wavesCleared = 0;            // next wave events
    int shipsLost = 0;               // hits on the ship
    int highestLevel = 0;
    int highestLevelClimbed = 0;  // in the games begun at level 1, by play alone
};

struct Session {
    SessionFigures figures;
    unsigned clockStartMs =
        0;  // the script clock's reading at frame 0; it wraps as the game's does

    // Sets the keys and the clock for the next pass; returns the mode it runs in.
    Mode prepareFrame();
    // Counts what the pass just run changed, and starts each game as its plan says.
    void countFrame();
    // One whole pass: prepared, run and counted.
    FrameKind playFrame();

    // What the previous pass started from.
    Mode mode = Mode::attract;
    int level = 0;
    bool shipExploding = false;

    int plan = 0;  // of the game in play, or in attract mode of the next game
    int attractFramesWaited = 0;
    long gameFrames = 0;
    int wanderStep = 0;        // -1, 0 or +1: the wandering player's way
    int wanderFramesLeft = 0;  // before it picks a new way
    unsigned wanderSeed = 1;
};
