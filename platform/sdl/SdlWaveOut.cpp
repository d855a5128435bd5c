// Wave-out voices on SDL audio: one output stream whose callback mixes every
// open device. Each buffer is converted to the stream's format when it is
// prepared, so a write only hands it over and the callback only adds samples.
#include "platform/WaveOut.h"

#include <SDL.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {

struct WaveOut {
    WaveFormat format;
    Event* event = nullptr;
    WaveBuffer* buffer = nullptr;  // queued buffer, or null
    Uint8* samples = nullptr;      // the written buffer in the stream's format
    size_t size = 0;
    size_t position = 0;
    WaveBuffer* written = nullptr;  // the buffer those samples belong to
    Uint8* prepared = nullptr;      // converted by the last prepare, not yet written
    size_t preparedSize = 0;
    WaveBuffer* preparedFor = nullptr;
    bool paused = false;
    WaveOut* next = nullptr;
};

namespace {

struct Mixer {
    std::mutex setup;
    bool tried = false;
    std::atomic<bool> ready{false};  // set once the stream plays
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    WaveOut* voices = nullptr;  // changed only with the device locked
};

Mixer gMixer;

// With the device locked: the buffer is done and its event told.
void finishBuffer(WaveOut* v) {
    if (!v->buffer) return;
    uint32_t flags = v->buffer->flags.load();
    v->buffer->flags.store((flags & ~static_cast<uint32_t>(WaveBufferQueued)) | WaveBufferDone);
    v->buffer = nullptr;
    if (v->event) setEvent(v->event);
}

void SDLCALL mixVoices(void*, Uint8* stream, int length) {
    SDL_memset(stream, gMixer.spec.silence, static_cast<size_t>(length));
    for (WaveOut* v = gMixer.voices; v; v = v->next) {
        if (!v->buffer || v->paused) continue;
        size_t n = v->size - v->position;
        if (n > static_cast<size_t>(length)) n = static_cast<size_t>(length);
        if (n) SDL_MixAudioFormat(stream, v->samples + v->position, gMixer.spec.format, static_cast<Uint32>(n), SDL_MIX_MAXVOLUME);
        v->position += n;
        if (v->position >= v->size) finishBuffer(v);
    }
}

void closeMixer() {
    if (gMixer.device) SDL_CloseAudioDevice(gMixer.device);
    gMixer.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Opens the output stream; the first call decides.
void startMixer() {
    std::lock_guard<std::mutex> lock(gMixer.setup);
    if (gMixer.tried) return;
    gMixer.tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = mixVoices;
    gMixer.device = SDL_OpenAudioDevice(nullptr, 0, &want, &gMixer.spec, 0);
    if (!gMixer.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    std::atexit(closeMixer);
    SDL_PauseAudioDevice(gMixer.device, 0);
    gMixer.ready.store(true);
}

bool mixerReady() { return gMixer.ready.load(); }

SDL_AudioFormat sdlFormatOf(const WaveFormat& f) { return f.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

struct DeviceLock {
    DeviceLock() { SDL_LockAudioDevice(gMixer.device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(gMixer.device); }
};

// Converts whole sample frames to the stream's format in pieces, into one
// block sized from the rate ratio. Null when there is no memory.
Uint8* convertSamples(const WaveFormat& f, const Uint8* data, size_t bytes, size_t* outSize) {
    *outSize = 0;
    size_t frames = bytes / f.blockAlign;
    size_t outFrameBytes = static_cast<size_t>(gMixer.spec.channels) * (SDL_AUDIO_BITSIZE(gMixer.spec.format) / 8);
    // The resampler may give a few frames more than the ratio when flushed;
    // anything past the room is its silent tail.
    uint64_t outFrames = (static_cast<uint64_t>(frames) * static_cast<uint64_t>(gMixer.spec.freq) + f.samplesPerSec - 1) /
                             f.samplesPerSec + 1024;
    if (outFrames > static_cast<uint64_t>(INT_MAX) / outFrameBytes) return nullptr;
    size_t capacity = static_cast<size_t>(outFrames) * outFrameBytes;
    Uint8* out = static_cast<Uint8*>(SDL_malloc(capacity));
    if (!out) return nullptr;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(sdlFormatOf(f), static_cast<Uint8>(f.channels), static_cast<int>(f.samplesPerSec),
                           gMixer.spec.format, gMixer.spec.channels, gMixer.spec.freq);
    if (!stream) {
        SDL_free(out);
        return nullptr;
    }
    constexpr size_t kPiece = 32768;
    size_t input = frames * f.blockAlign;
    size_t at = 0;
    size_t used = 0;
    bool ok = true;
    bool flushed = false;
    while (ok && !flushed) {
        if (at < input) {
            size_t n = input - at < kPiece ? input - at : kPiece;
            ok = SDL_AudioStreamPut(stream, data + at, static_cast<int>(n)) == 0;
            at += n;
        } else {
            ok = SDL_AudioStreamFlush(stream) == 0;
            flushed = true;
        }
        while (ok && used < capacity && SDL_AudioStreamAvailable(stream) > 0) {
            int got = SDL_AudioStreamGet(stream, out + used, static_cast<int>(capacity - used));
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            used += static_cast<size_t>(got);
        }
    }
    SDL_FreeAudioStream(stream);
    if (!ok) {
        SDL_free(out);
        return nullptr;
    }
    *outSize = used - used % outFrameBytes;
    return out;
}

}  // namespace

void waveOutStartup() { startMixer(); }

uint32_t waveOutDeviceCount() { return mixerReady() ? 1 : 0; }

int32_t waveOutOpen(WaveOut** device, uint32_t deviceId, const WaveFormat& format, Event* doneEvent) {
    if (!device) return WaveFailed;
    *device = nullptr;
    if (deviceId != 0 || !mixerReady()) return WaveBadDevice;
    if (!isPlayablePcm(format)) return WaveBadFormat;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, sdlFormatOf(format), static_cast<Uint8>(format.channels),
                          static_cast<int>(format.samplesPerSec), gMixer.spec.format, gMixer.spec.channels,
                          gMixer.spec.freq) < 0)
        return WaveBadFormat;
    WaveOut* v = new (std::nothrow) WaveOut;
    if (!v) return WaveNoMemory;
    v->format = format;
    v->event = doneEvent;
    DeviceLock lock;
    v->next = gMixer.voices;
    gMixer.voices = v;
    *device = v;
    return WaveOk;
}

int32_t waveOutPrepare(WaveOut* device, WaveBuffer* buffer) {
    if (!device || !buffer) return WaveBadHandle;
    {
        DeviceLock lock;
        if (device->buffer == buffer) return WaveStillPlaying;
    }
    size_t size = 0;
    Uint8* samples = nullptr;
    if (buffer->data && buffer->length >= device->format.blockAlign) {
        samples = convertSamples(device->format, buffer->data, buffer->length, &size);
        if (!samples) return WaveNoMemory;
    }
    Uint8* old = nullptr;
    {
        DeviceLock lock;
        old = device->prepared;
        device->prepared = samples;
        device->preparedSize = size;
        device->preparedFor = buffer;
    }
    SDL_free(old);
    buffer->flags.fetch_or(WaveBufferPrepared);
    return WaveOk;
}

int32_t waveOutWrite(WaveOut* device, WaveBuffer* buffer) {
    if (!device || !buffer) return WaveBadHandle;
    if (!(buffer->flags.load() & WaveBufferPrepared)) return WaveUnprepared;
    Uint8* old = nullptr;
    {
        DeviceLock lock;
        if (device->buffer) return WaveStillPlaying;
        if (device->preparedFor == buffer) {
            old = device->samples;
            device->samples = device->prepared;
            device->size = device->preparedSize;
            device->written = buffer;
            device->prepared = nullptr;
            device->preparedSize = 0;
            device->preparedFor = nullptr;
        } else if (device->written != buffer) {
            // Prepared for another device, or its samples are gone.
            return WaveUnprepared;
        }
        device->position = 0;
        buffer->flags.store((buffer->flags.load() & ~static_cast<uint32_t>(WaveBufferDone)) | WaveBufferQueued);
        device->buffer = buffer;
        if (device->size == 0) finishBuffer(device);
    }
    SDL_free(old);
    return WaveOk;
}

int32_t waveOutPause(WaveOut* device) {
    if (!device) return WaveBadHandle;
    DeviceLock lock;
    device->paused = true;
    return WaveOk;
}

int32_t waveOutRestart(WaveOut* device) {
    if (!device) return WaveBadHandle;
    DeviceLock lock;
    device->paused = false;
    return WaveOk;
}

int32_t waveOutReset(WaveOut* device) {
    if (!device) return WaveBadHandle;
    DeviceLock lock;
    device->paused = false;
    finishBuffer(device);
    return WaveOk;
}

int32_t waveOutUnprepare(WaveOut* device, WaveBuffer* buffer) {
    if (!device || !buffer) return WaveBadHandle;
    Uint8* freed[2] = {nullptr, nullptr};
    {
        DeviceLock lock;
        if (buffer->flags.load() & WaveBufferQueued) return WaveStillPlaying;
        // The buffer's converted samples go with its preparation.
        if (device->preparedFor == buffer) {
            freed[0] = device->prepared;
            device->prepared = nullptr;
            device->preparedSize = 0;
            device->preparedFor = nullptr;
        }
        if (device->written == buffer) {
            freed[1] = device->samples;
            device->samples = nullptr;
            device->size = 0;
            device->written = nullptr;
        }
    }
    SDL_free(freed[0]);
    SDL_free(freed[1]);
    buffer->flags.fetch_and(~static_cast<uint32_t>(WaveBufferPrepared));
    return WaveOk;
}

int32_t waveOutClose(WaveOut* device) {
    if (!device) return WaveBadHandle;
    {
        DeviceLock lock;
        finishBuffer(device);
        for (WaveOut** p = &gMixer.voices; *p; p = &(*p)->next)
            if (*p == device) {
                *p = device->next;
                break;
            }
    }
    SDL_free(device->samples);
    SDL_free(device->prepared);
    delete device;
    return WaveOk;
}

}  // namespace platform
