// A sound's source: the parameters of its synthesised voices, read from the
// human-readable .sound files in tools/assetgen/sounds/.
#pragma once

#include <string>
#include <vector>

enum class Wave { square, sawtooth, sine, noise };

// One synthesised note: a wave shape through an envelope, a pitch that can slide,
// wobble and jump, and two filters. Times in seconds from the voice's own start.
struct Voice {
    int line = 0;       // where its [voice] section opens, for messages
    double start = 0;   // s after the sound's start
    double volume = 1;  // 0..1, its share of the mix
    Wave wave = Wave::square;
    double duty = 0.5;         // square only: the high part of a cycle, 0.05..0.95
    double dutySweep = 0;      // change of duty per second
    double attack = 0;         // s, rising from silence to full volume
    double sustain = 0;        // s, held at full volume
    double punch = 0;          // extra volume at the start of the sustain, fading over it
    double decay = 0;          // s, falling back to silence
    double frequency = 0;      // Hz at the start; for noise, sets how coarse it is
    double slide = 0;          // octaves per second
    double deltaSlide = 0;     // octaves per second, per second
    double vibratoDepth = 0;   // semitones either side
    double vibratoSpeed = 0;   // Hz
    double arpeggio = 1;       // the frequency is multiplied by this once arpeggioTime has passed
    double arpeggioTime = 0;   // s
    double lowpass = 0;        // cutoff in Hz; 0 = no low-pass filter
    double lowpassSweep = 0;   // octaves per second
    double resonance = 0;      // 0..1, the low-pass filter's ring at its cutoff
    double highpass = 0;       // cutoff in Hz; 0 = no high-pass filter
    double highpassSweep = 0;  // octaves per second
};

struct SoundSource {
    double peak = -1;    // dBFS the finished sound is scaled to
    double fade = 0.01;  // s of fade-in and fade-out at the edges; unused by loops
    double length = 0;   // s; 0 = until the last voice ends
    bool loop = false;   // played looped: what runs past the end wraps onto the start
    std::vector<Voice> voices;
};

// Reads a source's text; name is the file named in messages. Returns false and
// sets error to "name:line: what is wrong" at the first fault.
bool parseSoundSource(const std::string& text, const std::string& name, SoundSource& sound,
                      std::string& error);
