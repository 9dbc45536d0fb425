// A bonus item: left by some destroyed UFOs, it falls and is worth points when caught.
#pragma once

struct BITMAP;
struct SpriteLibrary;

struct Claw {
    int x = 0;  // left edge of its box
    int y = 0;
    BITMAP* sprite = nullptr;  // shared by the three claws through the sprite library
    bool active = false;       // falling

    // Throws error code 40 when the picture is missing.
    void startUp(SpriteLibrary& library);
    void shutDown(SpriteLibrary& library);

    void place(int x, int y);
    void update();
    void draw(BITMAP* target) const;
};

// Takes the first inactive claw, if any, and drops it from (x, y).
void dropClaw(int x, int y);
