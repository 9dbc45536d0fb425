/*
 * Puts the started game into a known wave for field tests, and offers helpers to fill, check and
 * draw in it. enterPlay resets the ship, UFOs, back buffer and headless script after startNewGame.
 * ufoAt, fillField and holdFire then shape the scene, and expectFieldCleared checks what a
 * clearing event left. PlainPictures swaps one-colour bitmaps into game fields and later undoes
 * the swaps. FieldTest ties start-up, enterPlay and that undo into each test's set-up and
 * tear-down.
 */
#include "field_scene.h"

#include <allegro.h>

#include "field/geometry.h"
#include "game/frame_loop.h"
#include "game/game_state.h"
#include "headless.h"

void enterPlay(int level) {
    startNewGame();
    // Set after startNewGame, so this level is the one in force when the test runs.
    game.level = level;

    // The ship in play where start-up puts it, as after "READY!".
    Starship& ship = game.starship;
    ship.x = kShipStartX;
    ship.y = kShipY;
    ship.explosionTimer = 0;
    // Free UFOs at a corner of the field rather than parked out of sight, not
    // exploding, so that a test puts one in flight by setting its place.
    for (Ufo& ufo : game.ufos) {
        ufo.x = 0;
        ufo.y = 0;
        ufo.animFrame = 0;
        ufo.explosionFrame = 0;
        ufo.exploding = false;
    }
    clear_bitmap(game.backBuffer);
    // Scripted rolls, the count of random draws and the recorded sounds start empty, so a test
    // sees only what it queues and what its own steps cause.
    headless::script.rolls.clear();
    headless::script.randCalls = 0;
    headless::script.soundCalls.clear();
}

Ufo& ufoAt(int index, int x, int y) {
    Ufo& ufo = game.ufos[index];
    ufo.active = true;
    ufo.x = x;
    ufo.y = y;
    // The count of UFOs in flight rises once per call, so calling this twice for one index counts
    // that UFO twice.
    ++game.ufosActive;
    return ufo;
}

void fillField(int dx) {
    for (LaserShot& shot : game.starship.shots) {
        shot.active = true;
    }
    for (Ufo& ufo : game.ufos) {
        ufo.active = true;
        ufo.exploding = false;
        ufo.dx = dx;
        ufo.x = 200;
        ufo.y = 300;
        ufo.animFrame = 4;
        ufo.explosionFrame = 0;
        for (UfoBullet& bullet : ufo.bullets) {
            bullet.active = true;
        }
    }
    for (Claw& claw : game.claws) {
        claw.active = true;
    }
}

// Each part is checked with EXPECT, so one run reports every part left in flight rather than
// stopping at the first.
void expectFieldCleared(bool shotsToo) {
    if (shotsToo) {
        for (const LaserShot& shot : game.starship.shots) {
            EXPECT_FALSE(shot.active);
        }
    }
    for (const Ufo& ufo : game.ufos) {
        EXPECT_FALSE(ufo.active);
        EXPECT_TRUE(ufo.exploding);
        EXPECT_EQ(ufo.x, -60);
        EXPECT_EQ(ufo.y, -60);
        for (const UfoBullet& bullet : ufo.bullets) {
            EXPECT_FALSE(bullet.active);
        }
    }
    for (const Claw& claw : game.claws) {
        EXPECT_FALSE(claw.active);
    }
}

void holdFire(int count) {
    for (int i = 0; i < count; ++i) {
        // Each queued roll serves one later fire roll, in order.
        headless::script.rolls.push_back(kNoFireRoll);
    }
}

// size - 1 is the last pixel inside. A 32-pixel box at (100, 50) needs the colour at (100, 50) and
// (131, 81), and not at (99, 50), (100, 49), (132, 81) or (131, 82).
bool showsBox(BITMAP* target, int x, int y, int size, int colour) {
    int last = size - 1;
    return getpixel(target, x, y) == colour && getpixel(target, x + last, y + last) == colour &&
           getpixel(target, x - 1, y) != colour && getpixel(target, x, y - 1) != colour &&
           getpixel(target, x + size, y + last) != colour &&
           getpixel(target, x + last, y + size) != colour;
}

void PlainPictures::paint(BITMAP** field, int colour, int size) {
    BITMAP* picture = create_bitmap(size, size);
    clear_to_color(picture, colour);
    // The field's address and its old picture are kept, so restore can free this picture and put
    // the old one back.
    replaced.push_back({field, *field});
    *field = picture;
}

// Painting one field twice records it twice. Undoing in reverse frees the second picture and
// restores the first, then frees the first and restores the original.
void PlainPictures::restore() {
    // Latest first, so that a field painted twice gets its own picture back.
    for (auto swap = replaced.rbegin(); swap != replaced.rend(); ++swap) {
        destroy_bitmap(*swap->first);
        *swap->first = swap->second;
    }
    replaced.clear();
}

void FieldTest::SetUp() {
    // Base set-up comes first: it makes the scratch directory and the fresh game state that
    // startGame and enterPlay build on.
    GameTest::SetUp();
    startGame();
    enterPlay(1);
}

void FieldTest::TearDown() {
    // Pictures go back before the base tear-down stops the game, as PlainPictures requires.
    pictures.restore();
    GameTest::TearDown();
}
