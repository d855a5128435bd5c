#include "GameFixture.h"

#include "core/text/LanguagePack.h"
#include "core/SharedRuntime.h"
#include "core/files/Archive.h"
#include "tools/formats/BarWriter.h"
#include "tools/formats/Bytes.h"
#include "tools/formats/LanguagePackWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/Numbered.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Section k string i reads "k.i" unless a test puts its own text there.
std::vector<std::vector<std::string>> numberedSections(int sections, int strings) {
    std::vector<std::vector<std::string>> out(sections);
    for (int k = 0; k < sections; k++)
        for (int i = 0; i < strings; i++) out[k].push_back(numbered(numbered("", k, "."), i));
    return out;
}

class LanguagePackTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        start();
        gFormattedTextId = -1;
    }
    LanguagePack& pack() { return *gGame->languagePack; }
    int32_t loadSections(const std::vector<std::vector<std::string>>& sections, std::initializer_list<int> flagged) {
        for (int& f : pack().sectionFlags) f = 0;
        for (int k : flagged) pack().sectionFlags[k] = 1;
        std::vector<uint8_t> bytes = writeLanguagePackContent(sections);
        return pack().loadFromMemory(bytes.data(), bytes.size());
    }
};

TEST_F(LanguagePackTest, TextIdsNameASectionAndAString) {
    ASSERT_EQ(loadSections(numberedSections(3, 300), {0, 1}), 0);
    EXPECT_STREQ(getText(5), "0.5");
    EXPECT_STREQ(getText(1024), "1.0");
    EXPECT_STREQ(getText(1024 + 299), "1.299");
    EXPECT_STREQ(getText(45 * 1024), "ERR!!");
    EXPECT_STREQ(getText(-1), "STRING ERROR");
    EXPECT_STREQ(getText(2 * 1024), "!!NOT LOADED!!");
    // An index past the section's strings has no text.
    EXPECT_STREQ(getText(1024 + 300), "STRING ERROR");
    EXPECT_EQ(pack().sections[2].count, 300);

    // A reload keeps only the flagged sections.
    ASSERT_EQ(loadSections(numberedSections(3, 300), {2}), 0);
    EXPECT_STREQ(getText(5), "!!NOT LOADED!!");
    EXPECT_STREQ(getText(2048 + 7), "2.7");
}

TEST_F(LanguagePackTest, OldIdsAndFormattedTexts) {
    auto sections = numberedSections(2, 300);
    sections[0][195] = "moved";
    sections[0][197] = "Jump ^5 %c%c%c%c 100%%";
    sections[0][198] = "%s%n%d%c%x %c%c%c%c";
    ASSERT_EQ(loadSections(sections, {0, 1}), 0);
    EXPECT_STREQ(getText(168), "moved");
    EXPECT_STREQ(getText(107), "Jump 5 QZDW 100%");
    EXPECT_EQ(gFormattedTextId, 197);
    // Conversions other than the four characters stay as they are.
    EXPECT_STREQ(getText(198), "%s%n%dQ%x ZDW%c");
    EXPECT_EQ(gFormattedTextId, 198);
}

TEST_F(LanguagePackTest, FormattedTextIsReusedForTheSameId) {
    auto sections = numberedSections(1, 300);
    sections[0][197] = "first %c";
    sections[0][198] = "other";
    ASSERT_EQ(loadSections(sections, {0}), 0);
    EXPECT_STREQ(getText(197), "first Q");
    // The section's text changes underneath; the formatted buffer does not.
    std::memcpy(const_cast<char*>(pack().sections[0].string(197)), "again", 5);
    EXPECT_STREQ(getText(197), "first Q");
    EXPECT_STREQ(getText(198), "other");
    EXPECT_STREQ(getText(197), "again Q");

    // A new load of the pack drops the formatted text.
    sections[0][197] = "second %c";
    ASSERT_EQ(loadSections(sections, {0}), 0);
    EXPECT_STREQ(getText(197), "second Q");
}

TEST_F(LanguagePackTest, CaretMarkupBecomesKeysOrIcons) {
    struct Case {
        const char* text;
        int32_t icon, alt, frame;
        std::string expected;
    };
    const Case cases[] = {
        {"go^5", 0, 0, 0, "go5"},
        {"go^5", 1, 0, 0, "go\x02\xA5"},
        {"go^5", 1, 0, 4, "go\x02\xA4"},
        {"go^5", 0, 1, 0, "go\x02\xB7"},
        // Key '#' shows icon '1' (2 x 49 + 58); key '4' shows '*'.
        {"^#^4", 1, 0, 4, "\x02\x9C\x02\xB0"},
        {"^#^*^4^3", 0, 1, 0, "\x02\xB3\x02\xBB\x02\xBD\x02\xB2"},
        {"^4", 0, 0, 0, "*"},
        {"^x!", 1, 0, 0, "x!"},
        {"ab^", 1, 1, 0, "ab"},
    };
    for (const Case& c : cases) {
        gGame->frameCounter = c.frame;
        EXPECT_EQ(std::string(expandMarkup(c.text, c.icon, c.alt)), c.expected) << c.text;
    }
    const char* plain = "no caret";
    EXPECT_EQ(expandMarkup(plain, 1, 0), plain);
}

