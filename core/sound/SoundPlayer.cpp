#include "core/sound/SoundPlayer.h"

#include "core/Memory.h"
#include "core/sound/SoundVoice.h"
#include "platform/Platform.h"
#include "platform/WaveOut.h"

const char16_t* const SoundFileTable[kSoundCount] = {
    u"sfx_checkpoint.wav",
    u"",
    u"",
    u"",
    u"sfx_button.wav",
    u"sfx_veshar_dies_argh_3.wav",
    u"sfx_veshar_fall_dies.wav",
    u"sfx_veshar_hurt_1.wav",
    u"sfx_veshar_pickup_crate.wav",
    u"sfx_veshar_strike_1.wav",
    u"sfx_footstep_grass_1.wav",
    u"sfx_jump_start.wav",
    u"sfx_kick_impact.wav",
    u"sfx_land_grass.wav",
    u"sfx_wallride_loop.wav",
    u"sfx_ceramic_jar_break.wav",
    u"sfx_kill_dagger_1.wav",
    u"sfx_kill_sword_1.wav",
    u"sfx_sword_1.wav",
    u"sfx_wooden_kiosk_break.wav",
    u"sfx_wooden_smallobject_break.wav",
    u"sfx_menu_confirm.wav",
    u"sfx_guard_fall_ledge.wav",
    u"sfx_guard_hurt_1.wav",
    u"sfx_NPC_falling_female.wav",
    u"sfx_npc_yelling_1.wav",
    u"sfx_draw_sword_2.wav",
    u"sfx_explosive_bombs.wav",
    u"sfx_fireball_loop.wav",
    u"sfx_fireball_impact.wav",
    u"sfx_grapling_hook.wav",
    u"sfx_sword_spar_1.wav",
    u"sfx_arrow_woosh_1.wav",
    u"sfx_snake_dies.wav",
    u"sfx_crossbow_fire_1.wav",
    u"m_title.wav",
    u"m_combat.wav",
    u"m_tolmar_level_music.wav",
    u"m_quenlith_level_music.wav",
    u"m_velm_level_music.wav",
    u"m_sarnovale_level_music.wav",
    u"m_dead.wav",
    u"m_minigame_pickpocketing.wav",
    u"m_lose.wav",
    u"m_minigame_win.wav",
};

std::atomic<uint8_t> gSoundEnabled{1};
int32_t gSoundVolume = 80;
std::atomic<int32_t> gPendingSoundId{-1};
std::atomic<uint32_t> gSoundThreadId{0};

SoundVoice gSoundVoices[kSoundVoiceCount];

namespace {

platform::Thread* gSoundThread = nullptr;
platform::Event* gSoundDoneEvent = nullptr;
std::atomic<uint32_t> gLastThreadId{0};
// Made by the player before its worker starts and destroyed after the worker
// has ended; without it no worker runs.
platform::Mutex* gVoiceMutex = nullptr;

// Only the switch's own value matters, not what was written before it.
bool soundOn() { return gSoundEnabled.load(std::memory_order_relaxed) != 0; }

bool anyVoicePlaying() {
    for (const SoundVoice& v : gSoundVoices)
        if (v.playing()) return true;
    return false;
}

void resetVoice(SoundVoice& v) {
    if (v.device) platform::waveOutReset(v.device);
    if (v.inUse) v.stopped = 1;
    v.paused = 0;
}

void resetAllVoices() {
    for (SoundVoice& v : gSoundVoices) resetVoice(v);
}

// With the voices locked: the device is closed and the data freed.
void releaseVoice(SoundVoice& v) {
    if (v.device) {
        platform::waveOutReset(v.device);
        v.paused = 0;
        platform::waveOutUnprepare(v.device, &v.header);
        platform::waveOutClose(v.device);
        // A closed handle is never used again, not even by a later reset.
        v.device = nullptr;
    }
    v.paused = 0;
    freeBlock(v.header.data);
    v.header.data = nullptr;
    v.inUse = 0;
    v.id = -1;
}

void reclaimLocked() {
    for (SoundVoice& v : gSoundVoices)
        if (v.finished()) releaseVoice(v);
}

void serveRequest(SoundId request) {
    if (isSoundPlaying(request)) return;
    SoundVoice* voice = nullptr;
    {
        SoundVoiceLock lock;
        reclaimLocked();
        for (SoundVoice& v : gSoundVoices)
            if (!v.playing()) {
                voice = &v;
                break;
            }
        if (!voice) return;
        releaseVoice(*voice);
        voice->inUse = 1;
        voice->id = request;
        voice->stopped = 0;
        // A reused voice still carries its last sound's done bit: cleared,
        // it counts as playing while it loads, as a fresh one does, so a
        // pause meanwhile marks it.
        voice->header.flags.store(0);
    }
    if (!voice->start(request)) {
        SoundVoiceLock lock;
        releaseVoice(*voice);
    }
}

}  // namespace

