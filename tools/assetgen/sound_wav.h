// WAV files as the game loads them: RIFF, PCM, mono, 16-bit little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file, header and samples, as bytes.
std::string wavBytes(const std::vector<int16_t>& samples, int sampleRate);

// Returns false when the file cannot be written.
bool writeWavFile(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);
