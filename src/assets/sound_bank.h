// The game's eight samples and the two ways they are played: effects restart at a
// fixed volume, the background loop starts quietly and only when silent.
#pragma once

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

    // Loads the samples and installs the sound driver; throws error code 15.
    void startUp();
    void shutDown();

    void play(SAMPLE* sample);
    void startBackground();
    void stopBackground();
    // Every sample stopped at once, the background loop included.
    void stopAll();
};
