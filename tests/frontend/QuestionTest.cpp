/*
 * Drives the yes/no question screens of the front end and the pause menu with keys, taps and
 * ticks, and checks what an answer leaves behind in the screen stack, the save block, "data.sav"
 * and the sound state. Most tests put a recording screen at the bottom, push a question over it,
 * answer, and tick until the answer takes effect. The front end's questions act in the tick of a
 * key answer; the pause menu's four go through a pause first, so their tests need seventeen more
 * ticks. The tests share gGame and the sound globals, so a loop over several cases resets what its
 * next round depends on.
 */
#include "frontend/gameplay/InLevelQuestionScreens.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/DifficultyMenuScreen.h"
#include "frontend/menus/EraseProgressQuestionScreen.h"
#include "frontend/menus/MainMenuScreen.h"
#include "frontend/menus/OptionsScreen.h"
#include "frontend/menus/OverwriteQuestionScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "frontend/menus/SoundQuestionScreen.h"
#include "frontend/menus/TitleScreen.h"
#include "frontend/menus/WaitScreen.h"
#include "tests/frontend/DialogFixture.h"

#include <filesystem>

namespace {

// The values index kNames, so both lists keep the same order. A new question also needs a place in
// kAllQuestions, a case in open(), and one in answeredYes() unless it pauses before it acts.
enum Question { Overwrite, Erase, Sound, Restart, Checkpoint, MainMenu, Quit };
constexpr Question kAllQuestions[] = {Overwrite, Erase, Sound, Restart, Checkpoint, MainMenu, Quit};
const char* const kNames[] = {"overwrite", "erase", "sound", "restart", "checkpoint", "main menu", "quit"};

// The buttons: frame 24 of the front end's bank 6 is 4 x 4.
constexpr int kButton = 4;
constexpr int kYesLeft = 33;
// Measured from the right edge of a screen 400 wide: 400 - 4 - 53 = 343.
constexpr int kNoLeft = 400 - kButton - 53;
constexpr int kButtonsTop = 167;

class QuestionTest : public DialogFixture {
protected:
    // Pushes the screen that belongs to q and returns it as the common base type, so that one loop
    // can run over different questions. The nullptr at the end is reached for a value outside the
    // enum alone.
    QuestionScreen* open(Question q) {
        switch (q) {
            case Overwrite: return push<OverwriteQuestionScreen>();
            case Erase: return push<EraseProgressQuestionScreen>();
            case Sound: return push<SoundQuestionScreen>();
            case Restart: return push<RestartQuestionScreen>();
            case Checkpoint: return push<CheckpointQuestionScreen>();
            case MainMenu: return push<MainMenuQuestionScreen>();
            case Quit: return push<QuitQuestionScreen>();
        }
        return nullptr;
    }
    // A fresh stack: a screen of no kind at the bottom, the question over it.
    QuestionScreen* openOverBase(Question q) {
        // Emptying the stack first lets loops call this once per round. The base pointer of the
        // round before is replaced here, so comparisons with base hold for the latest round.
        gGame->screenStack.popAll(gGame);
        base = pushRecording("base");
        return open(q);
    }
    // A question answered yes: the next screen has come, or the pause has begun.
    bool answeredYes(Question q, QuestionScreen* question) {
        switch (q) {
            // Overwrite and Erase both lead to a SaveScreen; the screen waiting under it tells the
            // two apart.
            case Overwrite: return top<SaveScreen>() && dynamic_cast<DifficultyMenuScreen*>(below());
            case Erase: return top<SaveScreen>() && dynamic_cast<WaitScreen*>(below());
            case Sound: return top<TitleScreen>() != nullptr;
            // A tap answers before the update of its tick, which starts the pause.
            default: return gGame->screenStack.top() == question && question->countdown <= 0;
        }
    }
    // Needs at least two screens on the stack: with topIndex 0 this would read index -1. The
    // callers here first check for a top screen that was put over another.
    Screen* below() { return gGame->screenStack.screens[gGame->screenStack.topIndex - 1]; }
    // Yes, chosen with the keys; the answer comes in the last tick.
    void answerYesByKeys() {
        // Relies on the question having opened on No, from where one step left selects Yes. If Yes
        // were already selected, this would answer no.
        key(Button::Left);
        press(Button::Action);
        tick();
    }
    // A saved game of level 3, mission 2, with progress and the game completed.
    void savedGame() {
        // The ASSERT at the end leaves this helper but not the test that called it, which is why
        // callers check HasFatalFailure() straight afterwards.
        LevelBlockImage block;
        block.level = 3;
        block.mission = 2;
        block.progress.highestLevel = 5;
        // The bits of 0x7 stand beside the completed flag so that a test can see which of them
        // survive: overwriting keeps the flag alone, erasing clears both.
        block.progress.unlockBits = kProgressGameCompleted | 0x7;
        setBlock(levelBlockBytes(block));
        ASSERT_EQ(gGame->level->readSavedProgress(), 1);
    }

