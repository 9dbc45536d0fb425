#include "game/program.h"

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/startup.h"
#include "platform/endings.h"
#include "platform/failure.h"
#include "store/hi_score.h"

int runProgram() {
    try {
        startUp();
        runFrameLoop();
        shutDown();
        writeHiScore(game.hiScore);
        return endedRunStatus();
    } catch (int code) {
        reportStartupFailure(code);
        return code == kSignalDuringStartUp ? endedRunStatus() : 1;
    }
}
