// Wave-out devices on the virtual clock: a queued buffer plays for as long as
// its length takes at the format's byte rate, and each write is recorded.
#include "HeadlessClock.h"
#include "platform/HeadlessAudio.h"

#include "../common/ThreadFaults.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace platform {

// One open device, holding at most one queued buffer. Its fields are read and changed only with
// the AudioState mutex held, and it lives from waveOutOpen until waveOutClose deletes it.
struct WaveOut {
    uint32_t deviceId = 0;
    WaveFormat format;
    Event* event = nullptr;
    WaveBuffer* buffer = nullptr;  // queued buffer, or null
    bool paused = false;
    // Counts virtual time for the latest written buffer. It keeps its value after the buffer ends
    // and goes back to zero at the next write.
    uint64_t playedMs = 0;
    size_t play = 0;  // index in the records + 1; 0 none
};

namespace {

struct AudioState {
    std::mutex mutex;  // the sound worker and the game's thread both call in
    uint32_t deviceCount = 1;
    // Called with the mutex held, unlike the two hooks, so a filter must not call back into the
    // functions here that take the lock.
    bool (*accepts)(uint32_t, const WaveFormat&) = nullptr;
    bool prepareFails = false;
    bool writeFails = false;
    void (*openHook)(void*) = nullptr;
    void* openContext = nullptr;
    void (*prepareHook)(void*) = nullptr;
    void* prepareContext = nullptr;
    // Whoever resets the audio system is the game's thread.
    std::thread::id gameThread = std::this_thread::get_id();
    std::vector<WaveOut*> devices;
    std::vector<headless::VoicePlay> plays;
    headless::AudioCounts counts;
};

// Never destroyed: the sound worker may still play while the program ends.
AudioState& audio() {
    static AudioState& s = *new AudioState;
    return s;
}

// Looks the handle up by pointer value without dereferencing it, so a handle that was already
// closed is refused rather than read. Each refusal, null included, adds to badHandleCalls. The
// caller must hold the mutex.
bool isOpen(AudioState& s, WaveOut* device) {
    if (device && std::find(s.devices.begin(), s.devices.end(), device) != s.devices.end()) return true;
    s.counts.badHandleCalls++;
    return false;
}

// Devices keep an index because pushing a new record can move the whole vector. The returned
// pointer is therefore good only until plays next changes. Null means the device has no record,
// either because nothing was written yet or because resetAudio dropped it.
headless::VoicePlay* playOf(AudioState& s, WaveOut* device) {
    if (device->play == 0 || device->play > s.plays.size()) return nullptr;
    return &s.plays[device->play - 1];
}

bool hasPlayed(const WaveOut* d) {
    // A zero byte rate counts as 1, since otherwise a buffer with data would never end.
    // Cross-multiplying avoids rounding: at 176400 bytes per second a 17640-byte buffer is done at
    // 100 ms (17640000 on both sides) but not at 99. The buffer must not be null here.
    uint64_t rate = d->format.avgBytesPerSec ? d->format.avgBytesPerSec : 1;
    return d->playedMs * rate >= static_cast<uint64_t>(d->buffer->length) * 1000;
}

// Ends the queued buffer: marks it done and tells the device's event.
void finishBuffer(AudioState& s, WaveOut* d, bool reset) {
    // With nothing queued the event stays untouched, so resetting an idle device signals nobody.
    if (!d->buffer) return;
    uint32_t flags = d->buffer->flags.load();
    // The other bits are kept, so a finished buffer stays prepared and can be written again
    // without another waveOutPrepare.
    d->buffer->flags.store((flags & ~static_cast<uint32_t>(WaveBufferQueued)) | WaveBufferDone);
    d->buffer = nullptr;
    if (headless::VoicePlay* p = playOf(s, d)) {
        p->playedMs = static_cast<uint32_t>(d->playedMs);
        if (reset)
            p->wasReset = true;
        else
            p->finished = true;
    }
    // Signalled last, so a thread woken by the event already finds the buffer marked done.
    if (d->event) setEvent(d->event);
}

}  // namespace

void waveOutStartup() {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.counts.startups++;
    if (std::this_thread::get_id() != s.gameThread) s.counts.startupsOffGameThread++;
}

uint32_t waveOutDeviceCount() {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.deviceCount;
}

