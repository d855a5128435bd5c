// The worker's passes: which requests play, on which voice, and for how long.
#include "SoundFixture.h"

#include "core/screens/Input.h"

#include <algorithm>

using SoundPlayerTest = SoundFixture;

// A request is one shared word, not a queue, so the second id overwrites the first before the
// worker looks. The seeds 1 and 50 give the two sounds different samples, which lets the data show
// which one played.
TEST_F(SoundPlayerTest, TwoRequestsWithinOnePassPlayOnlyTheSecond) {
    writeSound(4, 100, 1);
    std::vector<uint8_t> second = writeSound(5, 100, 50);
    startGame();
    requestSound(4);
    requestSound(5);
    pass();
    std::vector<hl::VoicePlay> plays = hl::voicePlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].data, second);
    EXPECT_EQ(isSoundPlaying(5), 1);
    EXPECT_EQ(isSoundPlaying(4), 0);
    EXPECT_EQ(gPendingSoundId.load(), -1);
}

TEST_F(SoundPlayerTest, PlayingSoundIsNotStartedTwiceButPlaysAgainOnceFinished) {
    std::vector<uint8_t> samples = writeSound(4, 100);
    startGame();
    requestAndServe(4);
    requestAndServe(4);
    // The second request was taken by the worker but started nothing, because sound 4 was still on
    // a voice.
    EXPECT_EQ(hl::voicePlays().size(), 1u);
    EXPECT_EQ(voicesInUse(), 1);

    hl::advanceClock(99);
    EXPECT_EQ(isSoundPlaying(4), 1);
    hl::advanceClock(1);  // 800 bytes at 8000 a second
    EXPECT_EQ(isSoundPlaying(4), 0);
    EXPECT_EQ(isAnySoundPlaying(), 0);

    requestAndServe(4);
    std::vector<hl::VoicePlay> plays = hl::voicePlays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_TRUE(plays[0].finished);
    EXPECT_TRUE(plays[0].closed);  // the finished voice was released for the new start
    EXPECT_EQ(plays[1].data, samples);
    // The play log keeps finished entries, so it holds two plays while one device is open: the old
    // voice's device was closed before or as the new one was opened.
    EXPECT_EQ(hl::audioCounts().openDevices, 1);
}

TEST_F(SoundPlayerTest, SixthSoundWaitsForNoVoiceAndTakesTheFirstFreeOne) {
    for (SoundId id = 4; id <= 9; id++) writeSound(id, 1000, static_cast<uint8_t>(id));
    startGame();
    for (SoundId id = 4; id <= 8; id++) requestAndServe(id);
    EXPECT_EQ(hl::voicePlays().size(), 5u);
    // Voices are taken in index order, so sound 4 + i sits on voice i and the five sounds fill the
    // pool.
    for (int i = 0; i < kSoundVoiceCount; i++) EXPECT_EQ(gSoundVoices[i].id, 4 + i);

    requestAndServe(9);
    EXPECT_EQ(hl::voicePlays().size(), 5u);
    EXPECT_EQ(isSoundPlaying(9), 0);
    EXPECT_EQ(gPendingSoundId.load(), -1);  // dropped, not kept for later

    // Sound 6 is on voice 2 (6 - 4), so stopping it makes that the one place the next request can
    // take.
    stopSound(6);
    requestAndServe(9);
    EXPECT_EQ(hl::voicePlays().size(), 6u);
    EXPECT_EQ(gSoundVoices[2].id, 9);
    EXPECT_EQ(isSoundPlaying(9), 1);
    EXPECT_EQ(isSoundPlaying(6), 0);
}

// On the clock, as a game that plays runs, the worker takes a request at
// its next pass, 50 ms of the clock after its last, never sooner or later,
// and the sound plays its length from that pass.
TEST_F(SoundPlayerTest, OnTheClockARequestWaitsForTheWorkersNextPass) {
    writeSound(4, 100);
    hl::setOtherThreads(hl::OtherThreads::OnTheClock);
    startGame();
    // Forgets the sleep the worker is already in, so the check below sees just the sleeps begun
    // after this point.
    hl::clearOtherThreadSleeps();
    requestSound(4);
    hl::advanceClock(49);
    EXPECT_TRUE(hl::voicePlays().empty());
    EXPECT_EQ(gPendingSoundId.load(), 4);
    hl::advanceClock(1);
    ASSERT_EQ(hl::voicePlays().size(), 1u);
    // The single 50 is the sleep the worker entered after the pass that played the sound.
    EXPECT_EQ(hl::otherThreadSleeps(), (std::vector<uint32_t>{50}));
    hl::advanceClock(99);
    EXPECT_EQ(isSoundPlaying(4), 1);
    // In this mode a sleep on the game thread moves the same clock as advanceClock. It supplies
    // the last of the 100 ms that 800 bytes last at 8000 a second.
    platform::sleepMs(1);
    EXPECT_EQ(isSoundPlaying(4), 0);
    EXPECT_EQ(hl::voicePlays()[0].playedMs, 100u);
}

