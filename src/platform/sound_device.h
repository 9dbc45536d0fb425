// The sound device: opened once the samples are loaded, with a short queue so
// that an effect is heard soon after the frame that starts it.
#pragma once

namespace platform {

// Opens the device for the library's mixer with `digitalVoices` voices; false
// when none can be opened, with the library's reason noted for the message.
bool openSoundDevice(int digitalVoices);
void closeSoundDevice();

}  // namespace platform
