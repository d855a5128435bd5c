#include "core/SoundPlayer.h"

#include "platform/Platform.h"

// Voices come with the sound worker; until then the player is silent.
uint8_t gSoundEnabled = 1;

void requestSound(SoundId id) { platform::debugPrint("Request for play sound id: %d...\n", id); }
void stopSound(SoundId) {}
void stopAllSounds() {}
int32_t isAnySoundPlaying() { return 0; }
int32_t isSoundPlaying(SoundId) { return 0; }
void pauseSoundVoices() {}
void resumeSoundVoices() {}

SoundPlayer::SoundPlayer() {}
SoundPlayer::~SoundPlayer() {}
