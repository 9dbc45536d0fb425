#include "field/collisions.h"

#include <cstdlib>

#include "assets/sound_bank.h"
#include "field/claw.h"
#include "field/scoring.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "field/wave.h"
#include "state/game_state.h"

namespace {

constexpr int kClawChances = 10;  // a claw drops on 0 or 1 of ten
constexpr int kClawDrops = 2;

// The open window, around a reference corner, inside which another box's
// corner counts as touching.
struct Window {
    int left;
    int right;
    int top;
    int bottom;
};

// The ship's box against a bullet's 8 x 8 box.
constexpr Window kBulletOnShip = {-8, 32, -8, 32};
// A 32 x 32 box over the top 16 rows of the ship: rams and catches.
constexpr Window kShipTop = {-32, 32, -32, 16};

// How far above a shot a UFO still counts as hit, by the shot's depth band.
constexpr int kHitWindowByBand[] = {0, 8, 16, 32};

Window shotWindow(int band) {
    return {-32, 32, -kHitWindowByBand[band], 32};
}

bool inside(const Window& window, int referenceX, int referenceY, int x, int y) {
    return referenceX + window.left < x && x < referenceX + window.right &&
           referenceY + window.top < y && y < referenceY + window.bottom;
}

void destroyInFlight(Ufo& ufo) {
    ufo.active = false;
    ufo.exploding = true;
    --game.ufosActive;
    --game.ufosLeft;
}

void shootUfo(LaserShot& shot, Ufo& ufo) {
    if (!ufo.active || !shot.active ||
        !inside(shotWindow(shot.band), shot.x, shot.y, ufo.x, ufo.y)) {
        return;
    }
    shot.active = false;
    destroyInFlight(ufo);
    game.soundBank.play(game.soundBank.enemyExplosion);
    if (std::rand() % kClawChances < kClawDrops) {
        dropClaw(ufo.x, ufo.y);
    }
    if (game.ufosLeft <= 0) {
        endWave();
    }
    game.starship.score += kUfoPoints;
}

void shootShip(UfoBullet& bullet) {
    Starship& ship = game.starship;
    if (!bullet.active || ship.exploding ||
        !inside(kBulletOnShip, ship.x, ship.y, bullet.x, bullet.y)) {
        return;
    }
    bullet.active = false;
    ship.exploding = true;
    game.soundBank.play(game.soundBank.playerExplosion);
}

void ramShip(Ufo& ufo) {
    Starship& ship = game.starship;
    if (!ufo.active || ship.exploding || !inside(kShipTop, ship.x, ship.y, ufo.x, ufo.y)) {
        return;
    }
    // No points, no claw, and no end of the wave here even for its last UFO.
    destroyInFlight(ufo);
    ship.exploding = true;
    game.soundBank.play(game.soundBank.enemyExplosion);
    game.soundBank.play(game.soundBank.playerExplosion);
}

}  // namespace

void resolveHits() {
    LaserShot* shots = game.starship.shots;
    // Each bullet slot is tested right after the shot of the same index, so the
    // 24 bullets go slot 0 of UFOs 0..7, then slot 1, then slot 2.
    for (int s = 0; s < kShotCount; ++s) {
        for (Ufo& ufo : game.ufos) {
            shootUfo(shots[s], ufo);
            if (s < kBulletsPerUfo) {
                shootShip(ufo.bullets[s]);
            }
        }
    }
    for (Ufo& ufo : game.ufos) {
        ramShip(ufo);
    }
    catchClaws();
}

void catchClaws() {
    Starship& ship = game.starship;
    for (Claw& claw : game.claws) {
        if (!claw.active || ship.exploding || !inside(kShipTop, ship.x, ship.y, claw.x, claw.y)) {
            continue;
        }
        claw.active = false;
        ship.score += kClawPoints;
        game.soundBank.play(game.soundBank.claw);
    }
}

void updateHiScoreAndLives() {
    Starship& ship = game.starship;
    if (ship.score > game.hiScore) {
        game.hiScore = ship.score;
    }
    // One life a frame at most: a score past several steps earns them frame by frame.
    if (ship.score > game.nextLifeScore) {
        ++ship.lives;
        game.nextLifeScore += kExtraLifeStepPoints;
    }
}
