#include "assets/sound_bank.h"

#include <allegro.h>

#include <iterator>

#include "assets/asset_check.h"
#include "platform/failure.h"
#include "platform/sound_device.h"

namespace {

constexpr int kEffectVolume = 235;
constexpr int kBackgroundVolume = 20;  // quiet under the effects
constexpr int kCentre = 128;
constexpr int kOwnPitch = 1000;
constexpr int kDigitalVoices = 6;
// The digital volume at full loudness, with the per-voice scale at kVoiceScale:
// ordinary play then measures about -20 LUFS, and every effect started at once
// over the loop stays under -1 dBFS (tools/measure/loudness.sh).
constexpr int kFullMixerVolume = 159;
constexpr int kFullPercent = 100;
// The library's per-voice scale: each step halves every voice.
constexpr int kVoiceScale = 0;         // a centred voice at the digital volume's full swing
constexpr int kSilentVoiceScale = 17;  // every voice's gain shifted down to nothing

constexpr int kSampleCount = static_cast<int>(std::size(kSamples));

// The sample that stops, and is given back, at `place` among them all.
SAMPLE* SoundBank::*stoppedAt(int place) {
    for (const SampleEntry& sample : kSamples) {
        if (sample.stopPlace == place) {
            return sample.field;
        }
    }
    return nullptr;
}

// How the library's mixer plays `percent` (0..100) of full loudness: its
// digital volume (0..255) and per-voice scale. Each halving of the percentage
// below half is one more step of the scale, so that the digital volume stays in
// its upper half, where the quiet background loop keeps enough whole steps of
// volume to hold its balance with the effects.
struct MixerSetting {
    int volume;
    int voiceScale;
};

MixerSetting mixerSetting(int percent) {
    if (percent <= 0) {
        return {0, kSilentVoiceScale};
    }
    int scale = kVoiceScale;
    int doubled = percent;
    while (doubled * 2 <= kFullPercent) {
        doubled *= 2;
        ++scale;
    }
    return {(kFullMixerVolume * doubled + kFullPercent / 2) / kFullPercent, scale};
}

}  // namespace

void SoundBank::startUp(bool withDevice) {
    volume = kEffectVolume;
    for (const SampleEntry& sample : kSamples) {
        this->*sample.field = loadCheckedSample(sample.file);
        if (this->*sample.field == nullptr) {
            throw kSoundMissing;
        }
    }
    backgroundPlaying = false;
    if (withDevice && !openSoundDevice(kDigitalVoices)) {
        throw kSoundMissing;
    }
    mixerVolumeSet = -1;
    setLoudness(kFullPercent, false);
}

void SoundBank::shutDown() {
    stopAll();
    for (int place = 0; place < kSampleCount; ++place) {
        SAMPLE*& sample = this->*stoppedAt(place);
        destroy_sample(sample);
        sample = nullptr;
    }
    closeSoundDevice();
}

void SoundBank::setLoudness(int percent, bool muted) {
    MixerSetting setting = mixerSetting(percent);
    // The library keeps each playing voice's volume relative to the digital
    // volume and reads it back in whole steps whenever that changes: a change
    // to 0 would lose them all, and each change can round them down. So the
    // digital volume changes only when the percentage does, and silence comes
    // from the per-voice scale.
    if (setting.volume > 0 && setting.volume != mixerVolumeSet) {
        set_volume(setting.volume, 0);
        mixerVolumeSet = setting.volume;
    }
    set_volume_per_voice(muted ? kSilentVoiceScale : setting.voiceScale);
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
    for (int place = 0; place < kSampleCount; ++place) {
        stop_sample(this->*stoppedAt(place));
    }
}