TEST_F(SoundPlayerTest, NothingCountsAsPlayingWhileSoundIsOff) {
    writeSound(4, 1000);
    writeSound(0, 1000);
    startGame();
    requestAndServe(4);
    requestAndServe(0);
    gSoundEnabled = 0;
    EXPECT_EQ(hl::playingBuffers(), 2);
    // The range runs one past each end of the table, from -1 to kSoundCount, so ids without a
    // sound are asked for as well. Both buffers are still playing here; the switch alone makes the
    // answer 0.
    for (SoundId id = -1; id <= kSoundCount; id++) EXPECT_EQ(isSoundPlaying(id), 0) << id;
    EXPECT_EQ(isAnySoundPlaying(), 0);
    gSoundEnabled = 1;
    EXPECT_EQ(isSoundPlaying(0), 1);
    EXPECT_EQ(isAnySoundPlaying(), 1);
}

// The debug line comes before the tests of the switch and of the id, so both requests are printed
// though neither is stored. Switching sound back on and running a pass shows that nothing was kept
// for later.
TEST_F(SoundPlayerTest, RequestsWhileSoundIsOffAreIgnoredButPrinted) {
    writeSound(4, 100);
    startGame();
    gSoundEnabled = 0;
    hl::clearDebugLines();
    requestSound(4);
    requestSound(-3);
    ASSERT_EQ(hl::record().debugLines.size(), 2u);
    EXPECT_EQ(hl::record().debugLines[0], "Request for play sound id: 4...\n");
    EXPECT_EQ(hl::record().debugLines[1], "Request for play sound id: -3...\n");
    EXPECT_EQ(gPendingSoundId.load(), -1);
    gSoundEnabled = 1;
    pass();
    EXPECT_TRUE(hl::voicePlays().empty());
}

// -1 is also the value of the pending word when no request waits, so storing a negative id could
// not be told from an empty word in this case.
TEST_F(SoundPlayerTest, NegativeIdIsPrintedAndNeverPending) {
    startGame();
    hl::clearDebugLines();
    requestSound(-1);
    ASSERT_EQ(hl::record().debugLines.size(), 1u);
    EXPECT_EQ(hl::record().debugLines[0], "Request for play sound id: -1...\n");
    EXPECT_EQ(gPendingSoundId.load(), -1);
}

// Switching sound off after the request leaves the id in the pending word: the worker passes over
// it instead of discarding it. The log shows the pace, two passes with sound off that each end in
// a 200 ms sleep, then one with sound on that plays the request and sleeps 50 ms.
TEST_F(SoundPlayerTest, PendingRequestWaitsWhileSoundIsOffAndTheWorkerPollsSlower) {
    writeSound(4, 100);
    startGame();
    requestSound(4);
    gSoundEnabled = 0;
    hl::clearOtherThreadSleeps();
    pass();
    pass();
    EXPECT_TRUE(hl::voicePlays().empty());
    EXPECT_EQ(gPendingSoundId.load(), 4);
    gSoundEnabled = 1;
    pass();
    EXPECT_EQ(hl::voicePlays().size(), 1u);
    EXPECT_EQ(hl::otherThreadSleeps(), (std::vector<uint32_t>{200, 200, 50}));
}

// These ids have an empty file name, or lie outside the table, so the start gives up before any
// device is tried. Counting refused opens too rules out an attempt that a device turned down.
TEST_F(SoundPlayerTest, SoundsWithoutFileNeverOpenADevice) {
    startGame();
    for (SoundId id : {1, 2, 3, 45, 1000}) {
        requestAndServe(id);
        EXPECT_EQ(voicesInUse(), 0) << id;
    }
    // Ids below -1 reach the worker only when written to the word directly.
    gPendingSoundId = -7;
    pass();
    EXPECT_EQ(voicesInUse(), 0);
    EXPECT_EQ(hl::audioCounts().opens + hl::audioCounts().refusedOpens, 0);
}

