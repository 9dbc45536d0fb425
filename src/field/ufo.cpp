#include "field/ufo.h"

#include <allegro.h>

#include <cstdlib>
#include <iterator>

#include "assets/asset_manifest.h"
#include "field/geometry.h"
#include "field/pool.h"
#include "field/sprite_loading.h"
#include "game/game_state.h"

namespace {

constexpr const char* kFramePaths[] = {asset::kUfo1Picture, asset::kUfo2Picture,
                                       asset::kUfo3Picture};
constexpr const char* kExplosionPaths[] = {
    asset::kUfoexplosion1Picture, asset::kUfoexplosion2Picture, asset::kUfoexplosion3Picture,
    asset::kUfoexplosion4Picture};
constexpr int kParkedPosition = -60;  // out of sight above the field

constexpr int kMaxDifficulty = 40;
constexpr int kRollRange = 1000;     // divided by the difficulty
constexpr int kLaunchChance = 20;    // in kRollRange / difficulty
constexpr int kFireChance = 2;       // likewise
constexpr int kLowestFiringY = 320;  // exclusive: a UFO this low no longer fires
constexpr int kLaunchColumns = 208;  // launch x is twice a column: 0..414
constexpr int kLaunchY = 240;
constexpr int kDiveStep = 2;        // pixels a frame
constexpr int kAnimationCycle = 6;  // frames of the flight cycle
constexpr int kFramesPerFlightImage = 2;
constexpr int kExplosionFrames = 12;
constexpr int kFramesPerExplosionImage = 3;
constexpr int kMuzzleOffset = 14;  // bullets leave from, and aim at, 14 px inside the box

// The sideways speed a launch draws, from the first row whose level is reached;
// below every row the UFO keeps its dx (0 from the new game on).
struct SwerveRow {
    int fromLevel;
    int choices;  // the modulus of the draw
    int dx[5];    // by the draw's result
};
constexpr SwerveRow kSwerveByLevel[] = {
    {10, 5, {0, 2, 4, -2, -4}},
    {5, 3, {0, 2, -2}},
};

void launchSwerve(Ufo& ufo) {
    for (const SwerveRow& row : kSwerveByLevel) {
        if (game.level >= row.fromLevel) {
            ufo.dx = row.dx[std::rand() % row.choices];
            return;
        }
    }
}

int rollRange() {
    return kRollRange / difficulty();
}

void drawBox(BITMAP* target, BITMAP* image, int x, int y) {
    stretch_sprite(target, image, x, y, kBoxPixels, kBoxPixels);
}

}  // namespace

bool isFree(const Ufo& ufo) {
    return !ufo.active && !ufo.exploding;
}

void Ufo::startUp(SpriteLibrary& library) {
    *this = Ufo{};
    loadSpriteGroup(library, kFramePaths, frames, std::size(frames));
    loadSpriteGroup(library, kExplosionPaths, explosionFrames, std::size(explosionFrames));
    for (UfoBullet& bullet : bullets) {
        bullet.startUp(library);
    }
}

void Ufo::shutDown(SpriteLibrary& library) {
    releaseSpriteGroup(library, frames, std::size(frames));
    releaseSpriteGroup(library, explosionFrames, std::size(explosionFrames));
    for (UfoBullet& bullet : bullets) {
        bullet.shutDown(library);
    }
}

void Ufo::move() {
    x += dx;
    // A free UFO is never drawn, tested or counted, so once below the screen it
    // can stop there instead of diving on until its y overflows.
    if (!isFree(*this) || y < kScreenHeightPixels) {
        y += kDiveStep;
    }
    if (x <= 0 || x >= kUfoTurnRightX) {
        dx = -dx;
    }
}

void Ufo::tryFire() {
    if (std::rand() % rollRange() >= kFireChance || y >= kLowestFiringY) {
        return;
    }
    // Drawn before the test of the UFO's state, so free and exploding UFOs use it up too.
    int speed = std::rand() % 3 + difficulty() % 2 + 1;
    if (!active) {
        return;
    }
    UfoBullet* bullet = firstFree(bullets);
    if (bullet == nullptr) {
        return;
    }
    bullet->active = true;
    bullet->place(x + kMuzzleOffset, y + kMuzzleOffset);
    const Starship& ship = game.starship;
    bullet->aim(ship.x + kMuzzleOffset, ship.y + kMuzzleOffset, speed);
    game.soundBank.play(game.soundBank.ufoBullet);
}

void Ufo::animate(BITMAP* target) {
    animFrame = (animFrame + 1) % kAnimationCycle;
    if (active) {
        drawBox(target, frames[animFrame / kFramesPerFlightImage], x, y);
    } else if (exploding) {
        drawBox(target, explosionFrames[explosionFrame / kFramesPerExplosionImage], x, y);
        if (++explosionFrame == kExplosionFrames) {
            exploding = false;
            explosionFrame = 0;
        }
    }
}

void Ufo::park() {
    for (UfoBullet& bullet : bullets) {
        bullet.active = false;
    }
    x = kParkedPosition;
    y = kParkedPosition;
    active = false;
    exploding = true;
}

int difficulty() {
    return game.level < kMaxDifficulty ? game.level : kMaxDifficulty;
}

void spawnUfo() {
    if (std::rand() % rollRange() >= kLaunchChance) {
        return;
    }
    if (game.ufosActive >= kUfoCount || game.ufosActive >= game.ufosLeft) {
        return;
    }
    Ufo* ufo = firstFree(game.ufos);
    if (ufo == nullptr) {
        return;
    }
    ufo->active = true;
    ufo->x = (std::rand() % kLaunchColumns) * 2;
    ufo->y = kLaunchY;
    launchSwerve(*ufo);
    ++game.ufosActive;
}

void updateUfos(BITMAP* target) {
    for (Ufo& ufo : game.ufos) {
        ufo.move();
        ufo.tryFire();
        for (UfoBullet& bullet : ufo.bullets) {
            bullet.update();
            bullet.draw(target);
        }
        // Drawn before the escape test: its last picture is below the screen.
        ufo.animate(target);
        if (ufo.y > kScreenHeightPixels && ufo.active) {
            // Still one to destroy: the wave counts only UFOs it has lost.
            ufo.active = false;
            ufo.exploding = true;
            --game.ufosActive;
        }
    }
}
