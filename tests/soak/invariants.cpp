#include "invariants.h"

#include <climits>
#include <cstddef>

#include "field/geometry.h"
#include "field/scoring.h"
#include "game/game_state.h"

namespace {

// A field of a record with the values it may take.
template <typename Record>
struct FieldRange {
    const char* name;
    int Record::*field;
    int low;
    int high;
};

constexpr FieldRange<GameState> kGameRanges[] = {
    {"attractCounter", &GameState::attractCounter, 0, 999},
    {"messageCounter", &GameState::messageCounter, 0, 126},
    {"ufosLeft", &GameState::ufosLeft, -1, 30},
    {"ufosActive", &GameState::ufosActive, 0, 8},
    {"waveEndTimer", &GameState::waveEndTimer, -1, 399},
    {"bonus", &GameState::bonus, 0, 60},
    {"level", &GameState::level, 0, INT_MAX},
};

constexpr FieldRange<Starship> kShipRanges[] = {
    {"x", &Starship::x, kShipLeftmostX, kShipRightmostX},
    {"y", &Starship::y, kShipY, kShipY},
    {"engineFrame", &Starship::engineFrame, 0, 3},
    {"explosionTimer", &Starship::explosionTimer, -1, 31},
    {"lives", &Starship::lives, 0, INT_MAX},
    {"score", &Starship::score, 0, INT_MAX},
};

// Shots in flight; a spent shot keeps where it ended, at the horizon or on a
// UFO, or the zeros of start-up.
constexpr FieldRange<LaserShot> kShotRanges[] = {
    {"x", &LaserShot::x, 0, kShipRightmostX},
    {"y", &LaserShot::y, 0, kShipY - kShotAboveShipPixels},
    {"band", &LaserShot::band, 0, 3},
};
constexpr FieldRange<LaserShot> kFlyingShotRanges[] = {
    {"x", &LaserShot::x, kShipLeftmostX, kShipRightmostX},
    {"y", &LaserShot::y, kHorizonY, kShipY - kShotAboveShipPixels},
    {"band", &LaserShot::band, 1, 3},
};

// UFOs in every state. In flight x turns at 0 and kUfoTurnRightX a step late; a parked UFO
// at x -60 turns to and fro there. A UFO escapes at y 482 and runs its
// explosion 12 frames further down; a free one stops at the bottom, 480.
constexpr FieldRange<Ufo> kUfoRanges[] = {
    {"x", &Ufo::x, -64, kUfoTurnRightX + 4},
    {"y", &Ufo::y, -60, 506},
    {"dx", &Ufo::dx, -4, 4},
    {"animFrame", &Ufo::animFrame, 0, 5},
    {"explosionFrame", &Ufo::explosionFrame, 0, 11},
};

constexpr FieldRange<UfoBullet> kFlyingBulletRanges[] = {
    {"x", &UfoBullet::x, 0, kFieldWidthPixels - kBulletBoxPixels},
    {"y", &UfoBullet::y, kHorizonY, kScreenHeightPixels},
};
// A spent bullet stays where it left the field, at most a step outside, or
// where it was fired above the horizon.
constexpr FieldRange<UfoBullet> kBulletRanges[] = {
    {"x", &UfoBullet::x, -kBulletBoxPixels, kFieldWidthPixels},
    {"y", &UfoBullet::y, 0, kScreenHeightPixels + kBulletBoxPixels},
};

// Claws drop from a UFO shot in flight and stop falling once out of sight.
constexpr FieldRange<Claw> kClawRanges[] = {
    {"x", &Claw::x, -4, kUfoTurnRightX + 4},
    {"y", &Claw::y, 0, 483},
};
constexpr FieldRange<Claw> kFallingClawRanges[] = {
    {"x", &Claw::x, -4, kUfoTurnRightX + 4},
    {"y", &Claw::y, 232, 483},
};

// The nearest line, stepping by 8 from y 420, reaches 484 before it resets.
constexpr int kLineBottom = kScreenHeightPixels + 4;

// Which record a rule is about: "ufo 3", "ufo 3 bullet 1", "game".
struct Where {
    const char* record;
    int index = -1;
    int subRecordIndex = -1;  // a bullet of the UFO
};

std::string describe(const Where& where) {
    std::string text = where.record;
    if (where.index >= 0) {
        text += " " + std::to_string(where.index);
    }
    if (where.subRecordIndex >= 0) {
        text += " bullet " + std::to_string(where.subRecordIndex);
    }
    return text;
}

// The text of a broken rule is built only when it breaks: a soak checks
// millions of frames.
struct Check {
    std::string broken;

    void fail(const std::string& what) {
        broken += what;
        broken += '\n';
    }

    void rule(bool holds, const Where& where, const char* what) {
        if (!holds) {
            fail(describe(where) + " " + what);
        }
    }