int32_t waveOutOpen(WaveOut** device, uint32_t deviceId, const WaveFormat& format, Event* doneEvent) {
    AudioState& s = audio();
    void (*hook)(void*) = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        hook = s.openHook;
        context = s.openContext;
    }
    // Runs with the mutex released, so the hook may itself call wave-out functions. It runs on
    // every open, even one that is then refused.
    if (hook) hook(context);
    if (!device) return WaveFailed;
    *device = nullptr;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (deviceId >= s.deviceCount) {
        s.counts.refusedOpens++;
        return WaveBadDevice;
    }
    // An installed filter replaces the isPlayablePcm check entirely; it does not add to it.
    bool accepted = s.accepts ? s.accepts(deviceId, format) : isPlayablePcm(format);
    if (!accepted) {
        s.counts.refusedOpens++;
        return WaveBadFormat;
    }
    WaveOut* d = new (std::nothrow) WaveOut;
    if (!d) return WaveNoMemory;
    d->deviceId = deviceId;
    d->format = format;
    d->event = doneEvent;
    s.devices.push_back(d);
    s.counts.opens++;
    s.counts.openDevices++;
    *device = d;
    return WaveOk;
}

int32_t waveOutPrepare(WaveOut* device, WaveBuffer* buffer) {
    AudioState& s = audio();
    void (*hook)(void*) = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        hook = s.prepareHook;
        context = s.prepareContext;
    }
    if (hook) hook(context);
    std::lock_guard<std::mutex> lock(s.mutex);
    // Checked after the hook rather than before, because the hook may have closed this device.
    if (!isOpen(s, device) || !buffer) return WaveBadHandle;
    if (s.prepareFails) return WaveFailed;
    buffer->flags.fetch_or(WaveBufferPrepared);
    return WaveOk;
}

// Queues one buffer and starts a new record for it. The checks run in a fixed order, so a second
// write on a busy device reports WaveStillPlaying even when writeFails is set.
int32_t waveOutWrite(WaveOut* device, WaveBuffer* buffer) {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isOpen(s, device) || !buffer) return WaveBadHandle;
    if (!(buffer->flags.load() & WaveBufferPrepared)) return WaveUnprepared;
    if (device->buffer) return WaveStillPlaying;
    if (s.writeFails) return WaveFailed;
    headless::VoicePlay play;
    play.deviceId = device->deviceId;
    play.format = device->format;
    // The samples are copied, so the record stays readable after the caller reuses or frees the
    // buffer.
    if (buffer->data && buffer->length) play.data.assign(buffer->data, buffer->data + buffer->length);
    play.doneEvent = device->event;
    play.paused = device->paused;
    s.plays.push_back(std::move(play));
    // The size after the push is the new record's index plus one, which leaves 0 free to mean no
    // record.
    device->play = s.plays.size();
    device->playedMs = 0;
    buffer->flags.store((buffer->flags.load() & ~static_cast<uint32_t>(WaveBufferDone)) | WaveBufferQueued);
    device->buffer = buffer;
    // An empty buffer ends within the write itself, even on a paused device, and its event is set
    // before the call returns.
    if (buffer->length == 0) finishBuffer(s, device, false);
    return WaveOk;
}

int32_t waveOutPause(WaveOut* device) {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isOpen(s, device)) return WaveBadHandle;
    device->paused = true;
    // The device stays paused either way, so a later write starts out paused. The record changes
    // only while its buffer is queued, which leaves finished plays as they were.
    if (headless::VoicePlay* p = playOf(s, device); p && device->buffer) {
        p->pauses++;
        p->paused = true;
    }
    return WaveOk;
}

int32_t waveOutRestart(WaveOut* device) {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isOpen(s, device)) return WaveBadHandle;
    device->paused = false;
    if (headless::VoicePlay* p = playOf(s, device); p && device->buffer) {
        p->restarts++;
        p->paused = false;
    }
    return WaveOk;
}

int32_t waveOutReset(WaveOut* device) {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isOpen(s, device)) return WaveBadHandle;
    device->paused = false;
    // Must come before finishBuffer, which clears device->buffer and would make this test fail.
    if (headless::VoicePlay* p = playOf(s, device); p && device->buffer) p->paused = false;
    finishBuffer(s, device, true);
    return WaveOk;
}

int32_t waveOutUnprepare(WaveOut* device, WaveBuffer* buffer) {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isOpen(s, device) || !buffer) return WaveBadHandle;
    // A queued buffer has to play out or be reset before it can be unprepared.
    if (buffer->flags.load() & WaveBufferQueued) return WaveStillPlaying;
    buffer->flags.fetch_and(~static_cast<uint32_t>(WaveBufferPrepared));
    return WaveOk;
}

int32_t waveOutClose(WaveOut* device) {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isOpen(s, device)) return WaveBadHandle;
    if (device->buffer) {
        s.counts.closesWhileQueued++;
        finishBuffer(s, device, true);
    }
    // Marks the device's latest record even when that play ended long before the close.
    if (headless::VoicePlay* p = playOf(s, device)) p->closed = true;
    s.devices.erase(std::find(s.devices.begin(), s.devices.end(), device));
    s.counts.closes++;
    s.counts.openDevices--;
    // Frees only the device; the buffer and the event stay with the caller.
    delete device;
    return WaveOk;
}

