// WAV files as the game loads them: a 44-byte RIFF header, then the samples.
#include "sound_wav.h"

#include <fstream>

namespace {

constexpr int kBytesPerSample = 2;
constexpr int kHeaderBytes = 44;

void putLittleEndian(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(char((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::string wavBytes(const std::vector<int16_t>& samples, int sampleRate) {
    uint32_t dataBytes = uint32_t(samples.size()) * kBytesPerSample;
    std::string bytes = "RIFF";
    putLittleEndian(bytes, kHeaderBytes - 8 + dataBytes, 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);  // size of the format block
    putLittleEndian(bytes, 1, 2);   // PCM
    putLittleEndian(bytes, 1, 2);   // mono
    putLittleEndian(bytes, uint32_t(sampleRate), 4);
    putLittleEndian(bytes, uint32_t(sampleRate) * kBytesPerSample, 4);  // bytes per second
    putLittleEndian(bytes, kBytesPerSample, 2);                         // bytes per frame
    putLittleEndian(bytes, 8 * kBytesPerSample, 2);                     // bits per sample
    bytes += "data";
    putLittleEndian(bytes, dataBytes, 4);
    for (int16_t sample : samples) {
        putLittleEndian(bytes, uint16_t(sample), kBytesPerSample);
    }
    return bytes;
}

bool writeWavFile(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string bytes = wavBytes(samples, sampleRate);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}
