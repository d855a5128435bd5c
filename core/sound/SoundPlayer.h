// The sound player: requests by sound id, five voices, one worker thread.
// The game thread writes the request word and the switch and stops, pauses
// and restarts voices; the worker claims, starts and releases them.
#pragma once

#include <atomic>
#include <cstdint>

using SoundId = int32_t;

constexpr int32_t kSoundCount = 45;
constexpr int32_t kSoundVoiceCount = 5;

// File names by sound id; ids 1 to 3 are empty.
extern const char16_t* const SoundFileTable[kSoundCount];

// 1 while sound is on. While it is 0 requests are ignored, the worker idles
// and nothing counts as playing. The game thread writes it, both threads read.
extern std::atomic<uint8_t> gSoundEnabled;
// The volume word: 80 with sound on, 0 off; 80 at every start. Game thread only.
extern int32_t gSoundVolume;
// The one pending request, -1 for none; the worker takes it with an exchange.
extern std::atomic<int32_t> gPendingSoundId;
// Non-zero while the worker is to run; clearing it ends the worker.
extern std::atomic<uint32_t> gSoundThreadId;

void requestSound(SoundId id);
void stopSound(SoundId id);
void stopAllSounds();
int32_t isAnySoundPlaying();
int32_t isSoundPlaying(SoundId id);
void pauseSoundVoices();
void resumeSoundVoices();

// The worker thread's body and its release of every finished voice.
void soundWorker(void* unused);
void reclaimFinishedVoices();
// The file name of a sound id; the empty name for ids without a file.
const char16_t* soundFileName(SoundId id);

// Starts the worker with the game and ends it with the game.
struct SoundPlayer {
    SoundPlayer();
    virtual ~SoundPlayer();
};