    // The bottom screen of the current round. Finding it on top again shows that the question has
    // gone and that nothing took its place.
    RecordingScreen* base = nullptr;
};

// ---- The base: opening, selection, answers --------------------------------------------

TEST_F(QuestionTest, EveryQuestionOpensOnNoAndATapOnYesFirstSelectsIt) {
    for (Question q : kAllQuestions) {
        SCOPED_TRACE(kNames[q]);
        QuestionScreen* question = openOverBase(q);
        ASSERT_NE(question, nullptr);
        ASSERT_EQ(question->itemCount, 2);
        EXPECT_EQ(question->items[0].id, kYesText);
        EXPECT_EQ(question->items[1].id, kNoText);
        EXPECT_STREQ(question->items[0].label, "M27");
        EXPECT_EQ(question->selected, QuestionScreen::No);
        const TouchZone* yes = question->zones[0];
        const TouchZone* no = question->zones[1];
        EXPECT_EQ(yes->left, kYesLeft);
        EXPECT_EQ(no->left, kNoLeft);
        for (const TouchZone* z : {yes, no}) {
            EXPECT_EQ(z->top, kButtonsTop);
            // The edges are inclusive, hence the + 1. The zone is 20 larger than the image each
            // way: 4 + 20 = 24, so the yes zone spans x 33 to 56.
            EXPECT_EQ(z->right - z->left + 1, kButton + 20);
            EXPECT_EQ(z->bottom - z->top + 1, kButton + 20);
        }
        tick();
        tapZone(kYesText);
        EXPECT_EQ(gGame->screenStack.top(), question);
        EXPECT_EQ(question->selected, QuestionScreen::Yes);
        EXPECT_FALSE(answeredYes(q, question));
        tapZone(kYesText);
        EXPECT_TRUE(answeredYes(q, question));
    }
}

TEST_F(QuestionTest, LeftAndRightWrapBetweenTheAnswers) {
    QuestionScreen* question = openOverBase(Restart);
    // From No the four keys give Yes, No, Yes, No, so the second Left and the first Right are the
    // steps that wrap. Ending on No is what makes the digit 5 below lead back to the base.
    for (ButtonMask k : {Button::Left, Button::Left, Button::Right, Button::Right}) {
        const int before = question->selected;
        key(k);
        EXPECT_EQ(question->selected, 1 - before);
    }
    // The digit 5 answers the selection.
    key(Button::Digit5);
    EXPECT_EQ(top<RestartQuestionScreen>(), nullptr);
    EXPECT_EQ(gGame->screenStack.top(), base);
}

TEST_F(QuestionTest, RightSoftKeyAnswersNoExceptInTheSoundQuestion) {
    for (Question q : kAllQuestions) {
        SCOPED_TRACE(kNames[q]);
        QuestionScreen* question = openOverBase(q);
        // 7 is neither answer's expected value, so finding it unchanged proves that the sound
        // question wrote no result.
        uint8_t result = 7;
        question->result = &result;
        tick();
        key(Button::RightSoftKey);
        if (q == Sound) {
            EXPECT_EQ(gGame->screenStack.top(), question);
            EXPECT_EQ(result, 7);
        } else {
            EXPECT_EQ(gGame->screenStack.top(), base);
            EXPECT_EQ(result, 0);
        }
    }
}

TEST_F(QuestionTest, AfterAnInterruptionTheNextDrawFallsBackToNo) {
    // Yes is selected before the interruption; otherwise a selection that was simply left alone
    // would pass as well.
    QuestionScreen* question = openOverBase(Overwrite);
    key(Button::Left);
    ASSERT_EQ(question->selected, QuestionScreen::Yes);
    gGame->interrupted = 1;
    tick();
    EXPECT_EQ(question->selected, QuestionScreen::No);
    EXPECT_EQ(gGame->interrupted, 0);
    // A select key now answers no.
    key(Button::Action);
    EXPECT_EQ(gGame->screenStack.top(), base);
}

TEST_F(QuestionTest, OneBoxOrTwo) {
    struct Case {
        Question q;
        bool twoBoxes;
    };
    for (const Case& c : {Case{Overwrite, true}, Case{Erase, true}, Case{Quit, false}, Case{Sound, false}}) {
        SCOPED_TRACE(kNames[c.q]);
        openOverBase(c.q);
        // Pixels of the previous round would be counted too if the frame were not cleared before
        // the draw.
        clearFrame();
        tick();
        // Frame 26 (the two boxes) is a 4 x 4 icon at (198, 5) and (198, 85),
        // frame 27 (the one box) at (198, 78), each with its text over it.
        EXPECT_EQ(countOther(198, 5, 4, 4) > 0, c.twoBoxes);
        EXPECT_EQ(countOther(198, 85, 4, 4) > 0, c.twoBoxes);
        // The middle spot has to stay empty when there are two boxes, so a screen that drew both
        // frames would fail.
        EXPECT_EQ(countOther(198, 78, 4, 4) > 0, !c.twoBoxes);
    }
}

// ---- The front end's questions ------------------------------------------------------------

TEST_F(QuestionTest, SoundQuestionYesStartsTheTitleMusicAndNoLeavesSoundOff) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        gSoundEnabled = 1;
        gSoundVolume = 80;
        gGame->screenStack.popAll(gGame);
        // Made inside another screen's update, it draws itself at once.
        clearFrame();
        SoundQuestionScreen* question = createZeroed<SoundQuestionScreen>(gGame);
        EXPECT_GT(countOther(198, 78, 4, 4), 0);
        gGame->screenStack.push(gGame, question);
        tick();
        // Discards a sound requested so far, so that the check below sees the one that comes from
        // the answer.
        requested();
        if (yes) key(Button::Left);
        key(Button::Action);
        ASSERT_NE(top<TitleScreen>(), nullptr);
        // The title screen replaced the question instead of lying over it: index 0 means one
        // screen on the stack.
        EXPECT_EQ(gGame->screenStack.topIndex, 0);
        EXPECT_EQ(gSoundEnabled.load(), yes ? 1 : 0);
        // No sets the volume to 0 as well as the enabled flag; yes leaves the 80 from above
        // untouched.
        EXPECT_EQ(gSoundVolume, yes ? 80 : 0);
        EXPECT_EQ(requested(), yes ? 35 : -1);
        // Off stays off: later requests are dropped.
        requestSound(21);
        EXPECT_EQ(requested(), yes ? 21 : -1);
    }
}