TEST_F(SoundPlayerTest, OneEventServesEveryStart) {
    for (SoundId id : {4, 5, 6}) writeSound(id, 10);
    startGame();
    for (int round = 0; round < 3; round++) {
        for (SoundId id : {4, 5, 6}) requestAndServe(id);
        // The sounds last 10 ms, so this step ends all three. Without it the next round's requests
        // would find them still playing and start nothing, and the count would stay below 3 x 3 =
        // 9.
        hl::advanceClock(10);
    }
    std::vector<hl::VoicePlay> plays = hl::voicePlays();
    ASSERT_EQ(plays.size(), 9u);
    ASSERT_NE(plays[0].doneEvent, nullptr);
    for (const hl::VoicePlay& p : plays) EXPECT_EQ(p.doneEvent, plays[0].doneEvent);
}

// Sound 4 has played 40 of its 100 ms when it is paused. The 1000 ms that follow do not count
// towards it, so after the resume it needs another 60: still playing at 59, ended at 60. A paused
// voice counts as playing throughout, which keeps its sound from being taken for finished.
TEST_F(SoundPlayerTest, PausedVoicesHoldTheirPlaceUntilResumed) {
    writeSound(4, 100);
    writeSound(5, 20);
    startGame();
    requestAndServe(4);
    requestAndServe(5);
    hl::advanceClock(40);  // sound 5 has ended, sound 4 is at 40 ms
    EXPECT_EQ(isSoundPlaying(5), 0);

    pauseSoundVoices();
    EXPECT_EQ(gSoundVoices[0].paused, 1);
    EXPECT_EQ(gSoundVoices[1].paused, 0);  // a finished voice is not paused
    hl::advanceClock(1000);
    EXPECT_EQ(isSoundPlaying(4), 1);

    resumeSoundVoices();
    EXPECT_EQ(gSoundVoices[0].paused, 0);
    hl::advanceClock(59);
    EXPECT_EQ(isSoundPlaying(4), 1);
    hl::advanceClock(1);
    EXPECT_EQ(isSoundPlaying(4), 0);

    std::vector<hl::VoicePlay> plays = hl::voicePlays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].pauses, 1);
    EXPECT_EQ(plays[0].restarts, 1);
    EXPECT_EQ(plays[0].playedMs, 100u);
    EXPECT_EQ(plays[1].pauses, 0);
}

// Both calls look at the switch first. A pause with sound off leaves the flag clear, and a resume
// with sound off leaves an already paused voice paused, with its buffer held.
TEST_F(SoundPlayerTest, PauseAndResumeDoNothingWhileSoundIsOff) {
    writeSound(4, 100);
    startGame();
    requestAndServe(4);
    gSoundEnabled = 0;
    pauseSoundVoices();
    EXPECT_EQ(gSoundVoices[0].paused, 0);
    gSoundEnabled = 1;
    pauseSoundVoices();
    gSoundEnabled = 0;
    resumeSoundVoices();
    EXPECT_EQ(gSoundVoices[0].paused, 1);
    EXPECT_EQ(hl::playingBuffers(), 0);
}

TEST_F(SoundPlayerTest, GamePauseResumeAndBacklightPauseAndRestartTheVoices) {
    writeSound(4, 1000);
    startGame();
    requestAndServe(4);

    gGame->pause();
    EXPECT_EQ(gSoundVoices[0].paused, 1);
    EXPECT_EQ(hl::playingBuffers(), 0);
    gGame->resume();
    EXPECT_EQ(gSoundVoices[0].paused, 0);
    EXPECT_EQ(hl::playingBuffers(), 1);

    hl::setBacklight(false);
    // The change of the backlight reaches the voices through this call, so it must follow each
    // setBacklight. Together with the game's own pause and resume this makes two pauses and two
    // restarts of the same play.
    gGame->checkBacklight();
    EXPECT_EQ(hl::playingBuffers(), 0);
    hl::setBacklight(true);
    gGame->checkBacklight();
    EXPECT_EQ(hl::playingBuffers(), 1);
    EXPECT_EQ(hl::voicePlays()[0].pauses, 2);
    EXPECT_EQ(hl::voicePlays()[0].restarts, 2);
}

