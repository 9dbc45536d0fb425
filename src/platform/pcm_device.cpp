#include "platform/pcm_device.h"

#include <alsa/asoundlib.h>

#include <chrono>

#include "platform/sound_output.h"

namespace platform {

struct PcmDevice {
    snd_pcm_t* pcm;
};

namespace {

// The device's parameters for the output: 16-bit signed stereo, which every
// server's plugin takes, at the output's rate (resampled by ALSA only where
// the device cannot take it), with periods of one block and the queue.
int setUp(snd_pcm_t* pcm) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t period = kPeriodFrames;
    snd_pcm_uframes_t buffer = kQueueFrames;
    unsigned rate = kOutputRate;
    int err = 0;
    if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(pcm, hw, kOutputChannels)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer)) < 0 ||
        (err = snd_pcm_hw_params(pcm, hw)) < 0) {
        return err;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    // Room is a whole block; playing starts once the queue is full, which the
    // first passes do at once.
    if ((err = snd_pcm_sw_params_current(pcm, sw)) < 0 ||
        (err = snd_pcm_sw_params_set_avail_min(pcm, sw, kPeriodFrames)) < 0 ||
        (err = snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer)) < 0 ||
        (err = snd_pcm_sw_params(pcm, sw)) < 0) {
        return err;
    }
    return snd_pcm_prepare(pcm);
}

void sayNothing(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                const char* /*format*/, ...) {}

bool firstOpen = true;

}  // namespace

PcmDevice* openPcm(std::string& reason) {
    // ALSA's own lines on what failed are shown at start-up; the tries after
    // that, a few a second while a server is away, would repeat them.
    if (!firstOpen) {
        snd_lib_error_set_handler(sayNothing);
    }
    firstOpen = false;
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err >= 0 && (err = setUp(pcm)) < 0) {
        snd_pcm_close(pcm);
    }
    if (err < 0) {
        reason = snd_strerror(err);
        return nullptr;
    }
    return new PcmDevice{pcm};
}

void closePcm(PcmDevice* device) {
    snd_pcm_close(device->pcm);
    delete device;
}

long waitForRoom(PcmDevice* device, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const snd_pcm_sframes_t room = snd_pcm_avail_update(device->pcm);
        if (room < 0 || room >= kPeriodFrames) {
            return room;
        }
        const auto leftMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (leftMs <= 0) {
            return 0;
        }
        // The device's own wake-up. A sound server's plugin wakes its poller
        // for its own messages too, several times a block; its room is right
        // only when read through its poll, so no sleep by the clock instead.
        const int woken = snd_pcm_wait(device->pcm, static_cast<int>(leftMs));
        if (woken < 0) {
            return woken;
        }
    }
}

long writePcm(PcmDevice* device, const short* samples, int frames) {
    return snd_pcm_writei(device->pcm, samples, static_cast<snd_pcm_uframes_t>(frames));
}

int preparePcm(PcmDevice* device) {
    return snd_pcm_prepare(device->pcm);
}

int resumePcm(PcmDevice* device) {
    return snd_pcm_resume(device->pcm);
}

}  // namespace platform