TEST_F(QuestionTest, OverwriteWritesAProgressOnlyBlockOfLevelOneBeforeTheDifficulty) {
    savedGame();
    ASSERT_FALSE(HasFatalFailure());
    push<MainMenuScreen>();
    // The main menu was pushed first because it has to be what remains under the difficulty menu
    // at the end.
    OverwriteQuestionScreen* question = push<OverwriteQuestionScreen>();
    EXPECT_STREQ(question->message, "T76");
    EXPECT_STREQ(question->message2, "T77");
    answerYesByKeys();
    ASSERT_NE(top<SaveScreen>(), nullptr);
    EXPECT_EQ(gGame->currentLevel, 1);
    EXPECT_EQ(gGame->currentMission, 0);
    const auto head = blockHead();
    EXPECT_TRUE(hasLevelSaveMagic(head.data()));
    EXPECT_EQ(head[kLevelSaveMission], 0);
    EXPECT_EQ(head[kLevelSaveLevel], 1);
    EXPECT_EQ(head[kLevelSaveFull], 0);
    EXPECT_EQ(head[kLevelSaveProgressOnly], 1);
    // The progress starts afresh; the completed game stays completed.
    EXPECT_EQ(gGame->progress->highestLevel, -1);
    // The saved game had 0x7 set too; those bits are gone.
    EXPECT_EQ(gGame->progress->unlockBits, kProgressGameCompleted);

    // The block is built when the answer comes, but the file is written in the save screen's own
    // tick, which then gives way to the difficulty menu.
    tick();
    EXPECT_EQ(get("data.sav"), fileOfBuffer());
    DifficultyMenuScreen* menu = top<DifficultyMenuScreen>();
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->title, "T81");
    EXPECT_EQ(menu->changeOnly, 0);
    EXPECT_NE(dynamic_cast<MainMenuScreen*>(below()), nullptr);
}