// A stop resets the device and clears the pause flag, so the stopped sound no longer counts as
// playing, while sound 5 still does although it is paused. A stopped voice keeps its device open
// until a later request makes the worker reclaim it.
TEST_F(SoundPlayerTest, StopSoundResetsOnlyThatSoundAndClearsItsPause) {
    writeSound(4, 1000);
    writeSound(5, 1000);
    startGame();
    requestAndServe(4);
    requestAndServe(5);
    pauseSoundVoices();
    stopSound(4);
    EXPECT_EQ(gSoundVoices[0].paused, 0);
    EXPECT_EQ(gSoundVoices[1].paused, 1);
    EXPECT_EQ(isSoundPlaying(4), 0);
    EXPECT_EQ(isSoundPlaying(5), 1);
    EXPECT_TRUE(hl::voicePlays()[0].wasReset);
    EXPECT_FALSE(hl::voicePlays()[1].wasReset);

    stopAllSounds();
    EXPECT_EQ(gSoundVoices[1].paused, 0);
    EXPECT_EQ(isAnySoundPlaying(), 0);
    pass();  // the next request's reclaim is what closes finished voices
    EXPECT_EQ(hl::audioCounts().openDevices, 2);
    requestAndServe(4);
    // Serving the request closes both stopped voices and opens one device for the new start, so
    // the count goes from 2 to 1.
    EXPECT_EQ(hl::audioCounts().openDevices, 1);
}

TEST_F(SoundPlayerTest, DivideKeyStopsEverythingAndTogglesSound) {
    writeSound(4, 1000);
    startGame();
    requestAndServe(4);
    handleKeyUp(0x6F);
    EXPECT_EQ(gSoundEnabled, 0);
    EXPECT_EQ(hl::playingBuffers(), 0);
    EXPECT_TRUE(hl::voicePlays()[0].wasReset);
    handleKeyUp(0x6F);
    EXPECT_EQ(gSoundEnabled, 1);
    // This starts a new play because the first key press reset the old one. Had sound 4 merely
    // been muted, the request would have been dropped as a repeat.
    requestAndServe(4);
    EXPECT_EQ(hl::voicePlays().size(), 2u);
}

// Each failure leaves the voice free and no device open, and the next
// request plays.
struct StartFailure {
    const char* name;
    // Runs after the game has started and before the request, so the failure strikes the sound's
    // start and not the game's. The table's lambdas capture nothing, which lets them convert to
    // this plain function pointer.
    void (*arrange)(SoundFixture*);
    int refusedOpens;
};

static bool onlySecondDevice(uint32_t deviceId, const platform::WaveFormat&) { return deviceId == 1; }
static bool noDevice(uint32_t, const platform::WaveFormat&) { return false; }

// refusedOpens counts devices that turned the format down: three devices that each refuse give 3,
// while no device at all gives 0 because there is nothing to ask. The other failures happen before
// or after the open and refuse nothing.
const StartFailure kStartFailures[] = {
    {"missing file", [](SoundFixture*) {}, 0},
    {"no device", [](SoundFixture*) { hl::setWaveDeviceCount(0); }, 0},
    {"format refused by every device", [](SoundFixture*) { hl::setWaveDeviceCount(3), hl::setFormatFilter(noDevice); }, 3},
    {"prepare fails", [](SoundFixture*) { hl::setPrepareFails(true); }, 0},
    {"write fails", [](SoundFixture*) { hl::setWriteFails(true); }, 0},
    {"no memory for the samples", [](SoundFixture*) { setAllocationFailureAfter(0); }, 0},
};

class SoundPlayerStartFailureTest : public SoundFixture, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(SoundPlayerStartFailureTest, VoiceIsReleasedAndNextRequestPlays) {
    const StartFailure& failure = GetParam();
    std::vector<uint8_t> samples = writeSound(5, 100);
    // The first case has nothing to arrange: it is made by leaving out the file of sound 4.
    if (std::string(failure.name) != "missing file") writeSound(4, 100);
    startGame();
    failure.arrange(this);
    requestAndServe(4);
    EXPECT_EQ(voicesInUse(), 0);
    EXPECT_EQ(hl::audioCounts().openDevices, 0);
    EXPECT_EQ(hl::audioCounts().refusedOpens, failure.refusedOpens);
    EXPECT_EQ(hl::playingBuffers(), 0);
    EXPECT_EQ(isSoundPlaying(4), 0);

    // The audio failures go with resetAudio, which also empties the play log. The allocation limit
    // is separate and needs its own call, where -1 means no failure.
    hl::resetAudio();
    setAllocationFailureAfter(-1);
    requestAndServe(5);
    ASSERT_EQ(hl::voicePlays().size(), 1u);
    EXPECT_EQ(hl::voicePlays()[0].data, samples);
    // The search for a voice starts at index 0, so finding sound 5 there shows that the failed
    // start gave its voice back.
    EXPECT_EQ(gSoundVoices[0].id, 5);
}

