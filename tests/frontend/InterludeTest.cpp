/*
 * Drives two screens from outside: the story text that rises beside a picture before a level
 * loads, and the encounter in which the hero takes on an NPC's look. A test puts the game into a
 * known state, pushes the screen on the stack, then steps it with ticks and simulated input.
 * Results are read from the screen's own fields, from the hero and NPC, or from the drawn pixels.
 * Level and mission have to be set before the story screen is created, and the hero has to be in
 * the level before the encounter is ticked.
 */
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Memory.h"
#include "core/text/LanguagePack.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/NpcEncounterScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "level/Level.h"
#include "tests/frontend/FrontendFixture.h"
#include "tests/level/CollisionFixture.h"

#include <string>

namespace {

class InterludeTest : public FrontendFixture {
protected:
    // The section flag is set before the load, whose success is asserted here. A failed assertion
    // leaves this helper but not the test that called it.
    void startWithStory(const std::string& story) {
        FrontendFiles files;
        files.stories = {story};
        startWith(files);
        LanguagePack* pack = gGame->languagePack;
        pack->sectionFlags[0] = 1;
        ASSERT_EQ(pack->load(), 0);
    }
    // Sets level and mission first, because the new screen picks its text and picture from them.
    // The result is null if a screen of another type is on top.
    IntroTextScreen* openIntro(int level, int mission = 0) {
        gGame->currentLevel = level;
        gGame->currentMission = mission;
        gGame->screenStack.push(gGame, createZeroed<IntroTextScreen>(gGame));
        return top<IntroTextScreen>();
    }
    // The story's height as the screen measures it.
    int storyHeight(IntroTextScreen* s) {
        int16_t table[257];
        SpriteBank* font = bank(64);
        // Wraps at the window's width less 2, so the line count depends on the current layout and
        // has to be taken after the screen has opened.
        const int lines = font->wrapText(getText(s->textId), table, 257, s->boxW - 2);
        return lines * (kGlyphHeight + 2 * font->lineSpacing);
    }
};

// Builds 400 numbered words with spaces and no line breaks, so the height comes from wrapping
// alone.
std::string longStory() {
    std::string s;
    for (int i = 0; i < 400; i++) s += "WORD" + std::to_string(i) + " ";
    return s;
}

TEST_F(InterludeTest, StoryAndPictureByLevel) {
    startWithStory("STORY");
    struct Case {
        int level, mission, text, picture;
    };
    // The picture is the level less one in every row, while the text also depends on the mission:
    // level 2 gives 189 for mission 1 and 190 for mission 3. Levels 4 and 11 expect text id 0.
    const Case cases[] = {{1, 0, 188, 0}, {2, 1, 189, 1}, {2, 3, 190, 1}, {3, 0, 191, 2}, {4, 0, 0, 3},
                          {5, 2, 192, 4}, {7, 0, 193, 6}, {9, 1, 194, 8}, {11, 0, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        IntroTextScreen* s = openIntro(c.level, c.mission);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->textId, c.text);
        EXPECT_EQ(s->picture, c.picture);
        EXPECT_NE(bank(10), nullptr);
        gGame->screenStack.pop(gGame);
    }
}

TEST_F(InterludeTest, LayoutOfPictureAndWindow) {
    startWithStory("STORY");
    IntroTextScreen* s = openIntro(1);
    EXPECT_EQ(s->scroll, 240 / 4);
    EXPECT_EQ(s->pictureX, 200 - kPictureWidth / 2);
    EXPECT_EQ(s->pictureY, 15);
    EXPECT_EQ(s->boxX, 40);
    EXPECT_EQ(s->boxY, kPictureHeight + 30);
    EXPECT_EQ(s->boxW, 320);
    EXPECT_EQ(s->boxH, 240 - kPictureHeight - 50);

    // The screen stays open here, so the layout change itself has to recompute its places.
    gGame->setLayoutMode(1);  // portrait: 240 x 400
    EXPECT_EQ(s->pictureX, 120 - kPictureWidth / 2);
    EXPECT_EQ(s->boxX, 20);
    EXPECT_EQ(s->boxY, kPictureHeight + 35);
    EXPECT_EQ(s->boxW, 200);
    EXPECT_EQ(s->boxH, 400 - kPictureHeight - 60);
}

TEST_F(InterludeTest, ShortStoryStandsStill) {
    startWithStory("A SHORT STORY");
    IntroTextScreen* s = openIntro(1);
    for (int i = 0; i < 30; i++) {
        tick();
        // The resting place holds from the first tick, so a short story never shows the rise from
        // 60.
        EXPECT_EQ(s->scroll, s->boxH * 3 / 4);
    }
    hold(Button::Up);
    tick(3);
    EXPECT_EQ(s->scroll, s->boxH * 3 / 4);
    EXPECT_NE(top<IntroTextScreen>(), nullptr);
}

TEST_F(InterludeTest, LongStoryRisesAndStopsTwentyPixelsBeforeItsEnd) {
    startWithStory(longStory());
    IntroTextScreen* s = openIntro(1);
    const int height = storyHeight(s);
    ASSERT_GT(height, 400);
    tick();
    EXPECT_EQ(s->scroll, 240 / 4 + 1);
    hold(Button::Up);
    tick();
    // Up adds one to the normal rise of one: 61 becomes 63.
    EXPECT_EQ(s->scroll, 240 / 4 + 3);
    release(Button::Up);
    tick();
    EXPECT_EQ(s->scroll, 240 / 4 + 4);
    hold(Button::Down);
    tick(2);
    EXPECT_EQ(s->scroll, 240 / 4 + 2);  // Down sinks one a tick
    release(Button::Down);
    tick();
    // Starting from 63 at one a tick, this would carry the scroll well past the height, so the
    // final value shows the stop and not the tick count.
    for (int i = 0; i < height + 50; i++) tick();
    EXPECT_EQ(s->scroll, height - 20);
    EXPECT_NE(top<IntroTextScreen>(), nullptr);
    // The clip is the whole screen again after every draw.
    EXPECT_EQ(frame().clipTop, 0);
    EXPECT_EQ(frame().clipBottom, frame().height);
}

TEST_F(InterludeTest, StoryTextIsClippedToItsWindow) {
    startWithStory(longStory());
    IntroTextScreen* s = openIntro(1);
    for (int i = 0; i < 200; i++) tick();
    // Clears what earlier ticks drew, so the pixels counted come from one draw.
    clearFrame();
    tick();
    // Text below the window's bottom edge (and above the prompt) is cut away.
    EXPECT_EQ(countOther(0, s->boxY + s->boxH, 400, 220 - (s->boxY + s->boxH)), 0);
    EXPECT_GT(countOther(s->boxX, s->boxY + 60, s->boxW, s->boxH - 60), 0);
}

TEST_F(InterludeTest, PromptBlinksEightTicksOnEightOff) {
    startWithStory("STORY");
    openIntro(1);
    // The values sit on both sides of each change of bit 8: 0 and 7 show the prompt, 8 and 15 hide
    // it, 16 shows it again.
    for (int counter : {0, 7, 8, 15, 16}) {
        gGame->frameCounter = counter;
        clearFrame();
        tick();
        EXPECT_EQ(countOther(150, 230, 100, 8) > 0, (counter & 8) == 0) << counter;
    }
}

TEST_F(InterludeTest, SelectTapOrScrollingBackLeavesForTheLoadingScreen) {
    struct Case {
        const char* how;
        ButtonMask keys;
        bool pen;
        bool scrollBack;
    };
    const Case cases[] = {{"action", Button::Action, false, false},
                          {"left soft key", Button::LeftSoftKey, false, false},
                          {"digit 5", Button::Digit5, false, false},
                          {"pen", 0, true, false},
                          {"scrolled back", 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        startWithStory(longStory());
        IntroTextScreen* s = openIntro(1);
        tick();
        if (c.keys) press(c.keys);
        if (c.pen) penDown(100, 100);
        if (c.scrollBack) {
            // From 0, one tick of Down gives -1 with the screen still open; the following tick
            // sees the negative scroll and leaves.
            s->scroll = 0;
            hold(Button::Down);
            tick();
            EXPECT_EQ(s->scroll, -1);
        }
        tick();
        LoadingScreen* loading = top<LoadingScreen>();
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->mode, 0);
        EXPECT_EQ(loading->fadePhase, 2);
        EXPECT_EQ(bank(10), nullptr);
        EXPECT_EQ(bank(11), nullptr);
        // Ends this game, as the next case starts a fresh one.
        stop();
    }
}

// ---- The encounter -----------------------------------------------------------------------------

class InterludeEncounterTest : public FrontendFixture {
protected:
    void SetUp() override {
        FrontendFixture::SetUp();
        start();
        hero = createZeroed<Hero>();
        // In his own look, as the level's hero stage leaves him.
        hero->variant = 0;
        hero->firstDrawnPart = 0;
        hero->endDrawnPart = 1;
        // Alive: the frame lets a hero without health die.
        hero->health = 100;
        npc = createZeroed<Npc>();
        gGame->level->hero = hero;
        // On a floor, so that his frames keep him standing.
        standOnFloor(*gGame->level, 0);
    }
    void TearDown() override {
        // The level must let go of the hero before he is destroyed, or the fixture's teardown
        // would find a dangling pointer.
        if (gGame && gGame->level) gGame->level->hero = nullptr;
        destroyZeroed(hero);
        destroyZeroed(npc);
        FrontendFixture::TearDown();
    }
    NpcEncounterScreen* open() {
        gGame->screenStack.push(gGame, createZeroed<NpcEncounterScreen>(gGame, npc));
        return top<NpcEncounterScreen>();
    }
    Hero* hero = nullptr;
    Npc* npc = nullptr;
};

TEST_F(InterludeEncounterTest, TakeOverOnTheSeventeenthUpdateAndPopOnTheThirtyFourth) {
    npc->variant = 16;
    // Both starting states differ from the expected ones, so the take-over's changes are visible.
    npc->state = 14;
    hero->state = 30;
    NpcEncounterScreen* s = open();
    ASSERT_NE(s, nullptr);
    tick(16);
    EXPECT_EQ(s->counter, -16);
    EXPECT_EQ(hero->variant, 0);
    EXPECT_EQ(npc->state, 14);
    tick();
    EXPECT_EQ(s->phase, 1);
    EXPECT_EQ(hero->variant, 16);
    EXPECT_EQ(hero->firstDrawnPart, 31);
    EXPECT_EQ(hero->endDrawnPart, 46);
    EXPECT_EQ(hero->state, HeroStand);
    EXPECT_EQ(npc->state, 16);
    // The count climbs back from -16 to 0 over updates 18 to 33, and the next update pops the
    // screen.
    tick(16);
    EXPECT_EQ(top<NpcEncounterScreen>(), s);
    EXPECT_EQ(s->counter, 0);
    tick();
    EXPECT_EQ(top<NpcEncounterScreen>(), nullptr);
    EXPECT_EQ(gGame->screenStack.topIndex, 0);
}

TEST_F(InterludeEncounterTest, MessageBoxCannotBeDismissedMeanwhile) {
    NpcEncounterScreen* s = open();
    Level* level = gGame->level;
    level->messageBoxState = 1;
    // Each update starts the box's count again; its drawing counts one frame.
    for (int i = 0; i < 20; i++) {
        level->messageOpenFrames = 30;
        level->messageCloseable = 1;
        tick();
        EXPECT_LE(level->messageOpenFrames, 1);
        EXPECT_EQ(level->messageCloseable, 0);
        EXPECT_EQ(level->messageBoxState, 1);
    }
    EXPECT_EQ(top<NpcEncounterScreen>(), s);
}

TEST_F(InterludeEncounterTest, VariantOutsideTheTableLeavesTheHerosLook) {
    // No look exists for 38, yet the states must still change: the hero stands and the NPC goes to
    // 16.
    npc->variant = 38;
    hero->state = 30;
    open();
    tick(17);
    EXPECT_EQ(hero->variant, 0);
    EXPECT_EQ(hero->firstDrawnPart, 0);
    EXPECT_EQ(hero->endDrawnPart, 1);
    EXPECT_EQ(hero->state, HeroStand);
    EXPECT_EQ(npc->state, 16);
}

}  // namespace
