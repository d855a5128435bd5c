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
    want.format = AUDIO_S16SYS;  // the voices are converted to this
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

struct DeviceLock {
    DeviceLock() { SDL_LockAudioDevice(gMixer.device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(gMixer.device); }
};

// One sample of a frame as 16 bits.
int32_t sampleAt(const Uint8* frame, const WaveFormat& f, uint32_t channel) {
    if (channel >= f.channels) channel = f.channels - 1u;
    if (f.bitsPerSample == 8) return (static_cast<int32_t>(frame[channel]) - 128) * 256;
    const Uint8* p = frame + channel * 2u;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Converts whole sample frames to the stream's 16-bit samples at its rate,
// by linear interpolation, into one block sized from the rate ratio. Null
// when there is no memory.
Uint8* convertSamples(const WaveFormat& f, const Uint8* data, size_t bytes, size_t* outSize) {
    *outSize = 0;
    uint64_t frames = bytes / f.blockAlign;
    uint64_t inRate = f.samplesPerSec;
    uint64_t outRate = static_cast<uint64_t>(gMixer.spec.freq);
    uint32_t outChannels = gMixer.spec.channels;
    uint64_t outFrames = (frames * outRate + inRate - 1) / inRate;
    uint64_t frameBytes = static_cast<uint64_t>(outChannels) * sizeof(Sint16);
    if (outFrames == 0 || outFrames > static_cast<uint64_t>(INT_MAX) / frameBytes) return nullptr;
    Sint16* out = static_cast<Sint16*>(SDL_malloc(static_cast<size_t>(outFrames * frameBytes)));
    if (!out) return nullptr;
    // Output frame j sits at input frame j * inRate / outRate: whole part in
    // `at`, remainder in `rest`, stepped exactly; the remainder becomes a
    // 16-bit weight through a reciprocal, rounded up so that halves come out
    // exact (the weight still stays below 65536).
    uint64_t at = 0;
    uint64_t rest = 0;
    uint64_t reciprocal = ((static_cast<uint64_t>(1) << 48) + outRate - 1) / outRate;
    Sint16* o = out;
    for (uint64_t j = 0; j < outFrames; j++) {
        const Uint8* a = data + at * f.blockAlign;
        const Uint8* b = at + 1 < frames ? a + f.blockAlign : a;
        int32_t weight = static_cast<int32_t>((rest * reciprocal) >> 32);
        for (uint32_t c = 0; c < outChannels; c++) {
            int32_t va;
            int32_t vb;
            if (outChannels == 1 && f.channels == 2) {
                va = (sampleAt(a, f, 0) + sampleAt(a, f, 1)) / 2;
                vb = (sampleAt(b, f, 0) + sampleAt(b, f, 1)) / 2;
            } else {
                va = sampleAt(a, f, c);
                vb = sampleAt(b, f, c);
            }
            *o++ = static_cast<Sint16>(va + (((vb - va) * weight) >> 16));
        }
        rest += inRate;
        while (rest >= outRate) {
            rest -= outRate;
            at++;
        }
    }
    *outSize = static_cast<size_t>(outFrames * frameBytes);
    return reinterpret_cast<Uint8*>(out);
}

}  // namespace

void waveOutStartup() { startMixer(); }

uint32_t waveOutDeviceCount() { return mixerReady() ? 1 : 0; }

int32_t waveOutOpen(WaveOut** device, uint32_t deviceId, const WaveFormat& format, Event* doneEvent) {
    if (!device) return WaveFailed;
    *device = nullptr;
    if (deviceId != 0 || !mixerReady()) return WaveBadDevice;
    if (!isPlayablePcm(format)) return WaveBadFormat;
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
