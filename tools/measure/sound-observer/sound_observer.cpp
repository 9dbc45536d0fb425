// Loaded with LD_PRELOAD into the game: logs the sound device's parameters,
// every block the game writes and every sample it starts, and makes ALSA's
// null device (which swallows audio faster than real time) keep the pace of a
// real device with the same buffer. A write waits while the simulated buffer is
// full; the room the device reports, a wait for room and the poll result follow
// the simulated buffer as a real device's would; and a buffer that plays dry
// before the next block is counted as an underrun.
//
// The log goes to the file named by QUASARKIN_SOUND_LOG, one line per event,
// times in seconds on the monotonic clock (the same clock as Python's
// time.monotonic(), so a driver script can stamp its key presses against it).
// With QUASARKIN_SOUND_CALLS_ONLY=1 it logs only the samples started and
// stopped, and leaves the device as it is (a game that plays to a sound
// server). With QUASARKIN_SOUND_RECORD it also appends every block as played
// to that file, raw; with QUASARKIN_SOUND_BURST=1, when the game first starts a loop,
// every other sample the game loaded starts with it at the volume of the last
// effect, so that every effect sounds at once over the loop.
#include <allegro.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
struct snd_pcm_t;
struct snd_pcm_hw_params_t;
struct snd_pcm_sw_params_t;
using snd_pcm_uframes_t = unsigned long;
using snd_pcm_sframes_t = long;
}
// ALSA's numbers for the two formats the game has used.
constexpr int kSigned16 = 2;    // SND_PCM_FORMAT_S16_LE
constexpr int kUnsigned16 = 4;  // SND_PCM_FORMAT_U16_LE

namespace {

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
FILE* logFile = nullptr;

// The simulated device.
double rate = 44100;
unsigned channels = 2;
bool signedData = false;
double bufferFrames = 0;
double availMin = 1;
double startThreshold = 1;
double fill = 0;  // frames queued and not yet played
bool running = false;
double lastUpdate = 0;

// The samples the game loaded, for the burst.
SAMPLE* loaded[32];
int loadedCount = 0;
int effectVolume = 255;
bool burstDone = false;

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The library loads its sound driver, and ALSA with it, out of the global scope.
template <typename Function>
Function alsa(const char* name) {
    static void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    return reinterpret_cast<Function>(dlsym(library, name));
}

void say(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    if (logFile == nullptr) {
        const char* path = std::getenv("QUASARKIN_SOUND_LOG");
        logFile = std::fopen(path != nullptr ? path : "/dev/stderr", "w");
        if (logFile == nullptr) {
            return;
        }
        setvbuf(logFile, nullptr, _IOLBF, 0);
    }
    std::fprintf(logFile, format, a, b, c, d);
}

// Plays out what the simulated device has played since the last look.
void update(double t) {
    if (running) {
        double played = (t - lastUpdate) * rate;
        if (played >= fill) {
            say("underrun %.6f dry_ms %.3f\n", t, (played - fill) / rate * 1000);
            fill = 0;
            running = false;
        } else {
            fill -= played;
        }
    }
    lastUpdate = t;
}

// Notes one of the software parameters the simulated device follows.
int keepSwParam(const char* function, const char* name, double& into, snd_pcm_t* pcm,
                snd_pcm_sw_params_t* params, snd_pcm_uframes_t frames) {
    auto real = alsa<int (*)(snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t)>(function);
    into = double(std::max<snd_pcm_uframes_t>(frames, 1));
    std::string format = std::string("sw %.6f ") + name + " %.0f\n";
    say(format.c_str(), now(), into);
    return real(pcm, params, frames);
}

void record(const void* block, size_t bytes) {
    static FILE* recording = [] {
        const char* path = std::getenv("QUASARKIN_SOUND_RECORD");
        return path != nullptr ? std::fopen(path, "wb") : nullptr;
    }();
    if (recording != nullptr) {
        std::fwrite(block, 1, bytes, recording);
        std::fflush(recording);
    }
}

bool callsOnly() {
    const char* only = std::getenv("QUASARKIN_SOUND_CALLS_ONLY");
    return only != nullptr && std::string(only) == "1";
}

bool burstWanted() {
    const char* burst = std::getenv("QUASARKIN_SOUND_BURST");
    return burst != nullptr && std::string(burst) == "1";
}

}  // namespace

