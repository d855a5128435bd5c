// One of the five voices: a sound file read whole and played once through a
// wave-out device of its own.
#pragma once

#include "core/sound/SoundPlayer.h"
#include "platform/WaveOut.h"

#include <cstdint>
#include <cstdio>

constexpr int32_t kSoundPathLength = 260;
constexpr int32_t kWavHeaderSize = 44;

struct SoundVoice {
    uint8_t inUse = 0;
    platform::WaveOut* device = nullptr;
    platform::WaveBuffer header;  // data owned by the voice
    uint8_t paused = 0;
    char16_t path[kSoundPathLength + 1] = {};
    std::FILE* file = nullptr;
    int32_t length = 0;
    platform::WaveFormat format;
    SoundId id = 0;
    // Set when the game thread resets the voice; a start still loading then
    // gives up instead of playing after the stop.
    uint8_t stopped = 0;

    // 1 when the sound plays, 0 when it could not be started.
    int32_t start(SoundId soundId);
    // Opens the file and takes its format and sample length: 1 or 0.
    int32_t openWav(const char16_t* filePath);
    // The file's path in the program folder; empty when it does not fit.
    const char16_t* buildPath(const char16_t* name);

    bool playing() const { return inUse && !(header.flags.load() & platform::WaveBufferDone); }
    bool finished() const { return inUse && (header.flags.load() & platform::WaveBufferDone); }
};

extern SoundVoice gSoundVoices[kSoundVoiceCount];

// Guards the voices between the game thread and the worker. The worker never
// holds it while it reads a file.
void lockSoundVoices();
void unlockSoundVoices();

struct SoundVoiceLock {
    SoundVoiceLock() { lockSoundVoices(); }
    ~SoundVoiceLock() { unlockSoundVoices(); }
    SoundVoiceLock(const SoundVoiceLock&) = delete;
    SoundVoiceLock& operator=(const SoundVoiceLock&) = delete;
};

// The one event that every voice's device signals.
platform::Event* soundDoneEvent();
