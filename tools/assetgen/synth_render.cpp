// The synthesiser's voices, filters and mix. Everything is computed in double
// from the source alone, so the same source always gives the same samples.
#include "synth_render.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDt = 1.0 / kSampleRate;
constexpr double kLowestFrequency = 8;                    // Hz; slides stop here
constexpr double kHighestFrequency = 0.45 * kSampleRate;  // Hz; below the Nyquist limit
constexpr double kButterworthDamping = 1.41421356;
constexpr double kSharpestDamping = 0.1;  // the low-pass filter at resonance 1
constexpr int kNoiseStepsPerCycle = 32;   // noise changes this often per cycle of its frequency
constexpr uint32_t kNoiseSeed = 0x2545F491;

// Xorshift: the noise of every voice is the same on every run and machine.
struct NoiseSource {
    uint32_t state;

    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state >> 8) / double(1 << 23) - 1;
    }
};

// A state-variable filter in its trapezoidal form: stable at any cutoff and sweep.
struct Filter {
    double band = 0;
    double low = 0;
    double lowOut = 0;
    double highOut = 0;

    void step(double input, double cutoff, double damping) {
        double g = std::tan(kPi * std::clamp(cutoff, 10.0, kHighestFrequency) * kDt);
        double a1 = 1 / (1 + g * (g + damping));
        double a2 = g * a1;
        double a3 = g * a2;
        double v3 = input - low;
        double v1 = a1 * band + a2 * v3;
        double v2 = low + a2 * band + a3 * v3;
        band = 2 * v1 - band;
        low = 2 * v2 - low;
        lowOut = v2;
        highOut = input - damping * v1 - v2;
    }
};

// Softens the jump of a naive wave at phase 0 so high notes do not alias.
double polyBlep(double phase, double step) {
    if (phase < step) {
        double t = phase / step;
        return t + t - t * t - 1;
    }
    if (phase > 1 - step) {
        double t = (phase - 1) / step;
        return t * t + t + t + 1;
    }
    return 0;
}

// 0..1+punch: a rise, a hold that loses the punch, and a fall quick at first.
double envelope(const Voice& voice, double t) {
    double top = voice.sustain > 0 ? 1 + voice.punch : 1;
    if (t < voice.attack) {
        return top * t / voice.attack;
    }
    t -= voice.attack;
    if (t < voice.sustain) {
        return 1 + voice.punch * (1 - t / voice.sustain);
    }
    t -= voice.sustain;
    if (t < voice.decay) {
        double left = 1 - t / voice.decay;
        return left * left;
    }
    return 0;
}

double frequencyAt(const Voice& voice, double t) {
    double octaves = voice.slide * t + 0.5 * voice.deltaSlide * t * t;
    if (t >= voice.arpeggioTime) {
        octaves += std::log2(voice.arpeggio);
    }
    if (voice.vibratoDepth > 0) {
        octaves += voice.vibratoDepth / 12 * std::sin(2 * kPi * voice.vibratoSpeed * t);
    }
    return std::clamp(voice.frequency * std::exp2(octaves), kLowestFrequency, kHighestFrequency);
}

// The wave at the start of each sample, before the envelope and filters.
struct Oscillator {
    double phase = 0;       // 0..1 through the current cycle
    double noisePhase = 0;  // 0..1 until the noise takes its next value
    double noiseValue = 0;
    NoiseSource noise;

    double next(const Voice& voice, double t, double frequency) {
        double step = frequency * kDt;
        double value = 0;
        if (voice.wave == Wave::sine) {
            value = std::sin(2 * kPi * phase);
        } else if (voice.wave == Wave::sawtooth) {
            value = 2 * phase - 1 - polyBlep(phase, step);
        } else if (voice.wave == Wave::square) {
            double duty = std::clamp(voice.duty + voice.dutySweep * t, 0.05, 0.95);
            double fall = phase + 1 - duty;
            value = (phase < duty ? 1 : -1) + polyBlep(phase, step) -
                    polyBlep(fall - std::floor(fall), step);
            value -= 2 * duty - 1;  // no offset from an uneven duty
        } else {
            for (noisePhase += kNoiseStepsPerCycle * step; noisePhase >= 1; noisePhase -= 1) {
                noiseValue = noise.next();
            }
            value = noiseValue;
        }
        phase += step;
        phase -= std::floor(phase);
        return value;
    }
};

std::vector<double> renderVoice(const Voice& voice, int index) {
    size_t count = size_t(std::ceil((voice.attack + voice.sustain + voice.decay) * kSampleRate));
    std::vector<double> out(count);
    Oscillator oscillator;
    oscillator.noise.state = kNoiseSeed + uint32_t(index) * 0x9E3779B9u;
    oscillator.noiseValue = oscillator.noise.next();
    Filter lowpass;
    Filter highpass;
    double damping =
        kButterworthDamping + (kSharpestDamping - kButterworthDamping) * voice.resonance;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) * kDt;
        double value = oscillator.next(voice, t, frequencyAt(voice, t));
        if (voice.lowpass > 0) {
            lowpass.step(value, voice.lowpass * std::exp2(voice.lowpassSweep * t), damping);
            value = lowpass.lowOut;
        }
        if (voice.highpass > 0) {
            highpass.step(value, voice.highpass * std::exp2(voice.highpassSweep * t),
                          kButterworthDamping);
            value = highpass.highOut;
        }
        out[i] = value * envelope(voice, t) * voice.volume;
    }
    return out;
}

size_t startSample(const Voice& voice) {
    return size_t(std::lround(voice.start * kSampleRate));
}

// Voices added at their start times; a loop's overhang wraps onto its start.
std::vector<double> mix(const SoundSource& sound) {
    std::vector<std::vector<double>> voices;
    size_t length = size_t(std::lround(sound.length * kSampleRate));
    for (const Voice& voice : sound.voices) {
        voices.push_back(renderVoice(voice, int(voices.size())));
        if (sound.length <= 0) {
            length = std::max(length, startSample(voice) + voices.back().size());
        }
    }
    std::vector<double> out(length);
    if (length == 0) {
        return out;
    }
    for (size_t v = 0; v < voices.size(); ++v) {
        size_t at = startSample(sound.voices[v]);
        for (size_t i = 0; i < voices[v].size(); ++i, ++at) {
            if (sound.loop) {
                out[at % length] += voices[v][i];
            } else if (at < length) {
                out[at] += voices[v][i];
            }
        }
    }
    return out;
}

// Raised-cosine fades that reach exactly zero at the first and last sample.
void fadeEdges(std::vector<double>& samples, double fade) {
    size_t count = std::min(size_t(std::lround(fade * kSampleRate)), samples.size() / 2);
    for (size_t i = 0; i < count; ++i) {
        double gain = 0.5 - 0.5 * std::cos(kPi * double(i) / double(count));
        samples[i] *= gain;
        samples[samples.size() - 1 - i] *= gain;
    }
}

}  // namespace

bool renderSound(const SoundSource& sound, std::vector<int16_t>& samples) {
    std::vector<double> mixed = mix(sound);
    if (mixed.empty()) {
        return false;
    }
    if (!sound.loop) {
        fadeEdges(mixed, sound.fade);
    }
    double peak = 0;
    for (double value : mixed) {
        peak = std::max(peak, std::abs(value));
    }
    if (peak < 1e-9) {
        return false;
    }
    double scale = std::pow(10.0, sound.peak / 20) * kFullScale / peak;
    samples.clear();
    for (double value : mixed) {
        samples.push_back(int16_t(std::lround(value * scale)));
    }
    return true;
}
