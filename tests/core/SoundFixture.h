// A game whose sound worker runs one pass at a time, with its sound files in
// a folder of the test's own.
#pragma once

#include "GameFixture.h"
#include "core/sound/SoundPlayer.h"
#include "core/sound/SoundVoice.h"
#include "platform/HeadlessAudio.h"
#include "tests/support/TempDir.h"
#include "tools/formats/WavWriter.h"

#include <string>
#include <vector>

namespace hl = platform::headless;

class SoundFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        gSoundEnabled = 1;
        gPendingSoundId = -1;
        hl::setOtherThreads(hl::OtherThreads::Stepped);
    }
    void TearDown() override {
        GameFixture::TearDown();
        gSoundEnabled = 1;
        gPendingSoundId = -1;
    }

    // Starts the game on the folder; the worker is then waiting in its first sleep.
    void startGame() {
        ASSERT_TRUE(startShell(folder.path().c_str()));
        ASSERT_TRUE(hl::waitForOtherThreadSleep());
    }
    // One pass of the worker: it takes the request, then sleeps again.
    void pass() { ASSERT_TRUE(hl::stepOtherThread()); }

    std::string fileOf(SoundId id) {
        std::u16string wide(soundFileName(id));
        return folder.file(std::string(wide.begin(), wide.end()));
    }
    // 8000 bytes a second: `ms` milliseconds of mono 8-bit samples.
    std::vector<uint8_t> writeSound(SoundId id, uint32_t ms, uint8_t seed = 1) {
        std::vector<uint8_t> samples = wavSamplePattern(ms * 8, seed);
        EXPECT_TRUE(writeWavFile(fileOf(id), WavFormat{}, samples));
        return samples;
    }
    void requestAndServe(SoundId id) {
        requestSound(id);
        pass();
    }

    static int voicesInUse() {
        int n = 0;
        for (const SoundVoice& v : gSoundVoices) n += v.inUse;
        return n;
    }

    TempDir folder;
};
