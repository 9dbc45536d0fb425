#include "assets/sound_bank.h"

#include <allegro.h>

#include "assets/asset_check.h"
#include "assets/asset_manifest.h"
#include "platform/failure.h"
#include "platform/sound_device.h"

namespace {

constexpr int kEffectVolume = 235;
constexpr int kBackgroundVolume = 20;  // quiet under the effects
constexpr int kCentre = 128;
constexpr int kOwnPitch = 1000;
constexpr int kDigitalVoices = 6;

struct SampleFile {
    SAMPLE* SoundBank::*field;
    const char* path;
};

// The first missing file in this order is the one that stops start-up.
constexpr SampleFile kLoadOrder[] = {
    {&SoundBank::laser, asset::kLaserSound},
    {&SoundBank::background, asset::kBgsoundSound},
    {&SoundBank::ufoBullet, asset::kUfobulletSound},
    {&SoundBank::playerExplosion, asset::kPlayerexplosionSound},
    {&SoundBank::enemyExplosion, asset::kEnemyexplosionSound},
    {&SoundBank::claw, asset::kClawSound},
    {&SoundBank::gameStart, asset::kGamestartSound},
    {&SoundBank::levelEnd, asset::kLevelendSound},
};

constexpr SAMPLE* SoundBank::*kShutDownOrder[] = {
    &SoundBank::background,      &SoundBank::laser,
    &SoundBank::ufoBullet,       &SoundBank::enemyExplosion,
    &SoundBank::playerExplosion, &SoundBank::gameStart,
    &SoundBank::levelEnd,        &SoundBank::claw,
};

}  // namespace

void SoundBank::startUp() {
    volume = kEffectVolume;
    for (const SampleFile& file : kLoadOrder) {
        this->*file.field = loadCheckedSample(file.path);
        if (this->*file.field == nullptr) {
            throw kSoundMissing;
        }
    }
    backgroundPlaying = false;
    if (!openSoundDevice(kDigitalVoices)) {
        throw kSoundMissing;
    }
    set_volume(volume, 0);
}

void SoundBank::shutDown() {
    stopAll();
    for (SAMPLE* SoundBank::*field : kShutDownOrder) {
        destroy_sample(this->*field);
        this->*field = nullptr;
    }
    closeSoundDevice();
}

void SoundBank::play(SAMPLE* sample) {
    stop_sample(sample);
    play_sample(sample, volume, kCentre, kOwnPitch, 0);
}

void SoundBank::startBackground() {
    if (backgroundPlaying) {
        return;
    }
    play_sample(background, kBackgroundVolume, kCentre, kOwnPitch, 1);
    backgroundPlaying = true;
}

void SoundBank::stopBackground() {
    backgroundPlaying = false;
    stop_sample(background);
}

void SoundBank::stopAll() {
    backgroundPlaying = false;
    for (SAMPLE* SoundBank::*field : kShutDownOrder) {
        stop_sample(this->*field);
    }
}
