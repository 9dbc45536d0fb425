#include "assets/sound_bank.h"

#include <allegro.h>

#include "assets/asset_check.h"
#include "game/failure.h"

namespace {

constexpr int kEffectVolume = 235;
constexpr int kBackgroundVolume = 20;  // quiet under the effects
constexpr int kCentre = 128;
constexpr int kOwnPitch = 1000;
constexpr int kDigitalVoices = 6;
constexpr int kMidiVoices = 1;

struct SampleFile {
    SAMPLE* SoundBank::*field;
    const char* path;
};

// The first missing file in this order is the one that stops start-up.
constexpr SampleFile kLoadOrder[] = {
    {&SoundBank::laser, "sound/laser.wav"},
    {&SoundBank::background, "sound/bgsound.wav"},
    {&SoundBank::ufoBullet, "sound/ufobullet.wav"},
    {&SoundBank::playerExplosion, "sound/playerexplosion.wav"},
    {&SoundBank::enemyExplosion, "sound/enemyexplosion.wav"},
    {&SoundBank::claw, "sound/claw.wav"},
    {&SoundBank::gameStart, "sound/gamestart.wav"},
    {&SoundBank::levelEnd, "sound/levelend.wav"},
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
    reserve_voices(kDigitalVoices, kMidiVoices);
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) != 0) {
        noteNoSoundDevice();
        throw kSoundMissing;
    }
    set_volume(volume, 0);
}

void SoundBank::shutDown() {
    backgroundPlaying = false;
    for (SAMPLE* SoundBank::*field : kShutDownOrder) {
        stop_sample(this->*field);
    }
    for (SAMPLE* SoundBank::*field : kShutDownOrder) {
        destroy_sample(this->*field);
        this->*field = nullptr;
    }
    remove_sound();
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
