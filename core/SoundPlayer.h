// The sound player: requests by sound id, five voices, one worker thread.
#pragma once

#include <cstdint>

using SoundId = int32_t;

extern uint8_t gSoundEnabled;

void requestSound(SoundId id);
void stopSound(SoundId id);
void stopAllSounds();
int32_t isAnySoundPlaying();
int32_t isSoundPlaying(SoundId id);
void pauseSoundVoices();
void resumeSoundVoices();

struct SoundPlayer {
    SoundPlayer();
    virtual ~SoundPlayer();
};
