// The sound device as the output thread uses it: ALSA's default device, which
// reaches a desktop's sound server through ALSA's own plugins. The headless
// platform has a scripted one in its place.
#pragma once

#include <string>

namespace platform {

struct PcmDevice;

// Opens the default device for the output's rate, channels and queue, ready to
// be written without blocking; nullptr with the device's reason when it cannot.
PcmDevice* openPcm(std::string& reason);
void closePcm(PcmDevice* device);
// Waits up to `timeoutMs` for room for a block: the frames of room then (a
// block or more), 0 when there is still none, or the (negative) error.
long waitForRoom(PcmDevice* device, int timeoutMs);
// Writes up to `frames` frames of 16-bit signed stereo; the frames taken, or
// the (negative) error.
long writePcm(PcmDevice* device, const short* samples, int frames);
// Sets the device up to start again after an underrun; 0 or the error.
int preparePcm(PcmDevice* device);
// Resumes a suspended device; 0, -EAGAIN while it is still suspended, or the error.
int resumePcm(PcmDevice* device);

}  // namespace platform
