#include "game/program.h"

#include "game/endings.h"
#include "game/failure.h"
#include "game/frame_loop.h"
#include "game/startup.h"
#include "store/hi_score.h"

int runProgram() {
    try {
        startUp();
        runFrameLoop();
        shutDown();
        writeHiScore();
        return endedRunStatus();
    } catch (int code) {
        reportStartupFailure(code);
        return code == kSignalDuringStartUp ? endedRunStatus() : 1;
    }
}
