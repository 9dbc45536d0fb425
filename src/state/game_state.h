// The one record of everything global to the game: loop and mode flags, the
// progress of the game in play, the fire latch, and every object and asset.
// It sits on the ground floor, below every layer that reads it, so it only
// declares the types of what it holds; src/game/game_state.cpp owns them.
#pragma once

#include <atomic>

struct BITMAP;
struct Choices;
struct Claw;
struct FontSet;
struct HorizonLines;
struct SoundBank;
struct SpriteLibrary;
struct Starfield;
struct Starship;
struct Ufo;
namespace platform {
struct Controls;
struct Enlargement;
}  // namespace platform

constexpr int kWaveUfos = 30;   // UFOs to destroy in every wave
constexpr int kWaveBonus = 60;  // seconds of bonus at the start of every wave
constexpr int kUfoCount = 8;
constexpr int kClawCount = 3;

struct GameState {
    // Binds the objects below to the ones game_state.cpp owns, each as it was
    // made: its start value until start-up builds it.
    GameState();

    // Loop and mode.
    bool running = false;
    std::atomic<bool> tick{false};  // raised by the timer thread, cleared by the wait for it
    bool attractMode = false;
    int attractCounter = 0;  // frames into the attract sequence, below kAttractFrames
    int messageCounter = 0;  // 0..126

    // Pause (src/game/pause.cpp): the game stands still, "PAUSED" over its last picture.
    bool paused = false;
    int pausedAtMs = 0;  // clock reading when the pause began

    // Game in play.
    int level = 0;
    int ufosLeft = 0;       // -1 once the wave's end is registered
    int ufosActive = 0;     // 0..8
    int waveEndTimer = 0;   // -1 while a wave runs; 0..399 into the wave-end phase
    int bonus = 0;          // in seconds, paid at 100 points each
    int bonusClock = 0;     // clock reading, in milliseconds, at the last bonus step
    int nextLifeScore = 0;  // the score to exceed for the next extra life
    int hiScore = 0;

    // Input: what the player asks this frame (platform/controls.h), and the
    // fire latch.
    platform::Controls& controls;
    bool fireLatch = false;  // fire held since the last attempt

    // The player's choices: those this run uses (the file's, with the command
    // line's over them), and those the file keeps, where a key's change goes too.
    Choices& choices;
    Choices& keptChoices;
    bool soundOn = true;  // false: no sound device, the game plays silently

    // Objects and assets, built once at start-up and given back at shutdown.
    BITMAP* backBuffer = nullptr;
    BITMAP* pausedBand = nullptr;        // the frozen frame under "PAUSED" while the word is shown
    platform::Enlargement& enlargement;  // how the back buffer fills the screen
    SpriteLibrary& spriteLibrary;
    Starship& starship;
    BITMAP* livesIcon = nullptr;
    BITMAP* logo = nullptr;
    Ufo (&ufos)[kUfoCount];
    Claw (&claws)[kClawCount];
    SoundBank& soundBank;
    FontSet& fontSet;
    HorizonLines& horizonLines;
    Starfield& starfield;
};

extern GameState game;

// Puts every value back to its state before start-up (for the test harnesses,
// which start the game many times in one process).
void resetGameState();
