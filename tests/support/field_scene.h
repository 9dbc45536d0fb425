// The play field set up for the tests of its records: a wave running with
// nothing in flight, and one-colour pictures that tell drawings apart.
#pragma once

#include <utility>
#include <vector>

#include "fixture.h"

struct BITMAP;
struct Ufo;

// A roll that fails every fire roll (it is 2 modulo every divisor of the rolls).
constexpr int kNoFireRoll = 2;
// A roll of the claw chance that drops no claw (a claw drops on 0 or 1 of ten).
constexpr int kNoClawRoll = 9;

// A new game's first wave in its UFO phase, at this level: the ship in play at
// (304, 440) with four lives and no score, every UFO free at (0, 0) with dx 0,
// every bullet, shot and claw inactive, the back buffer black, and a fresh
// script of rolls and sounds.
void enterPlay(int level);

// Puts UFO `index` in flight at (x, y) and counts it among the UFOs in flight.
Ufo& ufoAt(int index, int x, int y);

// Every shot, UFO and bullet in flight and every claw falling, as a busy wave
// leaves them before an event clears the field: the UFOs at (200, 300) with
// sideways speed dx and flight picture 4.
void fillField(int dx);

// What an event that clears the field leaves: every UFO parked out of sight
// with its bullets, no claw, and, where `shotsToo`, no shot.
void expectFieldCleared(bool shotsToo);

// Scripts the next `count` fire rolls to fail.
void holdFire(int count);

// The top-left and bottom-right pixels of the box hold the colour and the
// pixels just outside each side do not.
bool showsBox(BITMAP* target, int x, int y, int size, int colour);

// Swaps one-colour pictures into bitmap fields; restore() must run before the
// game shuts down, which gives the fields back to the sprite library.
struct PlainPictures {
    void paint(BITMAP** field, int colour, int size = 32);
    void restore();

    std::vector<std::pair<BITMAP**, BITMAP*>> replaced;
};

// The started game in a wave of level 1 (enterPlay); pictures painted by the
// test are restored before the game shuts down.
class FieldTest : public GameTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    PlainPictures pictures;
};
