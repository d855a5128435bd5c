/*
 * Starts the game on the headless platform and checks, tick by tick, which screen is on the stack
 * and what it has loaded, drawn or written. The start-up screen stays at index 0; it reads the
 * save, or has a fresh one written by a save screen, and then pushes the boot screen. The boot
 * loads its files, shows logos and legal text on the clock, and gives its place to the next
 * screen. The tests share gGame, the platform's clock and its record of error messages, so those
 * that start the game in a loop call stop() at the end of each pass.
 */
#include "core/screens/OutOfMemoryScreen.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/menus/BootScreen.h"
#include "frontend/menus/LanguageMenuScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/StartupScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "level/Level.h"
#include "tests/frontend/FrontendFixture.h"
#include "tools/formats/LevelBlockWriter.h"
#include "tools/formats/SaveFileWriter.h"

#include <filesystem>

namespace hl = platform::headless;

namespace {

class StartupBootTest : public FrontendFixture {
protected:
    // A save whose block names level 3 and carries these settings.
    static Bytes saveWith(uint8_t language, uint8_t difficulty = 0) {
        LevelBlockImage block;
        block.level = 3;
        block.mission = 1;
        block.progress.highestLevel = 3;
        block.progress.language = language;
        block.progress.difficulty = difficulty;
        block.progress.layoutMode = 0;
        return saveFileWithBlock(block);
    }
    // Ticks until the start-up has pushed the boot screen.
    BootScreen* reachBoot() {
        // Without a save this takes three ticks: the save screen appears, it writes and leaves,
        // the boot is pushed. The limit of 4 ends the loop if the boot never comes; the result is
        // then null, so callers assert it.
        for (int i = 0; i < 4 && !top<BootScreen>(); i++) tick();
        return top<BootScreen>();
    }
    // Ticks a second at a time until the boot has handed over.
    void runBoot() {
        // The start-up and save screens count as well, since they are on top before the boot
        // appears; watching the boot alone would end the loop at once. The boot needs about 12
        // seconds, so 40 passes are ample, but the loop ends silently at the limit and the caller
        // must check the top screen.
        for (int i = 0; i < 40 && (top<BootScreen>() || top<StartupScreen>() || top<SaveScreen>()); i++) {
            hl::advanceClock(1000);
            tick();
        }
    }
    // Looks at the bottom of the stack, so it works while a save or boot screen covers the
    // start-up screen.
    StartupScreen* startup() { return dynamic_cast<StartupScreen*>(gGame->screenStack.screens[0]); }
};

// ---- The start-up screen --------------------------------------------------------------

TEST_F(StartupBootTest, MissingOrDamagedSaveIsReplacedByAFreshOne) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        FrontendFiles files;
        if (damaged) {
            // Level 3, language 2 and difficulty 1 all differ from the values expected below, so a
            // field taken over from the rejected save would show.
            files.save = saveWith(2, 1);
            files.save[4] ^= 0x01;  // the CRC-32
        }
        startWith(files);
        // Set beforehand so that the 0 expected after the tick proves it was cleared.
        gGame->progress->changed = 1;
        tick();
        EXPECT_EQ(startup()->state, StartupScreen::StartBoot);
        ASSERT_NE(top<SaveScreen>(), nullptr);
        EXPECT_EQ(gGame->progress->changed, 0);
        EXPECT_EQ(gGame->saveBuffer->blockLength(), 0);
        // The progress stays as the game object made it.
        EXPECT_EQ(gGame->progress->highestLevel, -1);
        EXPECT_EQ(gGame->progress->language, 0);
        EXPECT_EQ(gGame->progress->difficulty, 0);

        // The second tick writes the file and takes the save screen off; the boot follows a tick
        // later.
        tick();
        EXPECT_EQ(get("data.sav"), saveFileBytes(saveRecord({})));
        EXPECT_EQ(gGame->screenStack.top(), startup());
        tick();
        EXPECT_NE(top<BootScreen>(), nullptr);
        EXPECT_EQ(gGame->screenStack.topIndex, 1);

        stop();
    }
}

TEST_F(StartupBootTest, SavedProgressIsReadWithItsDifficultyAndLayout) {
    FrontendFiles files;
    files.save = saveWith(0, 2);
    startWith(files);
    tick();
    EXPECT_EQ(startup()->state, StartupScreen::StartBoot);
    // A readable save needs no save screen, so the boot comes on the second tick instead of the
    // third.
    EXPECT_EQ(gGame->screenStack.top(), startup());
    EXPECT_EQ(gGame->progress->highestLevel, 3);
    EXPECT_EQ(gGame->progress->difficulty, 2);
    EXPECT_EQ(gGame->layoutChangePending, 1);
    tick();
    EXPECT_EQ(gGame->layoutMode, 0);
    EXPECT_NE(top<BootScreen>(), nullptr);
}