INSTANTIATE_TEST_SUITE_P(Failures, SoundPlayerStartFailureTest, ::testing::ValuesIn(kStartFailures),
                         [](const ::testing::TestParamInfo<StartFailure>& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so the spaces have to go. The names must also
                             // stay distinct within the table.
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// Devices are tried from id 0 upwards. Device 0 refuses, device 1 accepts and the search ends
// there: device 2 would refuse as well, and the count of refusals is 1, not 2.
TEST_F(SoundPlayerTest, FirstDeviceThatAcceptsTheFormatIsUsed) {
    writeSound(4, 100);
    startGame();
    hl::setWaveDeviceCount(3);
    hl::setFormatFilter(onlySecondDevice);
    requestAndServe(4);
    ASSERT_EQ(hl::voicePlays().size(), 1u);
    EXPECT_EQ(hl::voicePlays()[0].deviceId, 1u);
    EXPECT_EQ(hl::audioCounts().refusedOpens, 1);
}

TEST_F(SoundPlayerTest, FormatOfTheFileGoesToTheDevice) {
    WavFormat stereo16{1, 2, 22050, 16};
    // 2205 blocks of 4 bytes (two channels of 16 bits) are 8820 bytes, a tenth of a second at
    // 22050 blocks a second.
    std::vector<uint8_t> samples = wavSamplePattern(4 * 2205);
    ASSERT_TRUE(writeWavFile(fileOf(21), stereo16, samples));
    startGame();
    requestAndServe(21);
    ASSERT_EQ(hl::voicePlays().size(), 1u);
    platform::WaveFormat f = hl::voicePlays()[0].format;
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 22050u);
    EXPECT_EQ(f.avgBytesPerSec, 88200u);
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.extraSize, 0);
    hl::advanceClock(99);
    EXPECT_EQ(isSoundPlaying(21), 1);
    hl::advanceClock(1);  // 8820 bytes at 88200 a second
    EXPECT_EQ(isSoundPlaying(21), 0);
}