TEST_F(LanguagePackTest, MarkupStaysInsideItsBuffer) {
    std::string text;
    for (int i = 0; i < 400; i++) text += "^5";
    const char* out = expandMarkup(text.c_str(), 1, 0);
    ASSERT_EQ(out, gGame->sharedRuntime->markupBuffer);
    // Whole icons only: 255 pairs, then the NUL.
    EXPECT_EQ(std::strlen(out), 510u);
    text.assign(700, 'a');
    text += '^';
    EXPECT_EQ(std::strlen(expandMarkup(text.c_str(), 0, 0)), 511u);
}

TEST_F(LanguagePackTest, OnlyTheFourCharactersAreFormatted) {
    char out[8];
    formatCharacters(out, sizeof out, "%c%c%c%c%c%%", "QZDW", 4);
    EXPECT_STREQ(out, "QZDW%c%");
    formatCharacters(out, sizeof out, "abcdefghijk", "QZDW", 4);
    EXPECT_STREQ(out, "abcdefg");
    formatCharacters(out, sizeof out, "50%", "QZDW", 4);
    EXPECT_STREQ(out, "50%");
}

// A language text used with a number: only its first "%d" and "%%" are
// formats; every other conversion is copied, and the result fits.
TEST_F(LanguagePackTest, OnlyOneNumberIsFormatted) {
    struct Case {
        const char* format;
        int32_t number;
        size_t room;
        const char* expected;
    } cases[] = {
        {"You need %d more.", 50, 64, "You need 50 more."},
        {"%d%% and %d", -7, 64, "-7% and %d"},
        {"%s %x %n %d", 3, 64, "%s %x %n 3"},
        {"Price: %d", 123456, 10, "Price: 12"},
        {"%", 1, 64, "%"},
        {"", 1, 64, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        formatNumber(out, c.room, c.format, c.number);
        EXPECT_STREQ(out, c.expected) << c.format;
    }
}

TEST_F(LanguagePackTest, BadPacksAreRefused) {
    std::vector<uint8_t> bytes = writeLanguagePackContent(numberedSections(2, 3));
    pack().sectionFlags[0] = pack().sectionFlags[1] = 1;

    std::vector<uint8_t> ninety = bytes;
    ninety[0] = 90;
    EXPECT_EQ(pack().loadFromMemory(ninety.data(), ninety.size()), -3);

    // A cut file is a pack as long as its offset count is there: the
    // sections it holds whole load, the others read as not loaded.
    // Section 0 ends at byte 386, section 1 at 406.
    for (size_t n = 0; n + 1 < bytes.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(pack().loadFromMemory(bytes.data(), n), n < 2 ? -3 : 0);
        EXPECT_STREQ(getText(2), n >= 386 ? "0.2" : "!!NOT LOADED!!");
        EXPECT_STREQ(getText(1026), n >= 406 ? "1.2" : "!!NOT LOADED!!");
    }

    // A section longer than the data left: it and the sections after it,
    // whose places are then unknown, read as not loaded.
    std::vector<uint8_t> longer = bytes;
    longer[2 + 4 * 4] = 0xFF;  // p[4]: section 1's text ends far away
    EXPECT_EQ(pack().loadFromMemory(longer.data(), longer.size()), 0);
    EXPECT_STREQ(getText(0), "0.0");
    EXPECT_STREQ(getText(1024), "!!NOT LOADED!!");
    longer[2 + 4 * 2] = 0xFF;  // p[2]: section 0's too
    EXPECT_EQ(pack().loadFromMemory(longer.data(), longer.size()), 0);
    EXPECT_STREQ(getText(0), "!!NOT LOADED!!");
}

TEST_F(LanguagePackTest, DamagedSectionsStayUnloadedAndTheRestLoads) {
    auto sections = numberedSections(3, 2);
    std::vector<uint8_t> bytes = writeLanguagePackContent(sections);
    // Section 0: n at 366, ends at 368 and 370. The second end points past the text.
    bytes[370] = 0x40;
    pack().sectionFlags[0] = pack().sectionFlags[1] = pack().sectionFlags[2] = 1;
    EXPECT_EQ(pack().loadFromMemory(bytes.data(), bytes.size()), 0);
    EXPECT_STREQ(getText(0), "!!NOT LOADED!!");
    EXPECT_STREQ(getText(1025), "1.1");

    // A last string without its NUL still ends inside the text.
    sections = numberedSections(1, 1);
    bytes = writeLanguagePackContent(sections);
    bytes[366 + 2 + 2 + 3] = 'X';  // the NUL of "0.0"
    EXPECT_EQ(pack().loadFromMemory(bytes.data(), bytes.size()), 0);
    EXPECT_STREQ(getText(0), "0.0X");
}

TEST_F(LanguagePackTest, AllocationFailureInASectionSkipsIt) {
    auto sections = numberedSections(3, 4);
    ASSERT_EQ(loadSections(sections, {0, 1, 2}), 0);  // the sections array exists from here on
    std::vector<uint8_t> bytes = writeLanguagePackContent(sections);
    struct Case {
        int after;  // allocations that succeed first: the offsets, then ends and text per section
        const char* section0;
        const char* section1;
    };
    const Case cases[] = {
        {0, nullptr, nullptr},            // offsets: -4
        {1, "!!NOT LOADED!!", "1.3"},     // section 0's ends
        {2, "!!NOT LOADED!!", "1.3"},     // section 0's text
        {3, "0.3", "!!NOT LOADED!!"},     // section 1's ends
    };
    for (const Case& c : cases) {
        setAllocationFailureAfter(c.after);
        int32_t r = pack().loadFromMemory(bytes.data(), bytes.size());
        setAllocationFailureAfter(-1);
        if (!c.section0) {
            EXPECT_EQ(r, -4);
            continue;
        }
        EXPECT_EQ(r, 0);
        EXPECT_STREQ(getText(3), c.section0) << c.after;
        EXPECT_STREQ(getText(1027), c.section1) << c.after;
        EXPECT_STREQ(getText(2051), "2.3") << c.after;
    }
}

// Pack files in the program folder.
class LanguagePackFileTest : public GameFixture {
protected:
    TempDir dir;
    void startHere() { ASSERT_TRUE(startShell(dir.path().c_str())); }
};

TEST_F(LanguagePackFileTest, LoadsTheFileOfItsLanguage) {
    writeFileBytes(dir.file("UK_Brenvik.bar"), languagePackFile({{"hello", "world"}}));
    writeFileBytes(dir.file("PT.bar"), languagePackFile({{"ola"}}));
    startHere();
    LanguagePack& pack = *gGame->languagePack;
    pack.sectionFlags[0] = 1;
    EXPECT_EQ(pack.load(), 0);
    EXPECT_STREQ(getText(1), "world");
    pack.language = 5;
    EXPECT_EQ(pack.load(), 0);
    EXPECT_STREQ(getText(0), "ola");

    pack.language = 2;  // "FR.bar" is not there
    EXPECT_EQ(pack.load(), -2);
    pack.language = 6;
    EXPECT_EQ(pack.load(), -2);
}

TEST_F(LanguagePackFileTest, APackOf90OffsetsIsRefused) {
    std::vector<uint8_t> content = writeLanguagePackContent({{"a"}});
    content[0] = 90;
    writeFileBytes(dir.file("UK_Brenvik.bar"), languagePackFileFromContent(content));
    startHere();
    gGame->languagePack->sectionFlags[0] = 1;
    EXPECT_EQ(gGame->languagePack->load(), -3);
    EXPECT_STREQ(getText(0), "!!NOT LOADED!!");
}

TEST_F(LanguagePackFileTest, SectionsReadFromAnOpenEntry) {
    // Two sections of the pack format back to back, as one packed entry.
    ByteWriter w;
    w.u16(2).u16(2).u16(4).text(std::string("a\0bc\0", 5));
    w.u16(1).u16(2).text(std::string("z\0", 2));
    writeFileBytes(dir.file("sections.bar"), packEntry(w.bytes()));
    startHere();
    Archive* archive = Archive::open("sections.bar", -1, 0);
    ASSERT_NE(archive, nullptr);
    archive->openEntry(0, 0, nullptr, 1);
    StringSection first, second;
    EXPECT_EQ(first.read(archive, 5, 0), 0);  // passed over
    EXPECT_EQ(first.text, nullptr);
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(second.read(archive, 2, 1), 0);
    EXPECT_STREQ(second.string(0), "z");
    Archive::close(&archive);
}

}  // namespace
