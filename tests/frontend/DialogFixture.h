// The front end over its files with the menus' texts loaded and the sound
// worker held in its sleep, so that a requested sound stays pending for the
// test to read; with helpers for the questions' buttons and the list menus.
#pragma once

#include "core/SharedRuntime.h"
#include "core/sound/SoundPlayer.h"
#include "core/sound/SoundVoice.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/ListMenuScreen.h"
#include "frontend/menus/QuestionScreen.h"
#include "level/Level.h"
#include "level/save/LevelSaveRecord.h"
#include "tests/frontend/FrontendFixture.h"
#include "tools/formats/LevelBlockWriter.h"
#include "tools/formats/SaveFileWriter.h"

#include <string>

class DialogFixture : public FrontendFixture {
protected:
    void SetUp() override {
        FrontendFixture::SetUp();
        platform::headless::setOtherThreads(platform::headless::OtherThreads::Stepped);
        start();
        // Held in its first sleep, the worker takes no request.
        ASSERT_TRUE(platform::headless::waitForOtherThreadSleep());
        LanguagePack* pack = gGame->languagePack;
        pack->sectionFlags[0] = pack->sectionFlags[1] = 1;
        ASSERT_EQ(pack->load(), 0);
        gPendingSoundId = -1;
    }
    void TearDown() override {
        endFakeVoice();
        FrontendFixture::TearDown();
    }

    template <class T, class... Args>
    T* push(Args&&... args) {
        gGame->screenStack.push(gGame, createZeroed<T>(gGame, std::forward<Args>(args)...));
        return top<T>();
    }
    RecordingScreen* pushRecording(const std::string& name, int32_t kind = 0) {
        RecordingScreen* s = makeScreen(log, name, kind);
        gGame->screenStack.push(gGame, s);
        return s;
    }
    // A tap in the middle of the top screen's zone with this id.
    void tapZone(int32_t id) {
        Screen* s = gGame->screenStack.top();
        for (uint32_t i = 0; i < s->zoneCount; i++) {
            const TouchZone* z = s->zones[i];
            if (z->id != id) continue;
            tap((z->left + z->right) / 2, (z->top + z->bottom) / 2);
            return;
        }
        ADD_FAILURE() << "no zone " << id;
    }
    // Ticks until the list has revealed its rows.
    void untilIdle(ListMenuScreen* m) {
        for (int i = 0; i < 12 && m->state != ListMenuScreen::Idle; i++) tick();
        ASSERT_EQ(m->state, ListMenuScreen::Idle);
    }
    // The sound requested since the last call, -1 for none.
    static int32_t requested() { return gPendingSoundId.exchange(-1); }

    // Voice 0 counts as playing until endFakeVoice, whatever resets it.
    static void startFakeVoice() {
        gSoundVoices[0].inUse = 1;
        gSoundVoices[0].id = 7;
        gSoundVoices[0].header.flags.store(0);
    }
    static void endFakeVoice() {
        gSoundVoices[0].inUse = 0;
        gSoundVoices[0].id = -1;
        gSoundVoices[0].stopped = 0;
    }

    // The header bytes of the committed level block (zeros past its end).
    std::array<uint8_t, kLevelSaveHeaderSize> blockHead() {
        std::array<uint8_t, kLevelSaveHeaderSize> head{};
        peekLevelSaveHeader(gGame->saveBuffer, head.data());
        return head;
    }
    // The committed body of the save buffer.
    Bytes body() {
        const SaveBuffer* b = gGame->saveBuffer;
        const uint16_t n = static_cast<uint16_t>(gGame->saveBuffer->blockLength());
        return Bytes(b->record + kSaveRecordHeadSize, b->record + kSaveRecordHeadSize + n);
    }
    // "data.sav" as the game would write it from the buffer as it stands.
    Bytes fileOfBuffer() { return saveFileBytes(saveRecord(body())); }
};
