// A UFO's aimed bullet: a precise position in flight, shown and tested on even pixels.
#pragma once

struct BITMAP;
struct SpriteLibrary;

struct UfoBullet {
    int x = 0;  // left edge of the 8 x 8 box; always even
    int y = 0;
    double vx = 0.0;  // pixels per frame
    double vy = 0.0;
    double fx = 0.0;  // precise position
    double fy = 0.0;
    BITMAP* sprite = nullptr;  // shared by all 24 bullets through the sprite library
    bool active = false;

    // Throws error code 40 when the picture is missing.
    void startUp(SpriteLibrary& library);
    void shutDown(SpriteLibrary& library);

    void place(int x, int y);
    void aim(int targetX, int targetY, int speed);
    void update();
    void draw(BITMAP* target) const;
};
