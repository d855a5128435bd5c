// Sound files: the canonical 44-byte RIFF WAVE header and PCM samples.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

struct WavFormat {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 1;
    uint32_t sampleRate = 8000;
    uint16_t bitsPerSample = 8;

    uint16_t blockAlign() const { return static_cast<uint16_t>(channels * (bitsPerSample / 8)); }
    uint32_t byteRate() const { return sampleRate * blockAlign(); }
};

// Header and samples; the header's data size is the sample count in bytes.
std::vector<uint8_t> buildWav(const WavFormat& format, const std::vector<uint8_t>& samples);
// The same with a data size in the header that need not match the samples.
std::vector<uint8_t> buildWav(const WavFormat& format, const std::vector<uint8_t>& samples, uint32_t statedDataSize);

// Bytes 0, 1, 2, ... from the seed, wrapping at 256 but never 0, so that
// played data is told apart from the zero fill.
std::vector<uint8_t> wavSamplePattern(size_t count, uint8_t seed = 1);

bool writeWavFile(const std::string& path, const WavFormat& format, const std::vector<uint8_t>& samples);