TEST_F(QuestionTest, ErasingEmptiesTheSaveAndHidesContinueAndLevelSelect) {
    savedGame();
    ASSERT_FALSE(HasFatalFailure());
    // A real level is set here so that the -1 expected after erasing is a visible change.
    gGame->currentLevel = 3;
    MainMenuScreen* menu = push<MainMenuScreen>();
    ASSERT_FALSE(menu->isHidden(0));
    ASSERT_FALSE(menu->isHidden(2));
    OptionsScreen* options = push<OptionsScreen>();
    push<EraseProgressQuestionScreen>();
    answerYesByKeys();
    ASSERT_NE(top<SaveScreen>(), nullptr);
    EXPECT_EQ(requested(), 21);
    EXPECT_EQ(gGame->saveBuffer->blockLength(), 0);
    EXPECT_EQ(gGame->currentLevel, -1);
    EXPECT_EQ(gGame->progress->highestLevel, -1);
    // Unlike overwriting, erasing takes the completed flag away as well.
    EXPECT_EQ(gGame->progress->unlockBits, 0u);
    tick();
    EXPECT_EQ(get("data.sav"), saveFileBytes(saveRecord({})));

    // The wait screen shows its message until a tap or a select key; the
    // back key is no way out.
    WaitScreen* wait = top<WaitScreen>();
    ASSERT_NE(wait, nullptr);
    EXPECT_STREQ(wait->title, "M22");
    key(Button::RightSoftKey);
    ASSERT_EQ(top<WaitScreen>(), wait);
    tap(200, 120);
    ASSERT_EQ(top<OptionsScreen>(), options);
    // The options screen has to settle before it is given the back key.
    untilIdle(options);
    key(Button::RightSoftKey);
    ASSERT_EQ(top<MainMenuScreen>(), menu);
    EXPECT_TRUE(menu->isHidden(0));
    EXPECT_TRUE(menu->isHidden(2));
}

// ---- The pause menu's confirmations -----------------------------------------------------------

TEST_F(QuestionTest, ConfirmationsActSeventeenUpdatesAfterYes) {
    struct Case {
        Question q;
        const char* after;  // what is on top once it acts
    };
    for (const Case& c : {Case{Restart, "loading"}, Case{Checkpoint, "loading"}, Case{MainMenu, "save"},
                          Case{Quit, "base"}}) {
        SCOPED_TRACE(kNames[c.q]);
        QuestionScreen* question = openOverBase(c.q);
        tick();
        requested();
        answerYesByKeys();
        // Quit is the one of the four whose yes requests no sound.
        EXPECT_EQ(requested(), c.q == Quit ? -1 : 21);
        EXPECT_EQ(question->countdown, 0);
        // The answering tick leaves the countdown at 0 and each later tick takes one off. Ticks 1
        // to 16 bring it to -16 with the question still on top, and the seventeenth acts.
        for (int t = 1; t < 17; t++) {
            // Input is ignored during the pause.
            if (t == 5) press(Button::Left | Button::Action);
            tick();
            ASSERT_EQ(gGame->screenStack.top(), question) << t;
        }
        EXPECT_EQ(question->countdown, -16);
        tick();
        Screen* s = gGame->screenStack.top();
        const std::string on = dynamic_cast<LoadingScreen*>(s) ? "loading"
                               : dynamic_cast<SaveScreen*>(s)  ? "save"
                               : s == base                     ? "base"
                                                               : "other";
        EXPECT_EQ(on, c.after);
    }
}