namespace headless {

// Restores the default settings and makes the calling thread the game thread. Open devices stay
// open with their queued buffers and pause state.
void resetAudio() {
    setMutexCreationFails(false);
    setThreadStartFails(false);
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.deviceCount = 1;
    s.accepts = nullptr;
    s.prepareFails = false;
    s.writeFails = false;
    s.openHook = nullptr;
    s.openContext = nullptr;
    s.prepareHook = nullptr;
    s.prepareContext = nullptr;
    s.gameThread = std::this_thread::get_id();
    s.plays.clear();
    // Old indexes would otherwise point at unrelated records once new plays are added. A buffer
    // still queued plays on and signals its event, but leaves no record.
    for (WaveOut* d : s.devices) d->play = 0;
    s.counts = AudioCounts{};
    // Devices that survive the reset are counted again, so later closes bring the number down to
    // zero and not below.
    s.counts.openDevices = static_cast<int>(s.devices.size());
}

void setWaveDeviceCount(uint32_t count) {
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().deviceCount = count;
}

void setFormatFilter(bool (*accepts)(uint32_t, const WaveFormat&)) {
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().accepts = accepts;
}

void setPrepareFails(bool fails) {
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().prepareFails = fails;
}

void setWriteFails(bool fails) {
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().writeFails = fails;
}

void setOpenHook(void (*hook)(void*), void* context) {
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().openHook = hook;
    audio().openContext = context;
}

void setPrepareHook(void (*hook)(void*), void* context) {
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().prepareHook = hook;
    audio().prepareContext = context;
}

void setMutexCreationFails(bool fails) { platform::internal::gMutexCreationFails.store(fails); }

void setThreadStartFails(bool fails) {
    static bool failing = false;
    static pthread_attr_t saved;
    // A repeated call must do nothing: a second true would save the huge size as the one to
    // restore.
    if (fails == failing) return;
    if (fails) {
        if (pthread_getattr_default_np(&saved) != 0) return;
        // No thread can get a stack this large, so every start fails as it
        // does when the system has no thread to give.
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        // Clearing the low 16 bits keeps the size a multiple of 65536, and so of the usual page
        // sizes.
        pthread_attr_setstacksize(&huge, (SIZE_MAX / 4) & ~static_cast<size_t>(0xFFFF));
        failing = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
        if (!failing) pthread_attr_destroy(&saved);
    } else {
        pthread_setattr_default_np(&saved);
        pthread_attr_destroy(&saved);
        failing = false;
    }
}

std::vector<VoicePlay> voicePlays() {
    std::lock_guard<std::mutex> lock(audio().mutex);
    AudioState& s = audio();
    std::vector<VoicePlay> out = s.plays;
    // Records get playedMs only when a buffer ends, so progress of buffers still queued is filled
    // in here, in the copy alone.
    for (WaveOut* d : s.devices)
        if (d->buffer && d->play && d->play <= out.size()) out[d->play - 1].playedMs = static_cast<uint32_t>(d->playedMs);
    return out;
}

PlayRecordSize playRecordSize() {
    std::lock_guard<std::mutex> lock(audio().mutex);
    PlayRecordSize size;
    size.plays = audio().plays.size();
    for (const VoicePlay& p : audio().plays) size.sampleBytes += p.data.size();
    return size;
}

AudioCounts audioCounts() {
    std::lock_guard<std::mutex> lock(audio().mutex);
    return audio().counts;
}

int playingBuffers() {
    std::lock_guard<std::mutex> lock(audio().mutex);
    int n = 0;
    for (WaveOut* d : audio().devices) n += d->buffer && !d->paused;
    return n;
}

namespace internal {

// Moves every unpaused device forward by one step. The recorded time can overshoot the buffer: a
// 100 ms buffer advanced in 16 ms steps ends on the seventh, with playedMs at 112. The excess is
// not carried into the next buffer.
void advanceVoices(uint32_t ms) {
    AudioState& s = audio();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (WaveOut* d : s.devices) {
        if (!d->buffer || d->paused) continue;
        d->playedMs += ms;
        if (hasPlayed(d)) finishBuffer(s, d, false);
    }
}

void resetVoices() { resetAudio(); }

// Must be paired with unlockVoices on the same thread. The mutex is not recursive, so between the
// two that thread must not call advanceVoices or anything else here that locks.
void lockVoices() { audio().mutex.lock(); }
void unlockVoices() { audio().mutex.unlock(); }

}  // namespace internal

}  // namespace headless

}  // namespace platform
