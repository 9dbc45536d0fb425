// The player's ship: steered along the bottom of the field, it fires the four
// laser shots and carries the score, the lives and its own explosion.
#pragma once

#include "field/laser_shot.h"

struct BITMAP;
struct SoundBank;
struct SpriteLibrary;
namespace platform {
struct Controls;
}

constexpr int kShotCount = 4;

struct Starship {
    BITMAP* frames[2] = {};           // engine flicker, shared through the sprite library
    BITMAP* explosionFrames[4] = {};  // shared through the sprite library
    LaserShot shots[kShotCount];
    int engineFrame = 0;  // 0..3
    int x = 0;            // left edge of its box
    int y = 0;
    int lives = 0;  // the ship in play included
    // -1: out of play (between lives); 0: in play; 1..31: frames since the hit
    int explosionTimer = 0;
    int score = 0;
    bool exploding = false;

    // Throws error code 40 when a picture is missing.
    void startUp(SpriteLibrary& library);
    void shutDown(SpriteLibrary& library);

    void moveTo(int x, int y);
    void fire(SoundBank& bank);
    void animate();
    void draw(BITMAP* target) const;
    // Every shot in flight gone, as on a new game and a re-entry.
    void clearShots();
};

// The input slot of a play frame: steering as the controls ask, left first,
// then the edge-triggered fire through game.fireLatch.
void steerAndFire(const platform::Controls& controls);
