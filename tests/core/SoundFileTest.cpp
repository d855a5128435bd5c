// Sound files: names, paths and the header's length rule.
#include "SoundFixture.h"

#include <cstring>
#include <filesystem>

namespace {

// Each byte becomes one 16-bit character, with no UTF-8 decoding: the bytes C3 A9 give U+00C3
// U+00A9. The cast through uint8_t matters where char is signed, since C3 would otherwise
// sign-extend to FFC3.
std::u16string widen(const std::string& s) {
    std::u16string out;
    for (char c : s) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return out;
}

struct LengthCase {
    uint32_t afterHeader;  // sample bytes in the file
    uint32_t statedSize;   // data size in the header
    int32_t length;
};

// The expected length joins the high 16 bits of afterHeader with the low 16 of statedSize. With
// 70000 bytes (0x11170) and a stated 0xFFFFFFFF that is 0x10000 + 0xFFFF = 0x1FFFF; with 100 bytes
// and 0x12345 the high half is 0, which leaves 0x2345.
const LengthCase kLengthCases[] = {
    {800, 800, 800},
    {0, 0, 0},
    {65536 + 16, 65536 - 16, 131072 - 16},
    {65536 + 16, 16, 65536 + 16},
    {100, 200, 200},
    {100, 0x12345, 0x2345},
    {70000, 0xFFFFFFFF, 0x1FFFF},
};

}  // namespace

using SoundFileTest = SoundFixture;

TEST_F(SoundFileTest, NamesOfTheTable) {
    EXPECT_EQ(std::u16string(soundFileName(0)), u"sfx_checkpoint.wav");
    EXPECT_EQ(std::u16string(soundFileName(4)), u"sfx_button.wav");
    EXPECT_EQ(std::u16string(soundFileName(24)), u"sfx_NPC_falling_female.wav");
    EXPECT_EQ(std::u16string(soundFileName(35)), u"m_title.wav");
    EXPECT_EQ(std::u16string(soundFileName(44)), u"m_minigame_win.wav");
    for (SoundId id : {1, 2, 3, 45, -1, -100, 1 << 30}) EXPECT_EQ(soundFileName(id)[0], 0) << id;
}

TEST_F(SoundFileTest, LengthRule) {
    SoundVoice voice;
    for (const LengthCase& c : kLengthCases) {
        std::string path = folder.file("case.wav");
        ASSERT_TRUE(writeFileBytes(path, buildWav(WavFormat{}, wavSamplePattern(c.afterHeader), c.statedSize)));
        std::u16string wide = widen(path);
        ASSERT_EQ(voice.openWav(wide.c_str()), 1) << c.afterHeader << " " << c.statedSize;
        EXPECT_EQ(voice.length, c.length) << c.afterHeader << " " << c.statedSize;
        ASSERT_NE(voice.file, nullptr);
        // A successful openWav leaves the file open in the voice, so the test closes it and drops
        // the stale pointer before the same voice opens the next case.
        std::fclose(voice.file);
        voice.file = nullptr;
    }
}

TEST_F(SoundFileTest, ChunkTagsAreNotExamined) {
    std::vector<uint8_t> bytes = buildWav(WavFormat{1, 2, 11025, 16}, wavSamplePattern(40));
    // In the 44-byte header these two fills cover bytes 0 to 19 and the data tag at 36. The format
    // fields at 20 to 35 and the data size at 40 stay intact, and the checks below read them.
    std::memset(bytes.data(), 'X', 20);
    std::memset(bytes.data() + 36, 'Y', 4);
    std::string path = folder.file("tags.wav");
    ASSERT_TRUE(writeFileBytes(path, bytes));
    SoundVoice voice;
    std::u16string wide = widen(path);
    ASSERT_EQ(voice.openWav(wide.c_str()), 1);
    std::fclose(voice.file);
    EXPECT_EQ(voice.length, 40);
    EXPECT_EQ(voice.format.channels, 2);
    EXPECT_EQ(voice.format.samplesPerSec, 11025u);
    EXPECT_EQ(voice.format.avgBytesPerSec, 44100u);
    EXPECT_EQ(voice.format.blockAlign, 4);
    EXPECT_EQ(voice.format.bitsPerSample, 16);
}