// The header's data size gives the low 16 bits of the length, the file's
// size after the header the high ones; past the file the samples are zero.
TEST_F(SoundPlayerTest, LengthTakesItsLowHalfFromTheHeader) {
    std::vector<uint8_t> samples = wavSamplePattern(65536 + 16);
    ASSERT_TRUE(writeFileBytes(fileOf(4), buildWav(WavFormat{}, samples, 65536 - 16)));
    startGame();
    requestAndServe(4);
    ASSERT_EQ(hl::voicePlays().size(), 1u);
    std::vector<uint8_t> played = hl::voicePlays()[0].data;
    ASSERT_EQ(played.size(), 131072u - 16);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), played.begin()));
    // The file holds 65552 sample bytes but the length comes out as 65536 + 65520 = 131056, so the
    // last 65504 bytes have no data behind them and must be zero, not leftover memory.
    EXPECT_TRUE(std::all_of(played.begin() + samples.size(), played.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(SoundPlayerTest, StopWhileTheWorkerLoadsTheSoundKeepsItSilent) {
    writeSound(4, 100);
    startGame();
    // The game thread stops every sound while the worker opens the device.
    hl::setOpenHook([](void*) { stopAllSounds(); }, nullptr);
    requestAndServe(4);
    EXPECT_TRUE(hl::voicePlays().empty());
    // The device was opened once although the sound was stopped meanwhile, so the start has to
    // notice the stop afterwards, close the device and give the voice back without writing a
    // buffer.
    EXPECT_EQ(hl::audioCounts().opens, 1);
    EXPECT_EQ(hl::audioCounts().openDevices, 0);
    EXPECT_EQ(voicesInUse(), 0);
}

TEST_F(SoundPlayerTest, ShutdownWithVoicesPlayingEndsTheWorkerAndClosesEverything) {
    for (SoundId id : {4, 5, 6}) writeSound(id, 1000);
    startGame();
    for (SoundId id : {4, 5, 6}) requestAndServe(id);
    // Paused buffers remain queued on their devices, so the shutdown must reset each device before
    // it closes it; closesWhileQueued would count a close in the wrong order.
    pauseSoundVoices();
    destroyGame();
    EXPECT_EQ(gSoundThreadId.load(), 0u);
    hl::AudioCounts counts = hl::audioCounts();
    EXPECT_EQ(counts.openDevices, 0);
    EXPECT_EQ(counts.closesWhileQueued, 0);
    EXPECT_EQ(counts.badHandleCalls, 0);
    for (const hl::VoicePlay& p : hl::voicePlays()) {
        EXPECT_TRUE(p.wasReset);
        EXPECT_TRUE(p.closed);
    }
    for (const SoundVoice& v : gSoundVoices) {
        EXPECT_EQ(v.inUse, 0);
        EXPECT_EQ(v.paused, 0);
        EXPECT_EQ(v.header.data, nullptr);
    }
    // The count is taken after the shutdown. A worker that still ran would add to it once the
    // clock moves.
    size_t sleeps = hl::otherThreadSleeps().size();
    hl::advanceClock(10);
    EXPECT_EQ(hl::otherThreadSleeps().size(), sleeps);  // the worker is gone
}

namespace {
// Shared by the game thread and the worker's hook. It has to be global because the hook's lambda
// captures nothing.
struct ShutdownProbe {
    platform::Event* entered = nullptr;
    bool gameStillThere = false;
};
ShutdownProbe gProbe;
}  // namespace

TEST_F(SoundPlayerTest, ShutdownWaitsForTheWorkerToFinishItsStart) {
    writeSound(4, 100);
    startGame();
    gProbe = ShutdownProbe{platform::createEvent(), false};
    // Inside the start, the worker holds on until the shutdown has begun.
    hl::setOpenHook(
        [](void*) {
            // Tells the game thread that the start is under way, so the shutdown begins in the
            // middle of it and not before.
            platform::setEvent(gProbe.entered);
            while (gSoundThreadId.load() != 0) platform::sleepMs(1);
            // The thread id is already 0, so the shutdown has begun. These sleeps give it time to
            // destroy the game, which it would do if it did not wait for the worker.
            for (int i = 0; i < 100; i++) platform::sleepMs(1);
            gProbe.gameStillThere = gGame != nullptr;
        },
        nullptr);
    // requestAndServe would not do here: its pass waits for the worker to sleep again, and the
    // hook holds the worker until destroyGame clears the thread id.
    requestSound(4);
    hl::setOtherThreads(hl::OtherThreads::FreeRunning);
    ASSERT_TRUE(platform::waitEvent(gProbe.entered, 5000));
    destroyGame();
    platform::destroyEvent(gProbe.entered);
    EXPECT_TRUE(gProbe.gameStillThere);
    EXPECT_EQ(hl::audioCounts().openDevices, 0);
    EXPECT_EQ(voicesInUse(), 0);
}

// The game thread and a free-running worker work on the same voices at once. Seven sounds compete
// for five voices, and as 7 and 4 share no factor, 28 rounds bring each sound together with each
// of the four calls. The 3 ms sounds end quickly, so devices are closed and opened again while
// calls keep coming in.
TEST_F(SoundPlayerTest, ResetsPausesAndRestartsNeverMeetAClosedDevice) {
    for (SoundId id = 4; id <= 10; id++) writeSound(id, 3, static_cast<uint8_t>(id));
    startGame();
    hl::setOtherThreads(hl::OtherThreads::FreeRunning);
    hl::clearOtherThreadSleeps();
    // Runs until the worker has made a good number of passes of its own.
    size_t passes = 0;
    // The run ends at 1500 worker passes; the bound on rounds stops it if the worker makes no
    // progress. The passes are read once in 256 rounds, so the loop may run a little past the
    // goal.
    for (int round = 0; round < 4000000 && passes < 1500; round++) {
        requestSound(4 + round % 7);
        switch (round % 4) {
            case 0: stopAllSounds(); break;
            case 1: pauseSoundVoices(); break;
            case 2: resumeSoundVoices(); break;
            default: stopSound(4 + round % 7); break;
        }
        isAnySoundPlaying();
        hl::advanceClock(1);
        if (round % 256 == 0) passes = hl::otherThreadSleeps().size();
    }
    destroyGame();
    hl::AudioCounts counts = hl::audioCounts();
    // Without at least one open, the zero counts below would prove nothing.
    EXPECT_GT(counts.opens, 0);
    EXPECT_EQ(counts.badHandleCalls, 0);
    EXPECT_EQ(counts.closesWhileQueued, 0);
    EXPECT_EQ(counts.openDevices, 0);
}

// The key stops the voices just when it turns sound off. Turning it on resets nothing, so a sound
// left running by a direct change of the switch goes on and counts as playing again.
TEST_F(SoundPlayerTest, DivideKeyWhileSoundIsOffTurnsItOnAndLeavesTheVoicesAlone) {
    writeSound(4, 1000);
    startGame();
    requestAndServe(4);
    gSoundEnabled = 0;  // as the options set it, without stopping anything
    handleKeyUp(0x6F);
    EXPECT_EQ(gSoundEnabled.load(), 1);
    EXPECT_FALSE(hl::voicePlays()[0].wasReset);
    EXPECT_EQ(hl::playingBuffers(), 1);
    EXPECT_EQ(isSoundPlaying(4), 1);
}

TEST_F(SoundPlayerTest, SecondPlayerWhileTheWorkerRunsStartsNoSecondWorker) {
    writeSound(4, 100);
    startGame();
    uint32_t worker = gSoundThreadId.load();
    ASSERT_NE(worker, 0u);
    hl::clearOtherThreadSleeps();
    {
        SoundPlayer second;
        EXPECT_EQ(gSoundThreadId.load(), worker);
        EXPECT_EQ(hl::audioCounts().startups, 1);
        // A second worker would soon arrive in its first sleep.
        platform::Event* idle = platform::createEvent();
        // Nothing sets this event, so the wait lasts its full 100 ms. The first worker is held in
        // its sleep meanwhile, so an entry in the log could come only from another one.
        platform::waitEvent(idle, 100);
        platform::destroyEvent(idle);
        EXPECT_TRUE(hl::otherThreadSleeps().empty());
        requestAndServe(4);
        EXPECT_EQ(hl::voicePlays().size(), 1u);
    }
    // Any player's end ends the one worker.
    EXPECT_EQ(gSoundThreadId.load(), 0u);
    // The game still has its own player here, yet the end of the second one has stopped the shared
    // worker and closed its devices.
    EXPECT_EQ(hl::audioCounts().openDevices, 0);
}

TEST_F(SoundPlayerTest, AudioIsSetUpOnceOnTheGameThreadBeforeTheWorkerRuns) {
    writeSound(4, 100);
    startGame();  // the worker is held in its first sleep
    EXPECT_EQ(hl::audioCounts().startups, 1);
    requestAndServe(4);
    EXPECT_EQ(hl::voicePlays().size(), 1u);
    // The count is unchanged after the worker has played a sound, so the worker does no audio
    // setup of its own.
    EXPECT_EQ(hl::audioCounts().startups, 1);
    EXPECT_EQ(hl::audioCounts().startupsOffGameThread, 0);
}

// Without a lock or a thread the game runs on in silence: no worker, and
// the game thread's calls still work.
struct SilentStart {
    const char* name;
    void (*fail)(bool);
    // Tells how far the setup got: the lock comes before the audio startup, so its failure leaves
    // 0, and the thread comes after it, so its failure leaves 1.
    int startups;
};

const SilentStart kSilentStarts[] = {
    {"no lock", hl::setMutexCreationFails, 0},
    {"no thread", hl::setThreadStartFails, 1},
};

class SoundPlayerSilentStartTest : public SoundFixture, public ::testing::WithParamInterface<SilentStart> {};

TEST_P(SoundPlayerSilentStartTest, GameStartsWithoutAWorkerAndPlaysNothing) {
    writeSound(4, 100);
    GetParam().fail(true);
    bool started = startShell(folder.path().c_str());
    // Lifted before the assertion, which returns from the test when it fails and would leave the
    // failure in force for later tests.
    GetParam().fail(false);
    ASSERT_TRUE(started);
    EXPECT_EQ(gSoundThreadId.load(), 0u);
    EXPECT_FALSE(hl::waitForOtherThreadSleep(100));
    EXPECT_EQ(hl::audioCounts().startups, GetParam().startups);
    requestSound(4);
    pauseSoundVoices();
    resumeSoundVoices();
    stopAllSounds();
    EXPECT_EQ(isAnySoundPlaying(), 0);
    EXPECT_TRUE(hl::voicePlays().empty());
    EXPECT_EQ(hl::audioCounts().opens, 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, SoundPlayerSilentStartTest, ::testing::ValuesIn(kSilentStarts),
                         [](const ::testing::TestParamInfo<SilentStart>& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

namespace {
// Holds the worker inside one stage of a start until the game thread lets it go.
struct StartGate {
    platform::Event* entered = nullptr;
    platform::Event* release = nullptr;
    bool timedOut = false;
};
StartGate gGate;

enum class StartStage { Open, Prepare };

void holdInStage(void*) {
    platform::setEvent(gGate.entered);
    // The timeout frees a worker whose game thread is itself blocked on the start. Without it the
    // two would wait for each other for good; with it the test goes on and timedOut records what
    // happened.
    gGate.timedOut = !platform::waitEvent(gGate.release, 3000);
}
}  // namespace

class SoundPlayerStartStageTest : public SoundFixture {
protected:
    // Requests sound 4 and runs `during` on the game thread while the
    // worker is held in the stage (the device's open or the buffer's
    // prepare); gives false when the stage was let go only by its timeout,
    // that is, when the game thread had to wait for it.
    bool whileHeldIn(StartStage stage, void (*during)()) {
        gGate = StartGate{platform::createEvent(), platform::createEvent(), false};
        if (stage == StartStage::Open)
            hl::setOpenHook(holdInStage, nullptr);
        else
            hl::setPrepareHook(holdInStage, nullptr);
        requestSound(4);
        // Running free lets the worker take the request without a step, because stepOtherThread
        // waits for the next sleep and the worker is about to be held before it.
        hl::setOtherThreads(hl::OtherThreads::FreeRunning);
        bool entered = platform::waitEvent(gGate.entered, 5000);
        if (entered) during();
        // Set back before the release, so the worker stops at its next sleep instead of making
        // further passes while the results are checked.
        hl::setOtherThreads(hl::OtherThreads::Stepped);
        platform::setEvent(gGate.release);
        // Once the worker sleeps again it has left the hook, so the events can be destroyed and
        // timedOut can be read.
        bool back = hl::waitForOtherThreadSleep();
        hl::setOpenHook(nullptr, nullptr);
        hl::setPrepareHook(nullptr, nullptr);
        platform::destroyEvent(gGate.entered);
        platform::destroyEvent(gGate.release);
        return entered && back && !gGate.timedOut;
    }
};

// A pause while the worker still opens the device or prepares the buffer,
// on a fresh voice and on one that played before: the sound counts as
// playing while it loads, starts paused, and the resume lets it play.
TEST_F(SoundPlayerStartStageTest, PauseWhileASoundLoadsHoldsItUntilTheResume) {
    struct Case {
        StartStage stage;
        bool reusedVoice;
    } cases[] = {
        {StartStage::Open, false},
        {StartStage::Open, true},
        {StartStage::Prepare, false},
        {StartStage::Prepare, true},
    };
    writeSound(4, 100);
    startGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(c.stage) << " reused " << c.reusedVoice);
        stopAllSounds();
        // Sound 0 has no file in this test. Its request still makes the worker reclaim the stopped
        // voices, and its own start then fails and leaves voice 0 free.
        requestAndServe(0);  // frees every stopped voice: voice 0 starts fresh
        if (c.reusedVoice) {
            writeSound(5, 10);
            requestAndServe(5);
            // The 10 ms sound has ended but its voice is not reclaimed yet, so the next request
            // finds voice 0 with the state of an earlier play.
            hl::advanceClock(10);
            ASSERT_TRUE(gSoundVoices[0].finished());
        }
        // The play log grows from case to case, so each case counts from here.
        size_t before = hl::voicePlays().size();
        auto pause = [] {
            EXPECT_EQ(isSoundPlaying(4), 1);  // claimed and loading
            EXPECT_EQ(isAnySoundPlaying(), 1);
            pauseSoundVoices();
        };
        ASSERT_TRUE(whileHeldIn(c.stage, pause)) << "the game thread waited for the start";
        std::vector<hl::VoicePlay> plays = hl::voicePlays();
        ASSERT_EQ(plays.size(), before + 1);
        EXPECT_TRUE(plays.back().paused);
        EXPECT_EQ(hl::playingBuffers(), 0);
        hl::advanceClock(200);
        EXPECT_EQ(isSoundPlaying(4), 1);  // held, not played through
        resumeSoundVoices();
        EXPECT_EQ(hl::playingBuffers(), 1);
        hl::advanceClock(100);
        EXPECT_EQ(isSoundPlaying(4), 0);
    }
}

// The stop must return while the worker is still held in the prepare. When whileHeldIn gives the
// worker back, the same pass has already dropped the sound, closed the device and freed the voice,
// with no further request needed.
TEST_F(SoundPlayerStartStageTest, StopDuringThePrepareReturnsAndTheSoundNeverPlays) {
    writeSound(4, 100);
    startGame();
    auto stop = [] { stopSound(4); };
    ASSERT_TRUE(whileHeldIn(StartStage::Prepare, stop)) << "the game thread waited for the prepare";
    EXPECT_TRUE(hl::voicePlays().empty());
    EXPECT_EQ(hl::audioCounts().openDevices, 0);
    EXPECT_EQ(voicesInUse(), 0);
}
