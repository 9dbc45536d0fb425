#include "session.h"

#include <allegro.h>

#include "field/geometry.h"
#include "game/game_state.h"
#include "headless.h"
#include "player.h"

namespace {

// The aiming player plays as well as it can; the wandering one drifts and fires
// at random and loses its ships sooner.
enum class Player { aiming, wandering };

// How one game is played: the plans are taken in turn, game after game.
// Level and extra ships are set right after the new game event, so that the
// session reaches the high levels soon and clears waves there too.
struct GamePlan {
    int attractFrames;  // attract frames before Enter goes down
    int startLevel;
    int extraShips;  // on top of the game's own
    Player player;
};

constexpr GamePlan kGamePlans[] = {
    {1000, 1, 0, Player::aiming},    // the whole attract sequence first
    {40, 39, 6, Player::wandering},  // climbs past 40
    {300, 1, 0, Player::wandering}, {1, 45, 8, Player::aiming}, {700, 60, 8, Player::wandering},
};
constexpr int kPlanCount = sizeof(kGamePlans) / sizeof(kGamePlans[0]);

// Frames after which the player lets go of the controls, so that every game
// ends in the end, however well it goes.
constexpr long kPlayedFramesPerGame = 30000;

const GamePlan& currentPlan(const Session& session) {
    return kGamePlans[session.plan % kPlanCount];
}

unsigned nextWanderRoll(Session& session) {
    session.wanderSeed = session.wanderSeed * 1103515245u + 12345u;
    return session.wanderSeed >> 16;
}

void wander(Session& session) {
    releaseKeys();
    if (session.wanderFramesLeft-- <= 0) {
        session.wanderStep = static_cast<int>(nextWanderRoll(session) % 3) - 1;
        session.wanderFramesLeft = 10 + static_cast<int>(nextWanderRoll(session) % 50);
    }
    key[KEY_LEFT] = session.wanderStep < 0;
    key[KEY_RIGHT] = session.wanderStep > 0;
    key[KEY_LCONTROL] = nextWanderRoll(session) % 4 == 0;
}

void setClock(const Session& session) {
    unsigned long long elapsed =
        static_cast<unsigned long long>(session.figures.frames) * 1000 / kFramesPerSecond;
    headless::script.clockMs =
        static_cast<int>(session.clockStartMs + static_cast<unsigned>(elapsed));
}

}  // namespace

Mode modeNow() {
    if (game.attractMode) {
        return Mode::attract;
    }
    if (game.starship.explosionTimer < 0) {
        return Mode::betweenLives;
    }
    return game.waveEndTimer < 0 ? Mode::ufoPhase : Mode::waveEndPhase;
}

const char* modeName(Mode mode) {
    static const char* const kNames[kModeCount] = {"attract", "between lives", "UFO phase",
                                                   "wave-end phase"};
    return kNames[static_cast<int>(mode)];
}

Mode Session::prepareFrame() {
    mode = modeNow();
    level = game.level;
    shipExploding = game.starship.exploding;
    setClock(*this);
    // Only this frame's sounds are kept; clearing keeps the vector's room.
    headless::script.soundCalls.clear();

    releaseKeys();
    if (mode == Mode::attract) {
        key[KEY_ENTER] = attractFramesWaited++ >= currentPlan(*this).attractFrames;
    } else if (mode != Mode::betweenLives && gameFrames < kPlayedFramesPerGame) {
        if (currentPlan(*this).player == Player::aiming) {
            aimAndFire();
        } else {
            wander(*this);
        }
    }
    return mode;
}

void Session::countFrame() {
    const bool climbing = currentPlan(*this).startLevel == 1;  // before a game over moves on
    ++figures.frames;
    ++figures.framesIn[static_cast<int>(mode)];
    if (mode == Mode::attract && !game.attractMode) {
        game.level = currentPlan(*this).startLevel;
        game.starship.lives += currentPlan(*this).extraShips;
        ++figures.games;
        attractFramesWaited = 0;
        gameFrames = 0;
    } else if (mode != Mode::attract) {
        ++gameFrames;
        if (game.attractMode) {
            ++plan;
        }
    }
    if (mode != Mode::attract && game.level > level) {
        ++figures.wavesCleared;
    }
    if (!shipExploding && game.starship.exploding) {
        ++figures.shipsLost;
    }
    if (game.level > figures.highestLevel) {
        figures.highestLevel = game.level;
    }
    if (mode != Mode::attract && climbing && game.level > figures.highestLevelClimbed) {
        figures.highestLevelClimbed = game.level;
    }
}

FrameKind Session::playFrame() {
    prepareFrame();
    FrameKind kind = runFramePass();
    countFrame();
    return kind;
}
