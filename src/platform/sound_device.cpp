#include "platform/sound_device.h"

#include <allegro.h>

#include "platform/failure.h"
#include "platform/system.h"

namespace platform {

namespace {

constexpr int kMidiVoices = 1;
// The sound driver's buffer, 47.9 ms at 44100 Hz instead of the library's 116 ms.
// Its thread writes one fragment each time it wakes, every 10 ms and later under
// load: a fragment of 16 ms keeps ahead, and two more cover a late wake.
constexpr int kFragmentFrames = 704;
constexpr int kFragments = 3;

}  // namespace

bool openSoundDevice(int digitalVoices) {
    reserve_voices(digitalVoices, kMidiVoices);
    set_config_int("sound", "alsa_fragsize", kFragmentFrames);
    set_config_int("sound", "alsa_numfrags", kFragments);
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) != 0) {
        noteNoSoundDevice();
        return false;
    }
    platform::slackenBackgroundThread();
    return true;
}

void closeSoundDevice() {
    remove_sound();
}

}  // namespace platform
