/*
 * Starts a game over a temporary folder and checks which sprite banks end up in memory, as need
 * flags, file contents and language change. A test usually edits `banks`, writes them out and
 * starts the game, since start-up already does a first load. It then changes the flags or the file
 * and calls `loadSpriteBanks()` again, comparing its result with the bank table in `gGame`.
 */
#include "GameFixture.h"

#include "core/text/LanguagePack.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "core/SharedRuntime.h"
#include "core/drawing/SpriteBank.h"
#include "tools/formats/Bytes.h"
#include "tools/formats/LanguagePackWriter.h"
#include "tools/formats/SpriteBankWriter.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A game started over a folder that holds the test's "sprites.bar".
class SpriteBankFileTest : public GameFixture {
protected:
    // Tests fill only the entries they care about; one left empty still loads, as bank 0 does
    // below.
    std::vector<std::vector<uint8_t>> banks = std::vector<std::vector<uint8_t>>(kSpriteBankCount);
    TempDir dir;

    void writeBar() { writeFileBytes(dir.file("sprites.bar"), spritesBarFile(banks)); }
    // Has to return void, because a failing ASSERT_TRUE returns without a value.
    void startHere() { ASSERT_TRUE(startShell(dir.path().c_str())); }
    bool loaded(int32_t i) { return loadedSpriteBank(gGame, i) != nullptr; }
    // Sets both flags because either one alone makes a bank wanted, so clearing just one could
    // keep it loaded.
    void want(int32_t i, bool on) { gGame->needFlagsA[i] = gGame->needFlagsB[i] = on ? 1 : 0; }
};

TEST_F(SpriteBankFileTest, StartUpLoadsTheWantedBanks) {
    banks[64] = writeSpriteBank(fontSpec(40, {3}, 5));
    writeBar();
    startHere();
    ASSERT_NE(gGame->spriteBanks, nullptr);
    for (int32_t i = 0; i < kSpriteBankCount; i++) {
        bool wanted = gGame->needFlagsA[i] || gGame->needFlagsB[i];
        EXPECT_EQ(loaded(i), wanted) << i;
    }
    EXPECT_EQ(gGame->spriteBanks[64]->moduleCount, 40);
    // The text panel font gets its spacing at start-up.
    EXPECT_EQ(gGame->spriteBanks[64]->lineSpacing, 3);
    EXPECT_EQ(gGame->spriteBanks[64]->charSpacing, 1);
}

TEST_F(SpriteBankFileTest, UnchangedFlagsOpenNoFile) {
    writeBar();
    startHere();
    ASSERT_TRUE(loaded(0));
    // With the file gone, a result of 0 shows that nothing had to be read.
    std::remove(dir.file("sprites.bar").c_str());
    EXPECT_EQ(gGame->loadSpriteBanks(), 0);

    // Dropping a bank frees it without the file too.
    want(5, false);
    EXPECT_EQ(gGame->loadSpriteBanks(), 0);
    EXPECT_FALSE(loaded(5));
    EXPECT_EQ(gGame->spriteBanks[5], nullptr);

    // A newly wanted bank needs the file.
    want(11, true);
    // Relies on start-up leaving bank 11 unwanted; otherwise it would already be loaded and the
    // call would return 0.
    EXPECT_EQ(gGame->loadSpriteBanks(), -1);
    EXPECT_FALSE(loaded(11));
    // The flags of bank 11 are still set, so restoring the file is enough for a retry.
    writeBar();
    EXPECT_EQ(gGame->loadSpriteBanks(), 0);
    EXPECT_TRUE(loaded(11));
    EXPECT_TRUE(loaded(0));
}

