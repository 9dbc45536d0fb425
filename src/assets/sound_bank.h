// The game's eight samples and the two ways they are played: effects restart at a
// fixed volume, the background loop starts quietly and only when silent. How loud
// all of it is heard, or whether at all, is set at the mixer, never in those calls.
#pragma once

#include "assets/asset_manifest.h"

struct SAMPLE;

struct SoundBank {
    int volume = 0;  // every effect's volume on the library's 0..255 scale
    SAMPLE* laser = nullptr;
    SAMPLE* background = nullptr;
    SAMPLE* ufoBullet = nullptr;
    SAMPLE* enemyExplosion = nullptr;
    SAMPLE* playerExplosion = nullptr;
    SAMPLE* gameStart = nullptr;
    SAMPLE* levelEnd = nullptr;
    SAMPLE* claw = nullptr;
    bool backgroundPlaying = false;
    int mixerVolumeSet = -1;  // the digital volume last given to the library

    // Loads the samples and, with `withDevice`, opens the sound device at full
    // loudness; throws error code 15. Without a device every call below still
    // works and nothing is heard.
    void startUp(bool withDevice = true);
    void shutDown();

    // The player's loudness, `percent` of full (0..100), or silence while
    // `muted`; what is playing keeps playing, and effects keep their balance.
    void setLoudness(int percent, bool muted);

    void play(SAMPLE* sample);
    void startBackground();
    void stopBackground();
    // Stops the loop and every effect (a pause, shutdown); the samples stay
    // loaded, and the next play frame starts the loop again.
    void stopAll();
};

// The one list of the samples, in the order start-up loads them (the first
// missing file stops it): the bank's field, its file, its name in the replay's
// log and the tests, and its place when all stop (the loop first).
struct SampleEntry {
    SAMPLE* SoundBank::*field;
    const char* file;
    const char* name;
    int stopPlace;
};

inline constexpr SampleEntry kSamples[] = {
    {&SoundBank::laser, asset::kLaserSound, "laser", 1},
    {&SoundBank::background, asset::kBgsoundSound, "background", 0},
    {&SoundBank::ufoBullet, asset::kUfobulletSound, "ufoBullet", 2},
    {&SoundBank::playerExplosion, asset::kPlayerexplosionSound, "playerExplosion", 4},
    {&SoundBank::enemyExplosion, asset::kEnemyexplosionSound, "enemyExplosion", 3},
    {&SoundBank::claw, asset::kClawSound, "claw", 7},
    {&SoundBank::gameStart, asset::kGamestartSound, "gameStart", 5},
    {&SoundBank::levelEnd, asset::kLevelendSound, "levelEnd", 6},
};
