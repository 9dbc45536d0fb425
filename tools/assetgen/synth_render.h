// The synthesiser: turns a sound's source into the samples of its WAV file.
#pragma once

#include <cstdint>
#include <vector>

#include "synth_source.h"

constexpr int kSampleRate = 22050;    // Hz, of every sound the game plays
constexpr double kFullScale = 32768;  // 0 dBFS in 16-bit samples

// The finished sound: voices mixed, edges faded (or wrapped, for a loop) and
// scaled to the source's peak. Returns false when it comes out silent.
bool renderSound(const SoundSource& sound, std::vector<int16_t>& samples);