// With no lock there is no worker, and the game thread is alone with the voices.
void lockSoundVoices() { platform::lockMutex(gVoiceMutex); }
void unlockSoundVoices() { platform::unlockMutex(gVoiceMutex); }

platform::Event* soundDoneEvent() {
    if (!gSoundDoneEvent) gSoundDoneEvent = platform::createEvent();
    return gSoundDoneEvent;
}

const char16_t* soundFileName(SoundId id) {
    if (id < 0 || id >= kSoundCount) return u"";
    return SoundFileTable[id];
}

void requestSound(SoundId id) {
    platform::debugPrint("Request for play sound id: %d...\n", id);
    if (soundOn() && id >= 0) gPendingSoundId.store(id);
}

void stopSound(SoundId id) {
    SoundVoiceLock lock;
    for (SoundVoice& v : gSoundVoices)
        if (v.id == id) resetVoice(v);
}

void stopAllSounds() {
    SoundVoiceLock lock;
    resetAllVoices();
}

int32_t isAnySoundPlaying() {
    if (!soundOn()) return 0;
    SoundVoiceLock lock;
    return anyVoicePlaying() ? 1 : 0;
}

int32_t isSoundPlaying(SoundId id) {
    if (!soundOn()) return 0;
    SoundVoiceLock lock;
    for (const SoundVoice& v : gSoundVoices)
        if (v.playing() && v.id == id) return 1;
    return 0;
}

void pauseSoundVoices() {
    if (!soundOn()) return;
    SoundVoiceLock lock;
    for (SoundVoice& v : gSoundVoices)
        if (v.playing()) {
            if (v.device) platform::waveOutPause(v.device);
            v.paused = 1;
        }
}

void resumeSoundVoices() {
    if (!soundOn()) return;
    SoundVoiceLock lock;
    for (SoundVoice& v : gSoundVoices)
        if (v.paused) {
            if (v.device) platform::waveOutRestart(v.device);
            v.paused = 0;
        }
}

void reclaimFinishedVoices() {
    SoundVoiceLock lock;
    reclaimLocked();
}

void soundWorker(void*) {
    while (gSoundThreadId.load() != 0) {
        if (soundOn()) {
            int32_t request = gPendingSoundId.exchange(-1);
            if (request != -1) serveRequest(request);
        }
        platform::sleepMs(soundOn() ? 50 : 200);
    }
    SoundVoiceLock lock;
    reclaimLocked();
    if (anyVoicePlaying()) resetAllVoices();
    // Nothing plays after the worker: the reset voices are released too, so
    // no device stays open and no sample data is left behind.
    reclaimLocked();
    gSoundThreadId.store(0);
}

SoundPlayer::SoundPlayer() {
    if (gSoundThreadId.load() != 0) return;
    // The worker never touches a voice unlocked: without a lock, no sound.
    if (!gVoiceMutex) gVoiceMutex = platform::createMutex();
    if (!gVoiceMutex) return;
    // The audio system is set up here, on the game's thread, not by the worker.
    platform::waveOutStartup();
    uint32_t id = gLastThreadId.fetch_add(1) + 1;
    if (id == 0) id = gLastThreadId.fetch_add(1) + 1;
    // Stored before the thread starts, so its first test already sees it.
    gSoundThreadId.store(id);
    gSoundThread = platform::startThread(soundWorker, nullptr);
    if (!gSoundThread) gSoundThreadId.store(0);
}

SoundPlayer::~SoundPlayer() {
    {
        SoundVoiceLock lock;
        if (anyVoicePlaying()) resetAllVoices();
    }
    gSoundThreadId.store(0);
    // The worker reads the game object's program folder while it starts a
    // sound: it must be gone before the game object is.
    platform::joinThread(gSoundThread);
    gSoundThread = nullptr;
    platform::destroyMutex(gVoiceMutex);
    gVoiceMutex = nullptr;
    platform::destroyEvent(gSoundDoneEvent);
    gSoundDoneEvent = nullptr;
}