TEST_F(SpriteBankFileTest, AnEntryCountOtherThan67IsRefused) {
    // One entry short of 67; start-up still succeeds, but without a bank table.
    banks.resize(66);
    writeBar();
    startHere();
    EXPECT_EQ(gGame->spriteBanks, nullptr);
    EXPECT_EQ(gGame->loadSpriteBanks(), -1);
    EXPECT_EQ(gGame->spriteBanks, nullptr);

    banks.resize(68);
    writeBar();
    EXPECT_EQ(gGame->loadSpriteBanks(), -1);

    std::remove(dir.file("sprites.bar").c_str());
    EXPECT_EQ(gGame->loadSpriteBanks(), -1);
}

TEST_F(SpriteBankFileTest, ADamagedBankStopsTheLoadAndIsNotKept) {
    SpriteBankContents noModules;
    banks[4] = writeSpriteBank(noModules);
    writeBar();
    startHere();
    // Start-up already stopped at bank 4, and this call fails there again. Banks load in index
    // order, so 3 is present and 5 is not.
    EXPECT_EQ(gGame->loadSpriteBanks(), -100);
    EXPECT_TRUE(loaded(3));
    EXPECT_FALSE(loaded(4));
    EXPECT_EQ(gGame->spriteBanks[4], nullptr);
    EXPECT_FALSE(loaded(5));

    // Once the bank is no longer wanted the rest loads.
    want(4, false);
    EXPECT_EQ(gGame->loadSpriteBanks(), 0);
    EXPECT_TRUE(loaded(5));
    EXPECT_TRUE(loaded(66));
}

TEST_F(SpriteBankFileTest, TheOutOfMemoryScreenDrawsWithoutBanks) {
    startHere();  // no "sprites.bar"
    EXPECT_EQ(gGame->spriteBanks, nullptr);
    gGame->outOfMemoryScreen->update();
    const Surface& s = gGame->frameSurface;
    for (int i = 0; i < s.width * s.height; i++) ASSERT_EQ(s.pixels[i], 0x8000) << i;
}

TEST_F(SpriteBankFileTest, SetLanguageRebuildsTheLargeFontWithItsTitleGlyphs) {
    banks[20] = writeSpriteBank(fontSpec(60, {3}, 5));
    writeBar();
    // Title texts: 1045 = "AB" (section 1, string 21); 45056 = glyph 7 directly.
    std::vector<std::vector<std::string>> sections(45);
    sections[0].assign(91, "");
    sections[1].assign(120, "");
    // A text number is section x 1024 + string: 1 x 1024 + 21 = 1045, and 44 x 1024 + 0 = 45056.
    sections[1][21] = "AB";
    sections[44] = {"\x02\x07"};
    writeFileBytes(dir.file("DE.bar"), languagePackFile(sections));
    startHere();
    ASSERT_TRUE(loaded(20));
    EXPECT_NE(gGame->spriteBanks[20]->modulePixels[50], nullptr);  // the mask starts full

    for (int k : {0, 1, 44}) gGame->languagePack->sectionFlags[k] = 1;
    EXPECT_EQ(gGame->setLanguage(1), 1);
    EXPECT_EQ(gGame->languagePack->language, 1);
    EXPECT_STREQ(getText(1045), "AB");

    // Kept: module 0, 'A' (33), 'B' (34), glyph 7 and '.' (14).
    SpriteBank* font = loadedSpriteBank(gGame, 20);
    ASSERT_NE(font, nullptr);
    // A character's module is its code less 32: 'A' is 65 - 32 = 33. The '.' is kept although
    // neither title contains it.
    for (int m = 0; m < 60; m++)
        EXPECT_EQ(font->modulePixels[m] != nullptr, m == 0 || m == 7 || m == 14 || m == 33 || m == 34) << m;
    const uint8_t* mask = reinterpret_cast<const uint8_t*>(gGame->sharedRuntime->glyphMask);
    // Module m is bit m % 8, lowest first, of byte m / 8: 0 and 7 give 0x81, 14 gives 0x40 in byte
    // 1, 33 and 34 give 0x06 in byte 4.
    EXPECT_EQ(mask[0], 0x81);
    EXPECT_EQ(mask[1], 0x40);
    EXPECT_EQ(mask[4], 0x06);
}

}  // namespace
