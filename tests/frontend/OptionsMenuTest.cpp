/*
 * Drives the options, difficulty and language menus with keys, taps and ticks, then checks the
 * screen stack, the requested sounds, the save buffer and data.sav. A test pushes a menu over a
 * recording base screen, usually waits until its rows are in, sends input and looks at what lies
 * on top. The menus share the game's progress record, so difficulty, language and unlock bits are
 * set before a menu opens. Leaving the options is the step that saves, so a test that needs a
 * block puts it into the buffer first.
 */
#include "tests/support/Numbered.h"
#include "core/files/SaveBuffer.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "frontend/menus/DifficultyMenuScreen.h"
#include "frontend/menus/EraseProgressQuestionScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "frontend/menus/LanguageMenuScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "tests/frontend/DialogFixture.h"

#include <string>
#include <vector>

namespace {

// A row's bar plus the gap of 3 pixels to the next one.
constexpr int kPitch = kBarHeight + 3;
// The settings' place in a stored level block.
constexpr int kDifficultyByte = 35;
// Byte 36, between the two, holds the layout mode, so a block needs at least 38 bytes to hold all
// three settings.
constexpr int kLanguageByte = 37;
// No level state lies between the record and the trailer, so the size tells such a block from a
// checkpoint.
constexpr size_t kProgressBlockSize = kLevelSaveHeaderSize + kProgressRecordSize + SaveTrailer::kSize;

// Keeps a recording screen at the bottom of the stack, so that finding base on top again shows
// that a menu has closed.
class OptionsMenuTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        base = pushRecording("base");
    }
    void TearDown() override {
        // Some tests end with the cutscene flag set; it is cleared before the base class takes the
        // game down.
        gGame->level->cutscenePlayer.running = 0;
        DialogFixture::TearDown();
    }
    // Pushes a screen and ticks until its intro is over. Tests that look at the intro itself use
    // push alone.
    template <class T, class... Args>
    T* openIdle(Args&&... args) {
        T* m = push<T>(std::forward<Args>(args)...);
        untilIdle(m);
        return m;
    }
    // A checkpoint of level 4, mission 1: the progress, some level state
    // and the trailer.
    Bytes checkpointBlock() {
        LevelBlockImage block;
        block.level = 4;
        block.mission = 1;
        block.fullSave = 1;
        block.progressOnly = 0;
        // Difficulty and language are stored as 0, so a later patch to other values shows.
        block.progress.difficulty = 0;
        block.progress.language = 0;
        block.levelState.assign(300, 0x5A);
        block.trailer = true;
        return levelBlockBytes(block);
    }
    // Copies the whole buffer, head included, so a comparison also catches a byte changed outside
    // the block.
    std::vector<uint8_t> record() {
        const uint8_t* r = gGame->saveBuffer->record;
        return std::vector<uint8_t>(r, r + kSaveBufferSize);
    }
    // The level block of the file written last.
    Bytes fileBlock() {
        const Bytes file = get("data.sav");
        // The block follows the first 14 bytes. A shorter file gives an empty block instead of
        // iterators past the end.
        return file.size() < 14 ? Bytes{} : Bytes(file.begin() + 14, file.end());
    }
    void expectProgressOnlyBlock(const Bytes& block) {
        ASSERT_EQ(block.size(), kProgressBlockSize);
        EXPECT_TRUE(hasLevelSaveMagic(block.data()));
        // The full-save byte is 1 here, unlike in the block of Level::saveProgressOnly, so the
        // other byte is what marks the missing level state.
        EXPECT_EQ(block[kLevelSaveFull], 1);
        EXPECT_EQ(block[kLevelSaveProgressOnly], 1);
    }
    RecordingScreen* base = nullptr;
};

// ---- The options menus -----------------------------------------------------------------------