    void inRange(const Where& where, const char* field, int value, int low, int high) {
        if (value < low || value > high) {
            fail(describe(where) + " " + field + " " + std::to_string(value) + " outside " +
                 std::to_string(low) + ".." + std::to_string(high));
        }
    }

    template <typename Record, std::size_t Count>
    void ranges(const Where& where, const Record& r, const FieldRange<Record> (&table)[Count]) {
        for (const FieldRange<Record>& range : table) {
            inRange(where, range.name, r.*range.field, range.low, range.high);
        }
    }
};

bool even(int value) {
    return value % 2 == 0;
}

void checkShip(Check& check) {
    const Starship& ship = game.starship;
    const Where where{"ship"};
    check.ranges(where, ship, kShipRanges);
    check.rule(ship.x % 4 == 0, where, "x off the 4-pixel steps");
    check.rule(ship.explosionTimer <= 0 || ship.exploding, where, "explosion timer runs unhit");
    for (int i = 0; i < kShotCount; ++i) {
        const LaserShot& shot = ship.shots[i];
        const Where shotWhere{"shot", i};
        check.ranges(shotWhere, shot, shot.active ? kFlyingShotRanges : kShotRanges);
        check.rule(!shot.active || shot.x % 4 == 0, shotWhere, "x off the ship's steps");
    }
}

void checkUfos(Check& check) {
    int inFlight = 0;
    for (int i = 0; i < kUfoCount; ++i) {
        const Ufo& ufo = game.ufos[i];
        const Where where{"ufo", i};
        check.ranges(where, ufo, kUfoRanges);
        check.rule(even(ufo.x) && even(ufo.y) && even(ufo.dx), where, "off the even pixels");
        check.rule(!(ufo.active && ufo.exploding), where, "in flight and exploding");
        check.rule(ufo.exploding || ufo.explosionFrame == 0, where, "explosion frame unexploded");
        inFlight += ufo.active ? 1 : 0;
        for (int b = 0; b < kBulletsPerUfo; ++b) {
            const UfoBullet& bullet = ufo.bullets[b];
            const Where bulletWhere{"ufo", i, b};
            check.ranges(bulletWhere, bullet, bullet.active ? kFlyingBulletRanges : kBulletRanges);
            check.rule(!bullet.active || (even(bullet.x) && even(bullet.y)), bulletWhere,
                       "off the even pixels");
        }
    }
    if (inFlight != game.ufosActive) {
        check.fail(std::to_string(inFlight) + " UFOs in flight, " +
                   std::to_string(game.ufosActive) + " counted");
    }
}

void checkClaws(Check& check) {
    for (int i = 0; i < kClawCount; ++i) {
        const Claw& claw = game.claws[i];
        check.ranges({"claw", i}, claw, claw.active ? kFallingClawRanges : kClawRanges);
    }
}

void checkBackdrop(Check& check) {
    for (int i = 0; i < kHorizonLineCount; ++i) {
        int y = game.horizonLines.y[i];
        const Where where{"horizon line", i};
        check.inRange(where, "y", y, kHorizonY, kLineBottom);
        check.rule(even(y), where, "on an odd row");
    }
    for (int i = 0; i < kStarCount; ++i) {
        const Where where{"star", i};
        check.inRange(where, "x", game.starfield.x[i], 0, kStarColumns - 1);
        check.inRange(where, "y", game.starfield.y[i], 0, kStarRows - 1);
    }
}

void checkGame(Check& check, const LibrarySnapshot& library) {
    const Where where{"game"};
    check.ranges(where, game, kGameRanges);
    bool waveRuns = game.waveEndTimer < 0;
    check.rule(!waveRuns || game.ufosActive <= game.ufosLeft, where,
               "has more UFOs in flight than left");
    check.rule(waveRuns || game.ufosLeft <= 0, where, "has UFOs left in the wave-end phase");
    check.rule(game.hiScore >= game.starship.score, where, "hi-score below the score");
    // Extra lives follow the score at most a step behind; the next is never far ahead.
    if (game.nextLifeScore - kExtraLifeStepPoints >= game.starship.score) {
        check.fail("next extra life at " + std::to_string(game.nextLifeScore) + " for a score of " +
                   std::to_string(game.starship.score));
    }
    check.rule(game.spriteLibrary.bitmaps == library.bitmaps &&
                   game.spriteLibrary.useCounts == library.useCounts,
               {"sprite library"}, "changed since start-up");
}

}  // namespace

LibrarySnapshot snapshotSpriteLibrary() {
    return {game.spriteLibrary.bitmaps, game.spriteLibrary.useCounts};
}

std::string brokenInvariants(const LibrarySnapshot& library) {
    Check check;
    checkGame(check, library);
    checkShip(check);
    checkUfos(check);
    checkClaws(check);
    checkBackdrop(check);
    return check.broken;
}
