#include "player.h"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>

#include "field/geometry.h"
#include "field/laser_shot.h"
#include "game/game_state.h"

namespace {

constexpr int kLookAheadFrames = 120;
constexpr int kPlaces = (kShipRightmostX - kShipLeftmostX) / kShipStepPixels + 1;
constexpr int kFireLeadFrames = 60;  // the furthest a shot is followed up the field
constexpr int kLinedUpPixels = 24;   // of the kBoxPixels either side a shot hits in
constexpr int kRoundingPixels = 4;   // a bullet's rounding, added to each window

int clampToBounds(int x) {
    return std::clamp(x, kShipLeftmostX, kShipRightmostX);
}

int place(int x) {
    return (clampToBounds(x) - kShipLeftmostX) / kShipStepPixels;
}

// A UFO's x and y a number of frames on, turning at the field's edges as it does.
struct UfoTrack {
    int x;
    int y;
    int dx;
    void step() {
        x += dx;
        y += 2;
        if (x <= 0 || x >= kUfoTurnRightX) {
            dx = -dx;
        }
    }
};

// danger[t][p]: the ship standing at place p in t frames' time is hit by a UFO
// or a bullet already in flight. The windows are those of the collision step
// (a UFO's corner within a box's side across and from a box's side above to half
// a box below the ship's; a bullet's from a bullet box left and above to a box's
// side right and below), each widened for the bullets' rounding.
struct DangerMap {
    bool at[kLookAheadFrames + 1][kPlaces] = {};
};

// Marks the places whose ship's x lies strictly between low and high.
void markBetween(DangerMap& danger, int t, int low, int high) {
    for (int p = 0; p < kPlaces; ++p) {
        int x = kShipLeftmostX + p * kShipStepPixels;
        if (x > high) {
            return;
        }
        if (x > low) {
            danger.at[t][p] = true;
        }
    }
}

void markDangers(DangerMap& danger) {
    const int shipY = game.starship.y;
    for (const Ufo& ufo : game.ufos) {
        UfoTrack track{ufo.x, ufo.y, ufo.dx};
        for (int t = 1; t <= kLookAheadFrames; ++t) {
            track.step();
            const int ufoReach = kBoxPixels + kRoundingPixels;
            if (ufo.active && track.y > shipY - ufoReach &&
                track.y < shipY + kBoxPixels / 2 + kRoundingPixels) {
                markBetween(danger, t, track.x - ufoReach, track.x + ufoReach);
            }
            for (const UfoBullet& bullet : ufo.bullets) {
                double bx = bullet.fx + bullet.vx * t;
                double by = bullet.fy + bullet.vy * t;
                const int before = kBoxPixels + kRoundingPixels;
                const int after = kBulletBoxPixels + kRoundingPixels;
                if (bullet.active && by > shipY - after && by < shipY + before) {
                    markBetween(danger, t, static_cast<int>(bx) - before,
                                static_cast<int>(bx) + after);
                }
            }
        }
    }
}

// How many frames a ship that makes its first step now can stay out of
// harm, stepping as well as it can afterwards, up to the look-ahead.
int framesSafeAfter(const DangerMap& danger, int firstStep) {
    bool alive[kPlaces] = {};
    int start = place(game.starship.x + firstStep);
    alive[start] = !danger.at[1][start];
    for (int t = 1; t < kLookAheadFrames; ++t) {
        bool next[kPlaces];
        bool any = false;
        for (int p = 0; p < kPlaces; ++p) {
            bool from = alive[p] || (p > 0 && alive[p - 1]) || (p + 1 < kPlaces && alive[p + 1]);
            next[p] = from && !danger.at[t + 1][p];
            any = any || next[p];
        }
        if (!any) {
            return t;
        }
        std::copy(next, next + kPlaces, alive);
    }
    return kLookAheadFrames;
}

// Follows a shot fired from shipX up its depth bands and the UFO down its
// dive; returns the UFO's x where their heights meet, or -1 when they never do.
int meetingX(const Ufo& ufo, int shipX) {
    LaserShot shot{};
    shot.active = true;
    shot.place(shipX, game.starship.y - kShotAboveShipPixels);
    UfoTrack track{ufo.x, ufo.y, ufo.dx};
    for (int t = 0; t < kFireLeadFrames && shot.active; ++t) {
        shot.update();
        track.step();
        if (std::abs(track.y - shot.y) < kBoxPixels) {
            return track.x;
        }
    }
    return -1;
}

// Whether one of the shots in flight will meet the UFO already.
bool claimedByAShot(const Ufo& ufo) {
    for (const LaserShot& flying : game.starship.shots) {
        LaserShot shot = flying;
        UfoTrack track{ufo.x, ufo.y, ufo.dx};
        while (shot.active) {
            shot.update();
            track.step();
            if (shot.active && std::abs(track.x - shot.x) < kBoxPixels &&
                std::abs(track.y - shot.y) < kBoxPixels) {
                return true;
            }
        }
    }
    return false;
}

// The lowest UFO in flight that a shot can still meet: the soonest danger.
const Ufo* nearestUfoInReach() {
    const Ufo* nearest = nullptr;
    for (const Ufo& ufo : game.ufos) {
        if (ufo.active && meetingX(ufo, game.starship.x) >= 0 &&
            (nearest == nullptr || ufo.y > nearest->y) && !claimedByAShot(ufo)) {
            nearest = &ufo;
        }
    }
    return nearest;
}

// Whether a shot fired now would hit some UFO in flight.
bool shotWouldHit() {
    const int shipX = game.starship.x;
    for (const Ufo& ufo : game.ufos) {
        int x = ufo.active ? meetingX(ufo, shipX) : -1;
        if (x >= 0 && std::abs(x - shipX) < kLinedUpPixels && !claimedByAShot(ufo)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void releaseKeys() {
    for (int i = 0; i < KEY_MAX; ++i) {
        key[i] = 0;
    }
}

void aimAndFire() {
    const Starship& ship = game.starship;
    bool pressedLastFrame = key[KEY_LCONTROL] != 0;
    releaseKeys();

    const Ufo* target = nearestUfoInReach();
    int aimX = ship.x;
    int wanted = 0;
    if (target != nullptr) {
        aimX = clampToBounds(meetingX(*target, ship.x));
        wanted = aimX < ship.x - 2 ? -kShipStepPixels : aimX > ship.x + 2 ? kShipStepPixels : 0;
    }
    DangerMap danger;
    markDangers(danger);
    // The wanted step if it leaves a way out of every known danger; otherwise
    // the step that stays out of harm the longest.
    int step = wanted;
    int best = -1;
    for (int choice : {wanted, 0, -kShipStepPixels, kShipStepPixels}) {
        int safe = framesSafeAfter(danger, choice);
        if (safe > best) {
            best = safe;
            step = choice;
        }
        if (safe == kLookAheadFrames) {
            break;
        }
    }
    key[KEY_LEFT] = step < 0;
    key[KEY_RIGHT] = step > 0;
    // Fire is edge-triggered: press on every other frame.
    if (!pressedLastFrame && shotWouldHit()) {
        key[KEY_LCONTROL] = 1;
    }
}