extern "C" {

SAMPLE* load_sample(const char* path) {
    static auto real = next<SAMPLE* (*)(const char*)>("load_sample");
    SAMPLE* sample = real(path);
    if (sample != nullptr && loadedCount < int(sizeof loaded / sizeof loaded[0])) {
        loaded[loadedCount++] = sample;
    }
    return sample;
}

int snd_pcm_hw_params(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) {
    static auto real = alsa<int (*)(snd_pcm_t*, snd_pcm_hw_params_t*)>("snd_pcm_hw_params");
    int result = real(pcm, params);
    // Without a buffer of its own to follow, every call below passes through.
    if (callsOnly()) {
        return result;
    }
    auto getRate =
        alsa<int (*)(const snd_pcm_hw_params_t*, unsigned*, int*)>("snd_pcm_hw_params_get_rate");
    auto getChannels =
        alsa<int (*)(const snd_pcm_hw_params_t*, unsigned*)>("snd_pcm_hw_params_get_channels");
    auto getPeriod = alsa<int (*)(const snd_pcm_hw_params_t*, snd_pcm_uframes_t*, int*)>(
        "snd_pcm_hw_params_get_period_size");
    auto getBuffer = alsa<int (*)(const snd_pcm_hw_params_t*, snd_pcm_uframes_t*)>(
        "snd_pcm_hw_params_get_buffer_size");
    auto getFormat =
        alsa<int (*)(const snd_pcm_hw_params_t*, int*)>("snd_pcm_hw_params_get_format");
    unsigned hwRate = 0;
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    int dir = 0;
    int format = kUnsigned16;
    if (result == 0 && getRate(params, &hwRate, &dir) == 0 && getChannels(params, &channels) == 0 &&
        getPeriod(params, &period, &dir) == 0 && getBuffer(params, &buffer) == 0 &&
        getFormat(params, &format) == 0) {
        pthread_mutex_lock(&lock);
        rate = hwRate;
        signedData = format == kSigned16;
        bufferFrames = double(buffer);
        fill = 0;
        running = false;
        say("hw %.6f rate %.0f channels %.0f period %.0f", now(), rate, channels, double(period));
        say(" buffer %.0f buffer_ms %.3f", bufferFrames, bufferFrames / rate * 1000);
        say(" signed %.0f\n", signedData ? 1 : 0);
        pthread_mutex_unlock(&lock);
    }
    return result;
}

int snd_pcm_sw_params_set_avail_min(snd_pcm_t* pcm, snd_pcm_sw_params_t* params,
                                    snd_pcm_uframes_t frames) {
    return keepSwParam("snd_pcm_sw_params_set_avail_min", "avail_min", availMin, pcm, params,
                       frames);
}

int snd_pcm_sw_params_set_start_threshold(snd_pcm_t* pcm, snd_pcm_sw_params_t* params,
                                          snd_pcm_uframes_t frames) {
    return keepSwParam("snd_pcm_sw_params_set_start_threshold", "start_threshold", startThreshold,
                       pcm, params, frames);
}

// The room a real device would report now.
snd_pcm_sframes_t snd_pcm_avail_update(snd_pcm_t* pcm) {
    static auto real = alsa<snd_pcm_sframes_t (*)(snd_pcm_t*)>("snd_pcm_avail_update");
    snd_pcm_sframes_t result = real(pcm);
    if (result < 0 || bufferFrames <= 0) {
        return result;
    }
    pthread_mutex_lock(&lock);
    update(now());
    result = snd_pcm_sframes_t(bufferFrames - fill);
    pthread_mutex_unlock(&lock);
    return result;
}

// A real device's wait for room returns once avail_min frames have room, or at
// the time-out with none.
int snd_pcm_wait(snd_pcm_t* pcm, int timeoutMs) {
    static auto real = alsa<int (*)(snd_pcm_t*, int)>("snd_pcm_wait");
    if (bufferFrames <= 0) {
        return real(pcm, timeoutMs);
    }
    pthread_mutex_lock(&lock);
    update(now());
    double wanted = std::min(availMin, bufferFrames) - (bufferFrames - fill);
    // Only a playing device makes room.
    double wait = wanted <= 0 ? 0 : (running ? wanted / rate : timeoutMs / 1000.0);
    pthread_mutex_unlock(&lock);
    bool timedOut = timeoutMs >= 0 && wait > timeoutMs / 1000.0;
    if (timedOut) {
        wait = timeoutMs / 1000.0;
    }
    if (wait > 0) {
        timespec pause{time_t(wait), long((wait - double(time_t(wait))) * 1e9) + 1000};
        nanosleep(&pause, nullptr);
    }
    int result = real(pcm, 0);
    return result < 0 ? result : (timedOut ? 0 : 1);
}

// A real device wakes its poller only when avail_min frames have room.
int snd_pcm_poll_descriptors_revents(snd_pcm_t* pcm, pollfd* fds, unsigned count,
                                     unsigned short* revents) {
    static auto real = alsa<int (*)(snd_pcm_t*, pollfd*, unsigned, unsigned short*)>(
        "snd_pcm_poll_descriptors_revents");
    int result = real(pcm, fds, count, revents);
    if (result == 0 && bufferFrames > 0) {
        pthread_mutex_lock(&lock);
        update(now());
        if (bufferFrames - fill < std::min(availMin, bufferFrames)) {
            *revents &= static_cast<unsigned short>(~POLLOUT);
        }
        pthread_mutex_unlock(&lock);
    }
    return result;
}

snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
    static auto real =
        alsa<snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t)>("snd_pcm_writei");
    if (bufferFrames <= 0) {
        return real(pcm, buffer, size);
    }
    pthread_mutex_lock(&lock);
    double arrived = now();
    update(arrived);
    double frames = double(size);
    double before = fill;
    double waited = 0;
    // A blocking write to a full device returns once enough has played.
    while (running && fill + frames > bufferFrames) {
        double wait = (fill + frames - bufferFrames) / rate;
        pthread_mutex_unlock(&lock);
        timespec pause{0, long(wait * 1e9) + 1000};
        nanosleep(&pause, nullptr);
        pthread_mutex_lock(&lock);
        update(now());
        waited += wait;
    }
    fill += frames;
    if (!running && fill >= std::min(startThreshold, bufferFrames)) {
        running = true;
        lastUpdate = now();
    }
    // The loudest sample of the block: signed 16-bit data, or unsigned around 0x8000.
    int peak = 0;
    const auto* data = static_cast<const unsigned short*>(buffer);
    for (size_t i = 0; i < size * channels; ++i) {
        int value = signedData ? int(static_cast<short>(data[i])) : int(data[i]) - 0x8000;
        peak = std::max(peak, std::abs(value));
    }
    say("write %.6f frames %.0f queued_ms %.3f", arrived, frames, before / rate * 1000);
    say(" waited_ms %.3f peak %.0f\n", waited * 1000, double(peak));
    record(buffer, size * channels * sizeof(unsigned short));
    pthread_mutex_unlock(&lock);
    return real(pcm, buffer, size);
}

