/*
 * Keeps every part of the game in one record hidden in this file and binds the global game's
 * references to those parts. resetGameState destroys and rebuilds the record in place and then the
 * game object, so each reference points at a freshly built part at the same address.
 */
#include "state/game_state.h"

#include <new>

#include "assets/font_set.h"
#include "assets/sound_bank.h"
#include "assets/sprite_library.h"
#include "field/claw.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "platform/controls.h"
#include "platform/enlargement.h"
#include "screens/backdrop.h"
#include "store/choices.h"

namespace {

// What the game's record holds.
struct Held {
    platform::Controls controls;
    Choices choices;
    Choices keptChoices;
    platform::Enlargement enlargement;
    SpriteLibrary spriteLibrary;
    Starship starship;
    Ufo ufos[kUfoCount];
    Claw claws[kClawCount];
    SoundBank soundBank;
    FontSet fontSet;
    HorizonLines horizonLines;
    Starfield starfield;
};

// Defined before game in this file, so it is constructed first and is ready when game binds its
// references to it.
Held held;

}  // namespace

GameState::GameState()
    : controls(held.controls),
      choices(held.choices),
      keptChoices(held.keptChoices),
      enlargement(held.enlargement),
      spriteLibrary(held.spriteLibrary),
      starship(held.starship),
      ufos(held.ufos),
      claws(held.claws),
      soundBank(held.soundBank),
      fontSet(held.fontSet),
      horizonLines(held.horizonLines),
      starfield(held.starfield) {}

GameState game;

void resetGameState() {
    // Rebuilt at the same address, so the references game holds still point at the new parts.
    held.~Held();
    new (&held) Held();
    game.~GameState();
    new (&game) GameState();
}