// ---- The boot screen ------------------------------------------------------------------------

TEST_F(StartupBootTest, BootEnterLoadsTextsAndFonts) {
    start();
    gGame->hud.hudRefresh = 1;
    BootScreen* boot = reachBoot();
    ASSERT_NE(boot, nullptr);
    // The boot has entered but not yet updated: reachBoot stops at the tick that pushes it.
    EXPECT_EQ(boot->phase, -1);
    EXPECT_EQ(boot->enterTime, platform::tickCount());
    LanguagePack* pack = gGame->languagePack;
    for (int section : {0, 1, 43, 44}) EXPECT_EQ(pack->sectionFlags[section], 1) << section;
    EXPECT_STREQ(getText(0), "LEGAL");
    EXPECT_EQ(bank(2)->lineSpacing, 3);
    EXPECT_EQ(bank(1)->charSpacing, -1);
    EXPECT_EQ(bank(0)->lineSpacing, kGlyphHeight / 4);
    EXPECT_EQ(gGame->hud.hudRefresh, 0);
}

TEST_F(StartupBootTest, BootTimingsOnTheClock) {
    start();
    BootScreen* boot = reachBoot();
    ASSERT_NE(boot, nullptr);
    const uint32_t e = boot->enterTime;

    // The first logo on white for at least 2 seconds.
    hl::setTickCount(e + 1999);
    // More ticks than the phase needs, with the clock held: the time must end the logo, not the
    // number of updates.
    tick(3);
    EXPECT_EQ(boot->phase, 0);
    EXPECT_EQ(at(0, 0), 0xFFFF);
    // This limit is inclusive, 2000 ms being enough. The two later waits must be exceeded: 4001 ms
    // after loadedTime and 6001 ms after textTime.
    hl::setTickCount(e + 2000);
    tick();
    EXPECT_EQ(boot->phase, 1);
    // Phase 1 begins with the libraries still empty; the next tick fills them.
    EXPECT_EQ(gGame->level->textureLibrary.entryCount(), 0);

    // The libraries load, then the second logo on black for 4 seconds.
    tick();
    EXPECT_EQ(boot->phase, 2);
    EXPECT_EQ(boot->loadedTime, e + 2000);
    EXPECT_EQ(gGame->level->textureLibrary.entryCount(), 1);
    EXPECT_EQ(at(0, 0), 0x8000);
    hl::setTickCount(e + 6000);
    tick(2);
    EXPECT_EQ(boot->phase, 2);
    hl::setTickCount(e + 6001);
    tick();
    EXPECT_EQ(boot->phase, 3);
    EXPECT_EQ(boot->textTime, e + 6001);
    EXPECT_GT(countOther(0, gLogicalHeight / 2 - 10, gLogicalWidth, 20, 0x8000), 0);
    EXPECT_EQ(bank(1)->lineSpacing, 1);

    // The legal text for 6 seconds; then the logos are freed.
    hl::setTickCount(e + 12001);
    tick(2);
    EXPECT_EQ(boot->phase, 3);
    // Checked just before the phase ends, so that the null below means freed and not never loaded.
    ASSERT_NE(bank(13), nullptr);
    hl::setTickCount(e + 12002);
    tick();
    EXPECT_EQ(boot->phase, 4);
    EXPECT_EQ(bank(13), nullptr);
    EXPECT_EQ(bank(14), nullptr);
    tick();
    EXPECT_NE(top<SoundQuestionScreen>(), nullptr);
    // Still 1: the question has taken the boot's place instead of lying above it.
    EXPECT_EQ(gGame->screenStack.topIndex, 1);
}

TEST_F(StartupBootTest, NextScreenAfterTheLegalText) {
    struct Case {
        uint8_t language;
        int32_t volume;
        const char* next;
    };
    // The language menu cases share volume 80 with the question cases, so the language alone
    // decides between them; the title case differs from the first in volume alone.
    const Case cases[] = {
        {0, 80, "sound question"},
        {2, 80, "sound question"},
        {0, 0, "title"},
        {127, 80, "language menu"},
        {9, 80, "language menu"},  // no such pack: as if none were chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.language) << " " << c.volume);
        FrontendFiles files;
        files.save = saveWith(c.language);
        startWith(files);
        gSoundVolume = c.volume;
        runBoot();
        const std::string next = top<SoundQuestionScreen>() ? "sound question"
                                 : top<TitleScreen>()       ? "title"
                                 : top<LanguageMenuScreen>() ? "language menu"
                                                             : "other";
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(gGame->screenStack.topIndex, 1);
        // Made a std::string because comparing two const char pointers would compare addresses,
        // not text.
        if (std::string(c.next) != "language menu") {
            EXPECT_EQ(gGame->languagePack->language, c.language);
        }
        EXPECT_EQ(bank(14), nullptr);  // after the legal text

        stop();
    }
}

