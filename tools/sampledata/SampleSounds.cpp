// Short generated tones, one file per named sound id: a blip for the
// effects, a few rising notes for the music ids (35 and up).
#include "tools/sampledata/SampleData.h"

#include "core/sound/SoundPlayer.h"
#include "tools/formats/WavWriter.h"

#include <algorithm>

namespace {

constexpr uint32_t kRate = 11025;
constexpr SoundId kFirstMusic = 35;

// A square wave of `period` samples, `count` samples long, fading out;
// 8-bit unsigned samples around 128.
void addNote(std::vector<uint8_t>& out, int period, int count, int loudness) {
    for (int i = 0; i < count; i++) {
        const int level = loudness * (count - i) / count;
        out.push_back(static_cast<uint8_t>(128 + ((i % period) < period / 2 ? level : -level)));
    }
}

std::vector<uint8_t> toneFor(SoundId id) {
    std::vector<uint8_t> samples;
    if (id >= kFirstMusic) {
        // Four notes of a quarter second on a scale chosen by the id.
        for (int n = 0; n < 4; n++) addNote(samples, 40 - 4 * ((id + n * 3) % 7), static_cast<int>(kRate / 4), 40);
    } else {
        addNote(samples, 12 + 3 * (id % 9), static_cast<int>(kRate / 8), 60);
    }
    return samples;
}

std::string narrow(const char16_t* name) {
    std::string s;
    for (; *name; name++) s.push_back(static_cast<char>(*name));
    return s;
}

}  // namespace

std::vector<SampleFile> sampleSounds() {
    std::vector<SampleFile> files;
    WavFormat format;
    format.sampleRate = kRate;
    for (SoundId id = 0; id < kSoundCount; id++) {
        const std::string name = narrow(soundFileName(id));
        if (!name.empty()) files.push_back({name, buildWav(format, toneFor(id))});
    }
    return files;
}
