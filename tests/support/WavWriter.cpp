/*
 * Builds WAV data in memory, a 44-byte header and then the samples, and writes it to disk. Numbers
 * go out low byte first; the shorter buildWav states the true sample size, the longer one whatever
 * size it is given.
 */
#include "tests/support/WavWriter.h"

#include <cstdio>

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Copies exactly four characters, so the tag must have that many; the terminator stays out.
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<uint8_t> buildWav(const WavFormat& format, const std::vector<uint8_t>& samples, uint32_t statedDataSize) {
    std::vector<uint8_t> out;
    out.reserve(44 + samples.size());
    putTag(out, "RIFF");
    // The RIFF size leaves out its own first eight bytes: 44 - 8 = 36, plus the data.
    put32(out, 36 + statedDataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, format.formatTag);
    put16(out, format.channels);
    put32(out, format.sampleRate);
    put32(out, format.byteRate());
    put16(out, format.blockAlign());
    put16(out, format.bitsPerSample);
    putTag(out, "data");
    put32(out, statedDataSize);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

std::vector<uint8_t> buildWav(const WavFormat& format, const std::vector<uint8_t>& samples) {
    return buildWav(format, samples, static_cast<uint32_t>(samples.size()));
}

std::vector<uint8_t> wavSamplePattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> out(count);
    // Zero never occurs in the pattern: seed 0 starts at 1, and seed 254 gives 254, 255, 1.
    uint8_t v = seed ? seed : 1;
    for (uint8_t& b : out) {
        b = v;
        v = static_cast<uint8_t>(v == 255 ? 1 : v + 1);
    }
    return out;
}

bool writeBytesFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and its own failure
    // counts too.
    return std::fclose(f) == 0 && ok;
}

bool writeWavFile(const std::string& path, const WavFormat& format, const std::vector<uint8_t>& samples) {
    return writeBytesFile(path, buildWav(format, samples));
}
