// The enemies: eight records reused for the whole run, each launched from the
// horizon, diving at the ship and firing its three bullets.
#pragma once

#include "field/ufo_bullet.h"

struct BITMAP;
struct SpriteLibrary;

constexpr int kBulletsPerUfo = 3;

struct Ufo {
    int x = 0;  // left edge of its box; always even
    int y = 0;
    int animFrame = 0;       // 0..5
    int explosionFrame = 0;  // 0..11; 0 whenever no explosion runs
    int dx = 0;              // sideways speed: -4, -2, 0, 2 or 4
    bool active = false;     // in flight
    bool exploding = false;  // explosion running, or parked out of sight
    BITMAP* frames[3] = {};  // shared through the sprite library
    BITMAP* explosionFrames[4] = {};
    UfoBullet bullets[kBulletsPerUfo];

    // Throws error code 40 when a picture is missing.
    void startUp(SpriteLibrary& library);
    void shutDown(SpriteLibrary& library);

    void move();
    void tryFire();
    void animate(BITMAP* target);

    // Clears the field of this UFO without freeing the record at once: it runs
    // out an explosion above the screen and is free after at most 12 frames.
    void park();
};

// Free to launch: neither in flight nor exploding (a parked UFO is not free).
bool isFree(const Ufo& ufo);

// The level capped at 40: 1000 / difficulty is the modulus of the launch and
// fire rolls.
int difficulty();
// The launch roll: at most one UFO a frame into the first free record.
void spawnUfo();
// Every UFO in index order, in every state: move, fire, its bullets, animate,
// escape at the bottom.
void updateUfos(BITMAP* target);
