// Wave-out voices on SDL audio: one output stream whose callback mixes every
// open device. Each buffer is converted to the stream's format when it is
// written, so the callback only adds samples.
#include "platform/WaveOut.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {

struct WaveOut {
    WaveFormat format;
    Event* event = nullptr;
    WaveBuffer* buffer = nullptr;  // queued buffer, or null
    Uint8* samples = nullptr;      // the buffer in the stream's format
    size_t size = 0;
    size_t position = 0;
    bool paused = false;
    WaveOut* next = nullptr;
};

namespace {

struct Mixer {
    std::mutex setup;
    bool tried = false;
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

// Opens the output stream the first time a voice needs it.
bool ensureMixer() {
    std::lock_guard<std::mutex> lock(gMixer.setup);
    if (gMixer.tried) return gMixer.device != 0;
    gMixer.tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = mixVoices;
    gMixer.device = SDL_OpenAudioDevice(nullptr, 0, &want, &gMixer.spec, 0);
    if (!gMixer.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    std::atexit(closeMixer);
    SDL_PauseAudioDevice(gMixer.device, 0);
    return true;
}

SDL_AudioFormat sdlFormatOf(const WaveFormat& f) { return f.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

struct DeviceLock {
    DeviceLock() { SDL_LockAudioDevice(gMixer.device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(gMixer.device); }
};

}  // namespace

uint32_t waveOutDeviceCount() { return ensureMixer() ? 1 : 0; }

int32_t waveOutOpen(WaveOut** device, uint32_t deviceId, const WaveFormat& format, Event* doneEvent) {
    if (!device) return WaveFailed;
    *device = nullptr;
    if (deviceId != 0 || !ensureMixer()) return WaveBadDevice;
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
    buffer->flags.fetch_or(WaveBufferPrepared);
    return WaveOk;
}

int32_t waveOutWrite(WaveOut* device, WaveBuffer* buffer) {
    if (!device || !buffer) return WaveBadHandle;
    if (!(buffer->flags.load() & WaveBufferPrepared)) return WaveUnprepared;
    {
        DeviceLock lock;
        if (device->buffer) return WaveStillPlaying;
    }
    // Whole sample frames only, converted outside the callback's lock.
    const WaveFormat& f = device->format;
    size_t bytes = buffer->data ? buffer->length - buffer->length % f.blockAlign : 0;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, sdlFormatOf(f), static_cast<Uint8>(f.channels), static_cast<int>(f.samplesPerSec),
                          gMixer.spec.format, gMixer.spec.channels, gMixer.spec.freq) < 0)
        return WaveFailed;
    if (bytes > static_cast<size_t>(INT32_MAX / (cvt.len_mult > 0 ? cvt.len_mult : 1))) return WaveNoMemory;
    Uint8* samples = static_cast<Uint8*>(SDL_malloc(bytes * static_cast<size_t>(cvt.len_mult) + 1));
    if (!samples) return WaveNoMemory;
    if (bytes) std::memcpy(samples, buffer->data, bytes);
    size_t size = bytes;
    if (cvt.needed && bytes) {
        cvt.buf = samples;
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            SDL_free(samples);
            return WaveFailed;
        }
        size = static_cast<size_t>(cvt.len_cvt);
    }
    Uint8* old = nullptr;
    {
        DeviceLock lock;
        old = device->samples;
        device->samples = samples;
        device->size = size;
        device->position = 0;
        buffer->flags.store((buffer->flags.load() & ~static_cast<uint32_t>(WaveBufferDone)) | WaveBufferQueued);
        device->buffer = buffer;
        if (size == 0) finishBuffer(device);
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
    if (buffer->flags.load() & WaveBufferQueued) return WaveStillPlaying;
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
    delete device;
    return WaveOk;
}

}  // namespace platform