TEST_F(QuestionTest, RestartAndCheckpointReloadTheMissionOverTheMainMenu) {
    for (bool checkpoint : {false, true}) {
        SCOPED_TRACE(checkpoint);
        gGame->screenStack.popAll(gGame);
        base = pushRecording("base");
        MainMenuScreen* menu = push<MainMenuScreen>();
        pushRecording("play", KindGameplay);
        pushRecording("pause");
        gGame->currentLevel = 3;
        gGame->currentMission = 2;
        gGame->checkpointRestart = 0;
        Level* level = gGame->level;
        // Starts at the opposite of the value expected below, so the check fails if the answer
        // leaves the field alone.
        level->restartedAfterDeath = checkpoint ? 0 : 1;
        level->levelMusicPending = 0;
        level->levelMusicTime = 55;
        level->nextLevel = 9;
        level->nextEntry = 4;
        Progress* p = gGame->progress;
        // The entry values are stored five missions to a level: level 3, mission 2 is index 3 * 5
        // + 2 = 17. The 40 there differs from the current 99, which shows whether the snapshot was
        // restored.
        p->entrySnapshot.currency[3 * 5 + 2] = 40;
        p->currency = 99;
        // Three marker bytes stand in for a full save: a checkpoint must keep them, a restart must
        // replace them with a progress-only block.
        setBlock(Bytes{1, 2, 3});

        QuestionScreen* question = checkpoint ? open(Checkpoint) : open(Restart);
        answerYesByKeys();
        ASSERT_EQ(question->countdown, 0);
        tick(17);
        // Everything above the main menu went; the load fades in from black.
        LoadingScreen* loading = top<LoadingScreen>();
        ASSERT_NE(loading, nullptr);
        // Base, main menu and loading screen are left; the play and pause screens between were
        // removed.
        EXPECT_EQ(gGame->screenStack.topIndex, 2);
        EXPECT_EQ(below(), menu);
        EXPECT_EQ(loading->mode, 1);
        EXPECT_EQ(loading->fadePhase, 1);
        EXPECT_EQ(loading->fadeLevel, -16);
        EXPECT_EQ(loading->checkpointRestart, checkpoint ? 1 : 0);
        EXPECT_EQ(level->nextLevel, 3);
        EXPECT_EQ(level->nextEntry, 2);
        EXPECT_EQ(level->restartedAfterDeath, checkpoint ? 1 : 0);
        EXPECT_EQ(gGame->checkpointRestart, checkpoint ? 1 : 0);
        if (checkpoint) {
            // The full save in the buffer is what the level is rebuilt from.
            EXPECT_EQ(body(), (Bytes{1, 2, 3}));
            EXPECT_EQ(p->currency, 99);
        } else {
            const auto head = blockHead();
            EXPECT_EQ(head[kLevelSaveMission], 2);
            EXPECT_EQ(head[kLevelSaveLevel], 3);
            EXPECT_EQ(head[kLevelSaveProgressOnly], 1);
            EXPECT_EQ(p->currency, 40);  // the mission's entry values
            EXPECT_EQ(level->levelMusicPending, 1);
            EXPECT_EQ(level->levelMusicTime, 0);
        }
    }
}

TEST_F(QuestionTest, WithoutAMainMenuBelowTheStackStopsAtItsBottomAndGetsANewOne) {
    gGame->screenStack.popAll(gGame);
    base = pushRecording("base", KindGameplay);
    push<RestartQuestionScreen>();
    answerYesByKeys();
    tick(17);
    ASSERT_NE(top<LoadingScreen>(), nullptr);
    // The search for a main menu kept the bottom screen even though it is of the gameplay kind. A
    // new menu went over it and the loading screen over that.
    ASSERT_EQ(gGame->screenStack.topIndex, 2);
    EXPECT_EQ(gGame->screenStack.screens[0], base);
    EXPECT_NE(dynamic_cast<MainMenuScreen*>(gGame->screenStack.screens[1]), nullptr);
}

