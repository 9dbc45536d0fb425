// One of the player's four shots: it climbs towards the horizon, slowing band by band.
#pragma once

struct BITMAP;

// Perspective depth of a screen row: 0 up to the horizon (280), then 1, 2, 3;
// rows below 480 have no band and give -1.
int depthBand(int y);

struct LaserShot {
    int x = 0;  // the ship's x at launch; never changes in flight
    int y = 0;  // top of the shot
    bool active = false;
    int band = 0;  // depth band of the launch height, kept for the hit test

    void place(int x, int y);
    void update();
    void draw(BITMAP* target) const;
};
