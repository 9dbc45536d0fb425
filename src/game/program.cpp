#include "game/program.h"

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
        return 0;
    } catch (int code) {
        reportStartupFailure(code);
        return 1;
    }
}
