#include "platform/sound_device.h"

#include <allegro.h>

#include "platform/failure.h"
#include "platform/system.h"

namespace platform {

bool openSoundDevice(int digitalVoices) {
    // The game plays no music: no voice for it, and no music device opened.
    reserve_voices(digitalVoices, 0);
    if (install_sound(soundOutputDriverId(), MIDI_NONE, nullptr) != 0) {
        noteNoSoundDevice();
        return false;
    }
    return true;
}

void closeSoundDevice() {
    remove_sound();
}

}  // namespace platform