TEST_F(OptionsMenuTest, TwoRowsInGameThreeInTheFrontEnd) {
    struct Case {
        bool inGame;
        std::vector<int> ids;
        // hidden is the index of the item that is in the list but not shown; rows counts the shown
        // ones.
        int hidden, rows;
    };
    for (const Case& c : {Case{false, {1035, 82, 1030, 1055}, 2, 3}, Case{true, {1035, 1030, 82}, 1, 2}}) {
        SCOPED_TRACE(c.inGame);
        OptionsScreen* m = c.inGame ? push<InGameOptionsScreen>() : push<OptionsScreen>();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->isKind(c.inGame ? KindInGameOptions : KindOptions), 1);
        EXPECT_EQ(m->isKind(c.inGame ? KindOptions : KindInGameOptions), 0);
        ASSERT_EQ(m->itemCount, static_cast<int>(c.ids.size()));
        // One zone for each item, hidden or not, and two for the soft keys, which come after the
        // items.
        ASSERT_EQ(m->zoneCount, c.ids.size() + 2);
        EXPECT_EQ(m->selected, 0);
        // Bars 166 wide are centred in 400, and the touch zone starts 3 pixels further left: 117 -
        // 3 = 114.
        const int left = (400 - 166) / 2 - 3;
        // The last row has no gap below it, hence the + 3: three rows take 3 * kPitch - 3 pixels,
        // centred in 240.
        int top = (240 - c.rows * kPitch + 3) >> 1;
        for (int i = 0; i < m->itemCount; i++) {
            EXPECT_EQ(m->items[i].id, c.ids[i]);
            const TouchZone* z = m->zones[i];
            EXPECT_EQ(m->isHidden(i), i == c.hidden) << i;
            if (i == c.hidden) {
                // top does not move on for the hidden row, so the rows after it close the gap.
                EXPECT_EQ(z->right, -1);
                EXPECT_EQ(z->bottom, -1);
                continue;
            }
            EXPECT_EQ(z->left, left) << i;
            EXPECT_EQ(z->right, left + kBarWidth + 5) << i;
            EXPECT_EQ(z->top, top) << i;
            top += kPitch;
        }
        const TouchZone* leftKey = m->zones[m->itemCount];
        const TouchZone* backKey = m->zones[m->itemCount + 1];
        EXPECT_EQ(leftKey->id, kLeftSoftKeyZone);
        EXPECT_EQ(leftKey->left, 0);
        EXPECT_EQ(leftKey->top, 210);
        EXPECT_EQ(backKey->id, kBackZone);
        EXPECT_EQ(backKey->left, 360);
        EXPECT_EQ(backKey->right, 399);
        // The hidden row is passed over.
        untilIdle(m);
        // In the front end item 82 is the next one anyway; in game the step goes from index 0 over
        // the hidden 1 to 2.
        key(Button::Down);
        EXPECT_EQ(m->items[m->selected].id, 82);
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(OptionsMenuTest, SoundSwitchesAtOnceAndIsConfirmedTheFirstTimeItIsNoticedOn) {
    OptionsScreen* m = push<OptionsScreen>();
    for (int i = 0; i < 5; i++) tick();
    // The first draw of the rows that finds sound on confirms it, once.
    EXPECT_EQ(soundNoticed, 1);
    EXPECT_EQ(requested(), 21);
    untilIdle(m);
    // More draws with soundNoticed set request no second sound.
    tick(3);
    EXPECT_EQ(requested(), -1);

    // A playing voice shows that switching off also stops what is already sounding.
    startFakeVoice();
    key(Button::Action);
    EXPECT_EQ(m->state, ListMenuScreen::Idle);  // no outro
    EXPECT_EQ(gSoundEnabled.load(), 0);
    EXPECT_EQ(gSoundVolume, 0);
    EXPECT_EQ(gSoundVoices[0].stopped, 1);
    // Switching off forgets the notice, which is why switching on again below requests 21 once
    // more.
    EXPECT_EQ(soundNoticed, 0);
    endFakeVoice();

    press(Button::Action);
    tick();
    EXPECT_EQ(gSoundEnabled.load(), 1);
    EXPECT_EQ(gSoundVolume, 80);
    EXPECT_EQ(requested(), 21);
    tick(3);
    EXPECT_EQ(requested(), -1);
    // Another options screen finds it noticed already.
    gGame->screenStack.pop(gGame);
    // Drops what was requested so far, so the check below sees the new screen alone.
    requested();
    push<InGameOptionsScreen>();
    tick(6);
    EXPECT_EQ(requested(), -1);
}

TEST_F(OptionsMenuTest, DifficultyAndEraseOpenAfterTheOutro) {
    struct Case {
        // Down keys from the sound row. The hidden 1030 takes none: 82 is one key away and 1055
        // two.
        int downs;
        bool erase;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.erase);
        OptionsScreen* m = openIdle<OptionsScreen>();
        for (int i = 0; i < c.downs; i++) key(Button::Down);
        requested();
        key(Button::Action);
        EXPECT_EQ(m->state, ListMenuScreen::Outro);
        EXPECT_EQ(requested(), 21);
        tick(8);
        if (c.erase) {
            EXPECT_NE(top<EraseProgressQuestionScreen>(), nullptr);
        } else {
            DifficultyMenuScreen* d = top<DifficultyMenuScreen>();
            ASSERT_NE(d, nullptr);
            EXPECT_STREQ(d->title, "T83");
            EXPECT_EQ(d->changeOnly, 1);
        }
        gGame->screenStack.pop(gGame);
        ASSERT_EQ(top<OptionsScreen>(), m);
        // The same object comes back and plays its intro again, so it has to stay alive while
        // another screen covers it.
        EXPECT_EQ(m->state, ListMenuScreen::Intro);
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(OptionsMenuTest, LeavingWithoutABlockWritesAProgressBlockEvenInACutscene) {
    for (bool cutscene : {false, true}) {
        SCOPED_TRACE(cutscene);
        // With no checkpoint to keep, the buffer and the file get the same progress-only block,
        // cutscene or not.
        gGame->saveBuffer->emptyBlock();
        gGame->level->cutscenePlayer.running = cutscene ? 1 : 0;
        // Any value other than -1 would do; it lets the reset on leaving show.
        gGame->level->savedCountdown = 20;
        openIdle<OptionsScreen>();
        key(Button::RightSoftKey);
        EXPECT_EQ(gGame->screenStack.top(), base);
        expectProgressOnlyBlock(body());
        EXPECT_EQ(get("data.sav"), fileOfBuffer());
        EXPECT_EQ(gGame->level->savedCountdown, -1);
    }
}

// A checkpoint in the buffer must survive a visit to the options. The cutscene flag decides what
// the file gets: without a cutscene a progress-only block, while the checkpoint stays in the
// buffer; during one, the patched checkpoint itself.
TEST_F(OptionsMenuTest, LeavingKeepsTheCheckpointWithTheSettingsPatchedIn) {
    for (bool cutscene : {false, true}) {
        SCOPED_TRACE(cutscene);
        const Bytes checkpoint = checkpointBlock();
        setBlock(checkpoint);
        gGame->level->cutscenePlayer.running = cutscene ? 1 : 0;
        Progress* p = gGame->progress;
        p->difficulty = 2;
        p->language = 3;
        // Copied after the block is set and before the screen opens, then changed by hand:
        // difficulty from 0 to 2, language from 0 to 3, and the current layout mode between them.
        std::vector<uint8_t> expected = record();
        // The settings' offsets count from the block, which starts after the record's head.
        uint8_t* block = expected.data() + kSaveRecordHeadSize;
        block[kDifficultyByte] = 2;
        block[kDifficultyByte + 1] = static_cast<uint8_t>(gGame->layoutMode);
        block[kLanguageByte] = 3;

        openIdle<InGameOptionsScreen>();
        key(Button::RightSoftKey);
        EXPECT_EQ(gGame->screenStack.top(), base);
        // The save buffer is as it was but for the three settings.
        EXPECT_TRUE(record() == expected);
        const Bytes file = fileBlock();
        if (cutscene) {
            // The file gets the patched checkpoint.
            EXPECT_EQ(file, body());
        } else {
            // The file gets the progress and the settings alone.
            expectProgressOnlyBlock(file);
            // The level is a single byte, so a negative current level is written as 255.
            EXPECT_EQ(file[kLevelSaveLevel], gGame->currentLevel < 0 ? 255 : gGame->currentLevel);
            EXPECT_EQ(file[kDifficultyByte], 2);
            EXPECT_EQ(file[kLanguageByte], 3);
        }
    }
}

TEST_F(OptionsMenuTest, ABlockThatCannotHoldTheSettingsIsReplacedNotPatched) {
    struct Case {
        const char* name;
        Bytes block;
    };
    Bytes noMagic = checkpointBlock();
    // Flipping all bits of the first byte makes sure that the magic no longer matches.
    noMagic[0] ^= 0xFF;
    const Bytes whole = checkpointBlock();
    // 20 bytes end before offset 35, so none of the settings lies inside this block.
    const Bytes shortBlock(whole.begin(), whole.begin() + 20);
    for (const Case& c : {Case{"short", shortBlock}, Case{"without the magic", noMagic}}) {
        SCOPED_TRACE(c.name);
        setBlock(c.block);
        gGame->progress->difficulty = 1;
        openIdle<OptionsScreen>();
        key(Button::RightSoftKey);
        expectProgressOnlyBlock(body());
        // The new block carries the live difficulty, 1, and not the 0 of the old checkpoint.
        EXPECT_EQ(body()[kDifficultyByte], 1);
        EXPECT_EQ(get("data.sav"), fileOfBuffer());
    }
}

// Writing a progress-only file while the buffer keeps its checkpoint takes a scratch copy. If that
// copy cannot be allocated, the patched checkpoint goes to the file instead, so the settings are
// still saved.
TEST_F(OptionsMenuTest, WithoutTheScratchCopyTheFileGetsThePatchedCheckpoint) {
    setBlock(checkpointBlock());
    gGame->progress->difficulty = 1;
    OptionsScreen* m = openIdle<OptionsScreen>();
    // Set only now, because opening the menu has to succeed first.
    setAllocationFailureAfter(0);
    m->back();
    ASSERT_NE(top<OutOfMemoryScreen>(), nullptr);
    EXPECT_EQ(gGame->saveBuffer->scratch, nullptr);
    // The checkpoint stays, patched, and is what the file holds.
    const Bytes saved = body();
    EXPECT_EQ(saved.size(), checkpointBlock().size());
    EXPECT_EQ(saved[kLevelSaveFull], 1);
    EXPECT_EQ(saved[kLevelSaveProgressOnly], 0);
    EXPECT_EQ(saved[kDifficultyByte], 1);
    EXPECT_EQ(fileBlock(), saved);
    // The out-of-memory screen stays on top; the options stay below it.
    EXPECT_EQ(gGame->screenStack.screens[gGame->screenStack.topIndex - 1], m);
}

// ---- The difficulty menu -----------------------------------------------------------------------

TEST_F(OptionsMenuTest, TheHardestIsLockedUntilTheGameIsCompletedYetSelectedWhenStored) {
    for (bool completed : {false, true}) {
        SCOPED_TRACE(completed);
        gGame->progress->unlockBits = completed ? kProgressGameCompleted : 0;
        gGame->progress->difficulty = 2;
        DifficultyMenuScreen* d = openIdle<DifficultyMenuScreen>(getText(kChangeDifficultyTitle), 1);
        EXPECT_EQ(d->items[2].id, 80);
        EXPECT_EQ(d->items[2].flags, completed ? 0 : MenuItem::Inactive);
        // The stored difficulty wins over the lock, so the cursor can start on a row that it
        // cannot come back to.
        EXPECT_EQ(d->selected, 2);
        // Activating the locked row does nothing.
        requested();
        key(Button::Action);
        EXPECT_EQ(d->state, completed ? ListMenuScreen::Outro : ListMenuScreen::Idle);
        EXPECT_EQ(requested(), completed ? 21 : -1);
        if (!completed) {
            // Keys and taps pass over it.
            const std::pair<ButtonMask, int> steps[] = {
                {Button::Down, 0}, {Button::Down, 1}, {Button::Down, 0}, {Button::Up, 1}};
            for (const auto& [k, selected] : steps) {
                key(k);
                EXPECT_EQ(d->selected, selected);
            }
            // 80 is the locked row's id; the tap leaves the cursor on row 1.
            tapZone(80);
            EXPECT_EQ(d->selected, 1);
        }
        gGame->screenStack.popAll(gGame);
        // popAll took the base screen as well, and the next pass needs one under its menu.
        base = pushRecording("base");
    }
}

TEST_F(OptionsMenuTest, ANewGameStartsTheIntroAtOnceAChangeOnlyChoicePlaysTheOutro) {
    for (bool changeOnly : {false, true}) {
        SCOPED_TRACE(changeOnly);
        Progress* p = gGame->progress;
        p->difficulty = 0;
        // Leftovers of an earlier game, different from what a new game sets, so both keeping and
        // clearing them show.
        p->highestLevel = 6;
        p->unlockBits = kProgressGameCompleted | 0x3;
        gGame->currentLevel = 5;
        gGame->level->nextLevel = 7;
        gGame->level->nextEntry = 3;
        DifficultyMenuScreen* d = openIdle<DifficultyMenuScreen>(getText(changeOnly ? 83 : 81), changeOnly);
        key(Button::Down);
        requested();
        press(Button::Action);
        tick();
        // Progress::reset puts the difficulty back to 0, so a new game has to store the choice
        // after any reset.
        EXPECT_EQ(p->difficulty, 1);
        if (changeOnly) {
            ASSERT_EQ(top<DifficultyMenuScreen>(), d);
            EXPECT_EQ(requested(), 21);
            EXPECT_EQ(p->highestLevel, 6);
            // The outro is still running after these 8 ticks; the ninth closes the menu.
            tick(8);
            ASSERT_EQ(top<DifficultyMenuScreen>(), d);
            tick();
            EXPECT_EQ(gGame->screenStack.top(), base);
        } else {
            EXPECT_NE(top<IntroTextScreen>(), nullptr);
            EXPECT_EQ(requested(), -1);
            EXPECT_EQ(gGame->currentLevel, 1);
            EXPECT_EQ(gGame->currentMission, 0);
            EXPECT_EQ(gGame->level->nextLevel, 1);
            EXPECT_EQ(gGame->level->nextEntry, 0);
            EXPECT_EQ(p->highestLevel, -1);
            // Bits 0 and 1 go with the old game, while the completed bit keeps the hardest
            // difficulty open.
            EXPECT_EQ(p->unlockBits, kProgressGameCompleted);
            // Popping the intro text is enough, as it took the menu's place: the second pass finds
            // base right under its own menu.
            gGame->screenStack.pop(gGame);
        }
    }
}

TEST_F(OptionsMenuTest, TheDifficultyMenusBackZoneWorksInAnyState) {
    // Not waited for, because with the rows in, the right soft key would go back too and the tap
    // would prove nothing about the back zone.
    DifficultyMenuScreen* d = push<DifficultyMenuScreen>(getText(83), 1);
    ASSERT_EQ(d->state, ListMenuScreen::Intro);
    // Its left column: a tap further right is the right soft key, which
    // goes back only once the rows are in.
    tap(360, 220);
    EXPECT_EQ(gGame->screenStack.top(), base);
}

// ---- The language menu -------------------------------------------------------------------------

TEST_F(OptionsMenuTest, TheLanguageMenuStartsOnTheStoredLanguage) {
    // 5 is the last language with a row. From 6 on the menu starts on row 0, also for 127, which
    // Progress::read stores for a language out of range.
    const std::pair<int, int> cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 0}, {127, 0}, {200, 0}};
    for (const auto& [stored, row] : cases) {
        SCOPED_TRACE(stored);
        gGame->progress->language = static_cast<uint8_t>(stored);
        LanguageMenuScreen* m = push<LanguageMenuScreen>();
        ASSERT_EQ(m->itemCount, 6);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(m->items[i].id, i);
            EXPECT_EQ(m->items[i].icon, i);
            EXPECT_STREQ(m->items[i].label, numbered("T", 182 + i).c_str());
        }
        // One zone for each row and none for soft keys, unlike the options.
        EXPECT_EQ(m->zoneCount, 6u);
        EXPECT_EQ(m->selected, row);
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(OptionsMenuTest, TheChosenLanguageLeadsOnToTheSoundQuestionOrTheTitle) {
    // Language 2 is chosen below, and its pack has to be there by then.
    put("FR.bar", frontendLanguagePack({}));
    for (int volume : {80, 0}) {
        SCOPED_TRACE(volume);
        gSoundVolume = volume;
        // 127 has no row, so the cursor starts on 0 and two Downs reach language 2.
        gGame->progress->language = 127;
        LanguageMenuScreen* m = openIdle<LanguageMenuScreen>();
        // It has no back.
        key(Button::RightSoftKey);
        ASSERT_EQ(top<LanguageMenuScreen>(), m);
        key(Button::Down);
        key(Button::Down);
        requested();
        key(Button::Action);
        EXPECT_EQ(requested(), 21);
        tick(8);
        EXPECT_EQ(gGame->progress->language, 2);
        EXPECT_EQ(gGame->languagePack->language, 2);
        // The next screen goes over the menu, which stays.
        EXPECT_EQ(top<SoundQuestionScreen>() != nullptr, volume != 0);
        EXPECT_EQ(top<TitleScreen>() != nullptr, volume == 0);
        EXPECT_EQ(gGame->screenStack.screens[gGame->screenStack.topIndex - 1], m);
        EXPECT_EQ(m->state, LanguageMenuScreen::Chosen);
        // First the sound question or the title goes, then the menu that stayed under it.
        gGame->screenStack.pop(gGame);
        gGame->screenStack.pop(gGame);
    }
}

}  // namespace
