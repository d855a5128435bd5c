#include "core/Memory.h"
#include "core/sound/SoundPlayer.h"
#include "core/sound/SoundVoice.h"
#include "platform/HeadlessAudio.h"
#include "platform/WaveOut.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <string>

namespace {

// The checkpoint's sound: the first name of the table.
constexpr SoundId kSound = 0;

// As the sound player gives a voice back: the device closed, the data freed.
void release(SoundVoice& voice) {
    if (voice.device) {
        platform::waveOutReset(voice.device);
        platform::waveOutUnprepare(voice.device, &voice.header);
        platform::waveOutClose(voice.device);
        voice.device = nullptr;
    }
    if (voice.file) std::fclose(voice.file);
    voice.file = nullptr;
    freeBlock(voice.header.data);
    voice.header.data = nullptr;
}

}  // namespace

int fuzzSoundFile(const uint8_t* data, size_t size) {
    // The table's names are plain ASCII.
    const std::u16string wide(soundFileName(kSound));
    const std::string name(wide.begin(), wide.end());
    if (!fuzz::game() || !fuzz::putFile(name.c_str(), data, size)) return 0;
    // One device that takes every playable format, and no records of the
    // last input's plays.
    platform::headless::resetAudio();
    SoundVoice voice;
    voice.inUse = 1;
    voice.id = kSound;
    const bool accepted = voice.start(kSound) == 1;
    release(voice);
    platform::headless::resetAudio();
    return accepted ? 1 : 0;
}