TEST_F(QuestionTest, MainMenuAndQuitWaitForSilence) {
    for (Question q : {MainMenu, Quit}) {
        SCOPED_TRACE(kNames[q]);
        QuestionScreen* question = openOverBase(q);
        answerYesByKeys();
        // The voice starts after the answer, so it is sounding when the pause runs out.
        startFakeVoice();
        tick(16);
        ASSERT_EQ(question->countdown, -16);
        // Each update resets the voices and waits.
        for (int t = 0; t < 3; t++) {
            // Cleared before each tick, so a 1 afterwards comes from that very update and not from
            // an earlier one.
            gSoundVoices[0].stopped = 0;
            tick();
            EXPECT_EQ(gGame->screenStack.top(), question);
            EXPECT_EQ(gSoundVoices[0].stopped, 1);
        }
        EXPECT_EQ(gGame->quitRequested, 0);
        endFakeVoice();
        tick();
        EXPECT_NE(gGame->screenStack.top(), question);
    }
}

TEST_F(QuestionTest, MainMenuLeavesTheLevelAndSavesOverTheMainMenu) {
    base = pushRecording("base");
    MainMenuScreen* menu = push<MainMenuScreen>();
    // A selection other than the first, to show that returning to the menu resets it to 0.
    menu->selected = 3;
    pushRecording("play", KindGameplay);
    pushRecording("pause");
    gGame->sharedRuntime->menuFirstRow = 2;
    push<MainMenuQuestionScreen>();
    answerYesByKeys();
    // The row is reset as soon as yes is answered, before the pause has run.
    EXPECT_EQ(gGame->sharedRuntime->menuFirstRow, -1);
    tick(17);
    ASSERT_NE(top<SaveScreen>(), nullptr);
    EXPECT_EQ(below(), menu);
    EXPECT_EQ(menu->selected, 0);
    EXPECT_EQ(menu->pressed, -1);
    tick();
    EXPECT_EQ(top<MainMenuScreen>(), menu);
    EXPECT_EQ(get("data.sav"), fileOfBuffer());
    // The window starts again at the first item shown (new game).
    tick();
    EXPECT_EQ(gGame->sharedRuntime->menuFirstRow, 1);
}

TEST_F(QuestionTest, QuitSavesTheProgressAloneAndEndsTheGame) {
    for (bool saveScreenMade : {true, false}) {
        SCOPED_TRACE(saveScreenMade);
        // With the old file gone, the comparison at the end of the round proves that this round
        // wrote it.
        std::filesystem::remove(folder.file("data.sav"));
        QuestionScreen* question = openOverBase(Quit);
        gGame->quitRequested = 0;
        gGame->currentLevel = 4;
        gGame->currentMission = 1;
        setBlock(Bytes{1, 2, 3, 4, 5});
        answerYesByKeys();
        // The volume drops with the answer, ahead of the pause and the save.
        EXPECT_EQ(gSoundVolume, 0);
        tick(16);
        // The save after the level's record has been built has no memory.
        if (!saveScreenMade) setAllocationFailureAfter(1);
        tick();
        EXPECT_EQ(gGame->quitRequested, 1);
        EXPECT_NE(gGame->screenStack.top(), question);
        // With memory, the save screen has come and gone and the base is on top again. Without it,
        // the game still ends and the file is still written, but neither the base nor the question
        // is on top.
        EXPECT_EQ(gGame->screenStack.top() == base, saveScreenMade);
        const auto head = blockHead();
        EXPECT_EQ(head[kLevelSaveLevel], 4);
        EXPECT_EQ(head[kLevelSaveFull], 1);
        EXPECT_EQ(head[kLevelSaveProgressOnly], 1);
        // The five bytes set above were replaced by a header, the progress record and the trailer,
        // with no level data between them, although the full flag is set.
        EXPECT_EQ(body().size(), size_t(kLevelSaveHeaderSize + kProgressRecordSize + SaveTrailer::kSize));
        EXPECT_EQ(get("data.sav"), fileOfBuffer());
        gGame->screenStack.popAll(gGame);
    }
}

}  // namespace
