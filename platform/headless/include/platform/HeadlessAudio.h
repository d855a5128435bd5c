// Controls of the headless wave-out devices. A device plays its buffer on the
// virtual clock (sleeps of the game's thread and advanceClock) at the byte
// rate of its format, and every buffer written is recorded. Only tests use
// this header.
#pragma once

#include "platform/WaveOut.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::headless {

// One buffer written to a device, from its write to its end.
struct VoicePlay {
    uint32_t deviceId = 0;
    WaveFormat format;
    std::vector<uint8_t> data;  // the bytes as written
    const Event* doneEvent = nullptr;
    uint32_t playedMs = 0;      // virtual time it played, pauses left out
    bool finished = false;      // played to its end
    bool wasReset = false;      // stopped by a reset or a close
    bool paused = false;        // its device is paused now
    bool closed = false;        // its device is closed
    int pauses = 0;
    int restarts = 0;
};

struct AudioCounts {
    int opens = 0;           // accepted opens
    int refusedOpens = 0;    // opens refused for the format or the device id
    int closes = 0;
    int openDevices = 0;     // open now
    int closesWhileQueued = 0;
    int badHandleCalls = 0;  // calls with a handle that is not open
    int startups = 0;        // waveOutStartup calls
    int startupsOffGameThread = 0;  // those not on the thread that reset the audio
};

// A fresh audio system: one device id, every playable PCM format accepted,
// no records. Live devices stay open. The calling thread counts as the game's.
void resetAudio();
void setWaveDeviceCount(uint32_t count);
// Decides which device ids accept which formats (null: every playable PCM).
void setFormatFilter(bool (*accepts)(uint32_t deviceId, const WaveFormat& format));
void setPrepareFails(bool fails);
void setWriteFails(bool fails);
// Called inside every waveOutOpen, before the device is opened, on the
// thread that opens it.
void setOpenHook(void (*hook)(void* context), void* context);
// Called inside every waveOutPrepare, before the buffer is prepared, on the
// thread that prepares it (stands for a long conversion).
void setPrepareHook(void (*hook)(void* context), void* context);

// The sound player's own needs: while set, locks cannot be made, or no
// thread can be started at all (a real failure of the system's threads).
// resetAudio clears both.
void setMutexCreationFails(bool fails);
void setThreadStartFails(bool fails);

std::vector<VoicePlay> voicePlays();
// What the record of the plays holds, without a copy of it: the plays and
// the bytes of their samples.
struct PlayRecordSize {
    size_t plays = 0;
    size_t sampleBytes = 0;
};
PlayRecordSize playRecordSize();
AudioCounts audioCounts();
// Buffers queued now that are not paused.
int playingBuffers();

}  // namespace platform::headless