void stop_sample(const SAMPLE* sample) {
    static auto real = next<void (*)(const SAMPLE*)>("stop_sample");
    pthread_mutex_lock(&lock);
    say("stop %.6f length %.0f\n", now(), double(sample->len));
    pthread_mutex_unlock(&lock);
    real(sample);
}

int play_sample(const SAMPLE* sample, int volume, int pan, int frequency, int loop) {
    static auto real = next<int (*)(const SAMPLE*, int, int, int, int)>("play_sample");
    pthread_mutex_lock(&lock);
    say("play %.6f length %.0f volume %.0f loop %.0f\n", now(), double(sample->len), volume, loop);
    pthread_mutex_unlock(&lock);
    int voice = real(sample, volume, pan, frequency, loop);
    if (loop == 0) {
        effectVolume = volume;
    } else if (!burstDone && burstWanted()) {
        burstDone = true;
        pthread_mutex_lock(&lock);
        say("burst %.6f samples %.0f volume %.0f\n", now(), loadedCount - 1, effectVolume);
        pthread_mutex_unlock(&lock);
        for (int i = 0; i < loadedCount; ++i) {
            if (loaded[i] != sample) {
                real(loaded[i], effectVolume, pan, frequency, 0);
            }
        }
    }
    return voice;
}
}
