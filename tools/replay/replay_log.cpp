#include "replay_log.h"

#include <string>

#include "game/game_state.h"
#include "headless.h"

namespace {

const char* modeName(FrameKind kind) {
    switch (kind) {
        case FrameKind::attract:
            return "attract";
        case FrameKind::betweenLives:
            return "betweenLives";
        case FrameKind::play:
            return "play";
    }
    return "?";
}

const char* flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

void writeFrameLog(std::FILE* log, long frame, FrameKind kind) {
    std::fprintf(log,
                 "{\"frame\":%ld,\"mode\":\"%s\",\"running\":%s,\"tick\":%s,\"attractMode\":%s,"
                 "\"attractCounter\":%d,\"messageCounter\":%d,\"level\":%d,\"ufosLeft\":%d,"
                 "\"ufosActive\":%d,\"waveEndTimer\":%d,\"bonus\":%d,\"bonusClock\":%d,"
                 "\"nextLifeScore\":%d,\"hiScore\":%d,\"fireLatch\":%s",
                 frame, modeName(kind), flag(game.running), flag(game.tick.load()),
                 flag(game.attractMode), game.attractCounter, game.messageCounter, game.level,
                 game.ufosLeft, game.ufosActive, game.waveEndTimer, game.bonus, game.bonusClock,
                 game.nextLifeScore, game.hiScore, flag(game.fireLatch));
    std::fputs(",\"sounds\":[", log);
    bool first = true;
    for (const std::string& name : headless::startedSamples()) {
        std::fprintf(log, "%s\"%s\"", first ? "" : ",", name.c_str());
        first = false;
    }
    std::fputs("]}\n", log);
}
