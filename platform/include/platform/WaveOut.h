// Wave-out voices: each open device plays PCM buffers handed to it, one at a
// time, and marks a buffer done when it has played or was reset. The SDL
// backend mixes every open device into one audio stream; the headless one
// plays them on the virtual clock.
#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <cstdint>

namespace platform {

struct WaveOut;

// The PCM format of a device, as a sound file's header gives it.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

constexpr uint16_t kWaveFormatPcm = 1;

// Buffer flags. The device sets Done (and clears Queued) when the buffer has
// played to its end or the device was reset.
enum WaveBufferFlag : uint32_t {
    WaveBufferDone = 0x01,
    WaveBufferPrepared = 0x02,
    WaveBufferQueued = 0x10,
};

// One buffer of samples. The caller owns the data; the device reads it from
// the write until the buffer is done, and sets the flags from its own thread.
struct WaveBuffer {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    std::atomic<uint32_t> flags{0};
};

enum WaveResult : int32_t {
    WaveOk = 0,
    WaveBadDevice = -1,
    WaveBadFormat = -2,
    WaveBadHandle = -3,
    WaveNoMemory = -4,
    WaveStillPlaying = -5,
    WaveUnprepared = -6,
    WaveFailed = -7,
};

// Plain PCM that both backends can play: 8 or 16 bits, one or two channels,
// a rate, and block and byte rates that agree with them.
inline bool isPlayablePcm(const WaveFormat& f) {
    if (f.formatTag != kWaveFormatPcm) return false;
    if (f.channels < 1 || f.channels > 2) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.samplesPerSec < 1000 || f.samplesPerSec > 192000) return false;
    if (f.blockAlign != f.channels * (f.bitsPerSample / 8)) return false;
    return f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

// Sets up the audio system; called once on the window's thread before any
// other wave-out call. Later calls do nothing.
void waveOutStartup();
// Number of device ids that waveOutOpen takes (0 when there is no audio);
// only reads what waveOutStartup found.
uint32_t waveOutDeviceCount();
// Opens device id for the format; the event is set whenever a buffer of
// the device becomes done. WaveBadFormat when the device refuses the format.
int32_t waveOutOpen(WaveOut** device, uint32_t deviceId, const WaveFormat& format, Event* doneEvent);
// Gets the buffer ready for the device; this may convert all its samples and
// take long, so it is never called while holding a lock another thread waits on.
int32_t waveOutPrepare(WaveOut* device, WaveBuffer* buffer);
// Queues a prepared buffer; a device plays one buffer at a time. Quick: the
// prepared samples are only handed over.
int32_t waveOutWrite(WaveOut* device, WaveBuffer* buffer);
int32_t waveOutPause(WaveOut* device);
int32_t waveOutRestart(WaveOut* device);
// Stops playback and marks the buffer done; the device is no longer paused.
int32_t waveOutReset(WaveOut* device);
// WaveStillPlaying while the buffer is queued.
int32_t waveOutUnprepare(WaveOut* device, WaveBuffer* buffer);
// Closes the device; a buffer still queued is dropped (marked done) first,
// so the device never reads it again.
int32_t waveOutClose(WaveOut* device);

}  // namespace platform
