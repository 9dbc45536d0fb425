/*
 * Runs one play through to an exit code. Options that need no game answer at once; otherwise the
 * kept choices are merged with the options, start-up, the frame loop and shutdown run in that
 * order, and then the hi-score and choices are kept.
 */
#include "game/program.h"

#include <optional>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/options.h"
#include "game/startup.h"
#include "platform/endings.h"
#include "platform/failure.h"
#include "store/choices.h"
#include "store/hi_score.h"

int runProgram(int argc, const char* const* argv) {
    Options options = parseOptions(argc, argv);
    if (std::optional<int> status = answerWithoutPlaying(options)) {
        return *status;
    }
    game.keptChoices = readChoices();
    game.choices = choicesForRun(game.keptChoices, options);
    game.soundOn = !options.noSound;
    try {
        startUp();
        runFrameLoop();
        shutDown();
        writeHiScore(game.hiScore);
        finishKeepingChoices();
        return endedRunStatus();
    } catch (int code) {
        reportStartupFailure(code);
        // A signal during start-up still exits as 128 plus its number; any other failure code
        // exits 1.
        return code == kSignalDuringStartUp ? endedRunStatus() : 1;
    }
}