// A file the boot needs that is missing or damaged cannot be shown on the
// error screen, whose font may be what is missing: the error message names
// the file and the folder, and the game ends.
TEST_F(StartupBootTest, BootWithoutItsFilesEndsNamingTheFile) {
    struct Case {
        const char* file;
        bool damaged;  // there, but not a file of its kind
    };
    const Case cases[] = {{"UK_Brenvik.bar", false}, {"sprites.bar", false},     {"textureslib.bar", false},
                          {"objectslib.bar", false}, {"UK_Brenvik.bar", true},   {"sprites.bar", true},
                          {"textureslib.bar", true}, {"objectslib.bar", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SCOPED_TRACE(c.damaged);
        FrontendFiles files;
        const std::string file = c.file;
        files.language = file != "UK_Brenvik.bar";
        files.sprites = file != "sprites.bar";
        files.textures = file != "textureslib.bar";
        files.objects = file != "objectslib.bar";
        startWith(files);
        // The flags above have already left the tested file out in both kinds of case; a damaged
        // one is then put in its place before the first tick.
        if (c.damaged) put(file, Bytes(40, 0xFF));
        // The clock has to move, because the libraries load only after the first logo's 2 seconds.
        for (int i = 0; i < 40 && !gGame->quitRequested; i++) {
            hl::advanceClock(1000);
            tick();
        }
        EXPECT_EQ(gGame->quitRequested, 1);
        EXPECT_NE(gGame->screenStack.top(), static_cast<Screen*>(gGame->outOfMemoryScreen));
        // An assertion, since the next line reads element 0.
        ASSERT_EQ(hl::record().errorMessages.size(), 1u);
        const std::string& message = hl::record().errorMessages[0];
        EXPECT_EQ(message.rfind("Morvane: ", 0), 0u) << message;
        EXPECT_NE(message.find("\"" + file + "\""), std::string::npos) << message;
        EXPECT_NE(message.find("\"" + folder.path() + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.damaged ? "is damaged" : "cannot be opened"), std::string::npos) << message;
        stop();
    }
}

// Without memory the boot keeps the error screen, and the game goes on.
TEST_F(StartupBootTest, BootWithoutMemoryShowsTheErrorScreen) {
    int shown = 0;
    // Each k puts the failure at a different allocation of the boot's entry.
    for (int k = 1; k < 8; k++) {
        SCOPED_TRACE(k);
        FrontendFiles files;
        files.save = saveWith(0);
        startWith(files);
        tick();  // the save is read
        ASSERT_EQ(top<BootScreen>(), nullptr);
        // Armed for this one tick and switched off with -1, so that neither reading the save nor
        // stop() runs short of memory.
        setAllocationFailureAfter(k);
        tick();  // the boot screen enters
        setAllocationFailureAfter(-1);
        if (gGame->screenStack.top() == static_cast<Screen*>(gGame->outOfMemoryScreen)) shown++;
        EXPECT_EQ(gGame->quitRequested, 0);
        EXPECT_TRUE(hl::record().errorMessages.empty());
        stop();
    }
    // Not every k has to end on the error screen, but at least one must, or the test would have
    // shown nothing.
    EXPECT_GT(shown, 0);
}

// ---- Save screens ---------------------------------------------------------------------------

TEST_F(StartupBootTest, FailedWriteLeavesTheGameOnTheErrorScreen) {
    start();
    // A directory of this name cannot be opened as a file, which makes the write fail. It must
    // exist before the second tick, when the save screen writes.
    std::filesystem::create_directory(folder.file("data.sav.new"));
    tick(2);
    SaveErrorScreen* error = top<SaveErrorScreen>();
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(fileExists(folder.file("data.sav")));
    press(kMenuSelectButtons | Button::RightSoftKey);
    tick(50);
    // Compared by pointer: the same screen must have outlasted the keys and the 50 ticks, not a
    // new one of its type.
    EXPECT_EQ(top<SaveErrorScreen>(), error);
    EXPECT_EQ(at(0, 0), 0x8000);
    EXPECT_GT(countOther(gLogicalWidth / 2 - 40, gLogicalHeight / 2 - 8, 80, 16, 0x8000), 0);
}

TEST_F(StartupBootTest, SaveScreenAnswersItsKind) {
    start();
    // One tick only, as a second would write the save and take the screen away.
    tick();
    SaveScreen* save = top<SaveScreen>();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->isKind(KindSave), 1);
    EXPECT_EQ(save->isKind(KindTitle), 0);
}

}  // namespace
