/*
 * Builds a WAVE file in memory around samples that are already encoded. The shorter buildWav and
 * writeWavFile both end in the overload with a stated size, so the header is laid out in one
 * place.
 */
#include "tools/formats/WavWriter.h"

#include "tools/formats/Bytes.h"

std::vector<uint8_t> buildWav(const WavFormat& format, const std::vector<uint8_t>& samples, uint32_t statedDataSize) {
    ByteWriter w;
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the stated data.
    w.text("RIFF").u32(36 + statedDataSize).text("WAVE");
    w.text("fmt ").u32(16).u16(format.formatTag).u16(format.channels);
    w.u32(format.sampleRate).u32(format.byteRate()).u16(format.blockAlign()).u16(format.bitsPerSample);
    w.text("data").u32(statedDataSize).append(samples);
    return w.take();
}

std::vector<uint8_t> buildWav(const WavFormat& format, const std::vector<uint8_t>& samples) {
    return buildWav(format, samples, static_cast<uint32_t>(samples.size()));
}

std::vector<uint8_t> wavSamplePattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> out(count);
    uint8_t v = seed ? seed : 1;
    for (uint8_t& b : out) {
        b = v;
        // Skipping 0 makes the pattern repeat every 255 bytes: 254, 255, 1.
        v = static_cast<uint8_t>(v == 255 ? 1 : v + 1);
    }
    return out;
}

bool writeWavFile(const std::string& path, const WavFormat& format, const std::vector<uint8_t>& samples) {
    return writeFileBytes(path, buildWav(format, samples));
}