TEST_F(SoundFileTest, FilesThatCannotBeOpenedAsSounds) {
    std::filesystem::create_directory(folder.file("dir.wav"));
    // The header takes 44 bytes, so 43 is the longest file that must still fail.
    for (size_t size : {0, 1, 43}) {
        std::string path = folder.file("short" + std::to_string(size) + ".wav");
        std::vector<uint8_t> bytes = buildWav(WavFormat{}, {});
        bytes.resize(size);
        ASSERT_TRUE(writeFileBytes(path, bytes));
    }
    for (const char* name : {"short0.wav", "short1.wav", "short43.wav", "missing.wav", "dir.wav"}) {
        SoundVoice voice;
        std::u16string wide = widen(folder.file(name));
        EXPECT_EQ(voice.openWav(wide.c_str()), 0) << name;
        EXPECT_EQ(voice.file, nullptr) << name;
    }
    SoundVoice voice;
    EXPECT_EQ(voice.openWav(u""), 0);
}

TEST_F(SoundFileTest, EmptyNameIsRefusedBeforeAnyPathIsBuilt) {
    startGame();
    for (SoundId id : {1, 2, 3, 45, -1}) {
        SoundVoice voice;
        EXPECT_EQ(voice.start(id), 0) << id;
        EXPECT_EQ(voice.path[0], 0) << id;
        EXPECT_EQ(voice.file, nullptr) << id;
    }
    EXPECT_EQ(hl::audioCounts().opens + hl::audioCounts().refusedOpens, 0);
}

TEST_F(SoundFileTest, PathIsTheProgramFolderAndTheNameOrNothing) {
    startGame();
    struct Case {
        std::string folder;
        std::u16string name;
        bool fits;
    };
    // Two limits apply: 253 characters for the folder and 260 for the joined path. 253 + 7 = 260
    // fits and 253 + 8 does not, while 254 + 1 = 255 is refused for its folder alone. No separator
    // is added between the two parts.
    const Case cases[] = {
        {"/opt/game/", u"m_title.wav", true},
        {"/opt/caf\xC3\xA9/", u"m_dead.wav", true},
        {std::string(253, 'a'), u"1234567", true},   // 260 characters
        {std::string(253, 'a'), u"12345678", false},  // 261
        {std::string(254, 'a'), u"1", false},         // folder past 253
        {std::string(255, 'a'), u"m_title.wav", false},
    };
    for (const Case& c : cases) {
        // memcpy brings no terminator, so the cleared array supplies it and removes what startGame
        // had put there.
        std::memset(gGame->programFolder, 0, sizeof gGame->programFolder);
        std::memcpy(gGame->programFolder, c.folder.data(), c.folder.size());
        SoundVoice voice;
        std::u16string built(voice.buildPath(c.name.c_str()));
        EXPECT_EQ(built, c.fits ? widen(c.folder) + c.name : u"") << c.folder.size();
    }
}

TEST_F(SoundFileTest, SoundPlaysFromAFolderWithNonAsciiBytes) {
    // The trailing slash is needed because the sound's name is appended directly. The bytes C3 A9
    // must survive the widening and the way back to a file name for the sound to be found.
    std::string sub = folder.file("caf\xC3\xA9/");
    std::filesystem::create_directory(sub);
    std::vector<uint8_t> samples = wavSamplePattern(80);
    ASSERT_TRUE(writeWavFile(sub + "sfx_button.wav", WavFormat{}, samples));
    ASSERT_TRUE(startShell(sub.c_str()));
    ASSERT_TRUE(hl::waitForOtherThreadSleep());
    requestAndServe(4);
    ASSERT_EQ(hl::voicePlays().size(), 1u);
    EXPECT_EQ(hl::voicePlays()[0].data, samples);
}
