/*
 * Tests the gameplay screen through its touch zones, its update and its draw, on a game with a
 * hero already in a level. Zone events are mostly fed straight to the handlers and checked as
 * key-down and key-up masks, while the pen tests go through whole ticks and check the held
 * buttons. Drawing is read back from single marker pixels. Many tests run a table of cases over
 * one shared screen, so each case first sets again the state that an earlier one may have changed.
 */
#include "core/Memory.h"
#include "core/files/ByteOrder.h"
#include "core/files/SaveBuffer.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/PauseMenuScreen.h"
#include "frontend/gameplay/ShopScreens.h"
#include "level/camera/CameraController.h"
#include "tests/frontend/GameplayFixture.h"

#include <vector>

namespace {

using namespace GameplayZone;

constexpr ButtonMask kDirections = Button::Left | Button::Right | Button::Up | Button::Down;

class GameplayScreenTest : public GameplayFixture {
protected:
    // The order matters: the hero needs the started game, and the screen is opened over a level
    // that already has him. The events are cleared last so that a test sees only what it causes
    // itself.
    void SetUp() override {
        GameplayFixture::SetUp();
        startPlay();
        giveHero();
        play = openGameplay();
        ASSERT_NE(play, nullptr);
        clearEvents();
    }
    // Clears the pending events only; heldButtons keeps its value, and a test that needs it empty
    // resets it itself.
    void clearEvents() { gGame->keyDownEvents = gGame->keyUpEvents = 0; }
    // The id of the zone a pen at (x, y) meets.
    int32_t zoneAt(int x, int y) { return play->findTouchZone(x, y)->id; }
    // One draw after the first.
    void drawAgain() {
        // Skips the fade and the checkpoint that belong to the first draw. The frame is cleared
        // beforehand so that a marker left by an earlier case cannot pass for a new one.
        play->firstDraw = 0;
        clearFrame();
        play->draw();
    }
    GameplayScreen* play = nullptr;
};

TEST_F(GameplayScreenTest, EnterAddsTheEighteenZonesInOrder) {
    // Right and bottom edges are inclusive, so neighbours meet without overlapping: x = 39 is
    // still PadLeft and x = 40 is already WalkCrouch. A right edge of -1 with a left edge of 0
    // therefore makes an empty zone.
    struct Zone {
        int32_t id, left, top, right, bottom;
    } expected[] = {
        {Unlocks, 50, 0, 91, 41},        {Shop, 0, 0, -1, -1},           {ActionArea, 150, 160, 259, 219},
        {ActionButton, 300, 200, 341, 241}, {WalkCrouch, 40, 160, 79, 199}, {Context, 0, 0, -1, -1},
        {Unused, 0, 0, -1, -1},          {SoftKey, 350, 190, 399, 239},  {Attack, 360, 70, 401, 111},
        {Item, 355, 130, 396, 171},      {PadLeft, -10, 160, 39, 199},   {PadRight, 80, 160, 129, 199},
        {PadUp, 40, 110, 79, 159},       {PadDown, 40, 200, 79, 249},    {PadUpLeft, 0, 120, 39, 159},
        {PadUpRight, 80, 120, 119, 159}, {PadDownLeft, 0, 200, 39, 239}, {PadDownRight, 80, 200, 119, 239},
    };
    ASSERT_EQ(play->zoneCount, 18u);
    for (uint32_t i = 0; i < 18; i++) {
        const TouchZone* z = play->zones[i];
        EXPECT_EQ(z->id, expected[i].id) << i;
        EXPECT_EQ(z->left, expected[i].left) << i;
        EXPECT_EQ(z->top, expected[i].top) << i;
        EXPECT_EQ(z->right, expected[i].right) << i;
        EXPECT_EQ(z->bottom, expected[i].bottom) << i;
    }
    EXPECT_EQ(play->isKind(KindGameplay), 1);
    EXPECT_EQ(play->isKind(KindMiniGame), 0);
    EXPECT_EQ(play->firstDraw, 1);
    EXPECT_EQ(play->levelUpdate, 1);
    // The empty zones are hit nowhere.
    EXPECT_EQ(zoneAt(0, 0), -1);
}

TEST_F(GameplayScreenTest, EnterReportsTheZoneThatCouldNotBeAdded) {
    // Allocations: the table, then one per zone in order.
    const int32_t codes[19] = {-1, -2, -3, -6, -6, -6, -6, -6, -6, -7, -7, -8, -8, -8, -8, -9, -9, -9, -9};
    for (int n = 0; n < 19; n++) {
        GameplayScreen* s = createZeroed<GameplayScreen>(gGame);
        s->padCode = 4;
        // Set after the screen has been created, so that the screen's own memory does not use up
        // one of the n allocations.
        setAllocationFailureAfter(n);
        EXPECT_EQ(s->enter(), codes[n]) << n;
        // Switched off before the screen is destroyed and the next one created.
        setAllocationFailureAfter(-1);
        destroyZeroed(s);
    }
    GameplayScreen* small = createZeroed<GameplayScreen>(gGame);
    // A table that already exists with too little room gives the same code as one that cannot be
    // allocated, and no zone is added, not even the four that would fit.
    ASSERT_TRUE(small->allocateZoneTable(4));
    EXPECT_EQ(small->enter(), -1);
    EXPECT_EQ(small->zoneCount, 0u);
    destroyZeroed(small);
}

// Each key zone: its keys down while pressed, up when left or clicked,
// with the pad part or button it lights.
TEST_F(GameplayScreenTest, KeyZonesPressLeaveAndClick) {
    struct Case {
        int32_t id;
        // The keys released by a click differ from the pressed ones only for Attack and Item,
        // where the four directions go up as well.
        ButtonMask keys, clickedUp;
        int32_t padCode, buttonMark;
    } cases[] = {
        {ActionArea, Button::Action, Button::Action, kPadActionHeld, 0},
        {ActionButton, Button::Action, Button::Action, kPadActionHeld, 0},
        {Context, Button::Digit8, Button::Digit8, 0, 0},
        {SoftKey, Button::RightSoftKey, Button::RightSoftKey, 0, 0},
        {Attack, Button::Digit9, Button::Digit9 | kDirections, 0, 1},
        {Item, Button::Digit6, Button::Digit6 | kDirections, 0, 2},
        {PadLeft, Button::Left, Button::Left, 6, 0},
        {PadRight, Button::Right, Button::Right, 8, 0},
        {PadUp, Button::Up, Button::Up, 5, 0},
        {PadDown, Button::Down, Button::Down, 7, 0},
        {PadUpLeft, Button::Left | Button::Up, Button::Left | Button::Up, 4, 0},
        {PadUpRight, Button::Right | Button::Up, Button::Right | Button::Up, 2, 0},
        {PadDownLeft, Button::Left | Button::Down, Button::Left | Button::Down, 3, 0},
        {PadDownRight, Button::Right | Button::Down, Button::Right | Button::Down, 1, 0},
        {Unused, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // Both ways of ending a touch start from a fresh press, because each of them has to clear
        // the pad code and the button mark.
        for (bool leave : {true, false}) {
            clearEvents();
            play->onZonePressed(c.id, 1);
            EXPECT_EQ(gGame->keyDownEvents, c.keys);
            EXPECT_EQ(gGame->keyUpEvents, 0u);
            EXPECT_EQ(play->padCode, c.padCode);
            EXPECT_EQ(play->buttonMark, c.buttonMark);
            clearEvents();
            if (leave)
                play->onZoneLeft(c.id);
            else
                play->onZoneClicked(c.id, nullptr);
            EXPECT_EQ(gGame->keyDownEvents, 0u);
            // Attack shows the difference: leaving the zone releases Digit9 alone, clicking it
            // releases Digit9 and the directions.
            EXPECT_EQ(gGame->keyUpEvents, leave ? c.keys : c.clickedUp);
            EXPECT_EQ(play->padCode, 0);
            EXPECT_EQ(play->buttonMark, 0);
        }
    }
}

TEST_F(GameplayScreenTest, SlidingFromUpLeftToRightTurnsThePad) {
    std::vector<int32_t> codes;
    play->onZonePressed(PadUpLeft, 1);
    codes.push_back(play->padCode);
    EXPECT_EQ(gGame->keyDownEvents, Button::Left | Button::Up);
    clearEvents();
    // The old zone is left before the new one is pressed, so the pad code passes through 0 and the
    // old directions go up before the new one goes down.
    play->onZoneLeft(PadUpLeft);
    codes.push_back(play->padCode);
    EXPECT_EQ(gGame->keyUpEvents, Button::Left | Button::Up);
    // The second argument is 0 here, for a pen that slides in, where the first touch above passed
    // 1.
    play->onZonePressed(PadRight, 0);
    codes.push_back(play->padCode);
    EXPECT_EQ(gGame->keyDownEvents, Button::Right);
    EXPECT_EQ(codes, (std::vector<int32_t>{4, 0, 8}));

    // The same with the pen, through the ticks.
    clearEvents();
    // The direct calls above left code 8 on the pad, so it is put back before the pen starts from
    // nothing.
    play->padCode = 0;
    gGame->heldButtons = 0;
    // (20, 140) lies in PadUpLeft and (100, 175) below lies in PadRight, so the pen jumps from one
    // zone to the other without being lifted.
    penDown(20, 140);
    tick();
    EXPECT_EQ(gGame->heldButtons & kDirections, Button::Left | Button::Up);
    EXPECT_EQ(play->padCode, 4);
    penDown(100, 175);
    tick();
    EXPECT_EQ(gGame->heldButtons & kDirections, Button::Right);
    EXPECT_EQ(play->padCode, 8);
    penUp();
    tick();
    EXPECT_EQ(gGame->heldButtons & kDirections, 0u);
    EXPECT_EQ(play->padCode, 0);
}

TEST_F(GameplayScreenTest, WalkAndCrouchButtonCyclesByTheHerosState) {
    // Walk mode is the Star key left down. A click from standing sends Star down with no release,
    // the next click swaps it for Digit0, and a third releases both. In the fight and aiming
    // states the button works as a plain key instead: Star goes down on the press and up on the
    // click.
    struct Case {
        int32_t state;
        uint32_t modeFlags;
        ButtonMask pressedDown, clickedDown, clickedUp;
    } cases[] = {
        {HeroStand, 0, 0, Button::Star, 0},                             // into walk mode
        {HeroWalk, kHeroWalkMode, 0, Button::Digit0, Button::Star},     // from walking to crouching
        {HeroCrouch, 0, 0, 0, Button::Digit0 | Button::Star},           // back to normal
        {HeroCrouch, kHeroWalkMode, 0, Button::Digit0, Button::Star},
        {HeroFightStand, 0, Button::Star, 0, Button::Star},             // held like a key
        {HeroRangedAim, kHeroWalkMode, Button::Star, 0, Button::Star},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        hero->state = c.state;
        hero->modeFlags = c.modeFlags;
        clearEvents();
        play->onZonePressed(WalkCrouch, 1);
        EXPECT_EQ(gGame->keyDownEvents, c.pressedDown);
        EXPECT_EQ(gGame->keyUpEvents, 0u);
        clearEvents();
        play->onZoneLeft(WalkCrouch);
        // Leaving releases only what the press sent down, so in the cycling states it sends
        // nothing and the mode does not change.
        EXPECT_EQ(gGame->keyUpEvents, c.pressedDown);
        // The click is checked on its own, without the release that leaving may have just
        // recorded.
        clearEvents();
        play->onZoneClicked(WalkCrouch, nullptr);
        EXPECT_EQ(gGame->keyDownEvents, c.clickedDown);
        EXPECT_EQ(gGame->keyUpEvents, c.clickedUp);
    }
}

// The keys the zones hold go up when the pause menu covers play and when
// another screen takes its place, though the pen stays down; the walk mode
// that a click left on is no touch's and stays.
TEST_F(GameplayScreenTest, HeldZonesLetGoWhenAScreenCoversOrReplacesPlay) {
    hero->state = HeroStand;
    hero->modeFlags = 0;
    // This click leaves Star down with no matching release, which gives the loop a held key that
    // no touch owns.
    play->onZoneClicked(WalkCrouch, nullptr);  // into walk mode
    // Covering comes first because replacing takes play off the stack, after which it could not be
    // tried again.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        penDown(10, 180);  // pad left
        tick();
        ASSERT_TRUE(gGame->heldButtons & Button::Left);
        ASSERT_TRUE(gGame->heldButtons & Button::Star);
        if (replace)
            gGame->screenStack.replaceTop(gGame, createZeroed<LoadingScreen>(gGame, 1, -16, 0));
        else
            gGame->screenStack.push(gGame, createZeroed<PauseMenuScreen>(gGame));
        tick();
        // The release has to arrive in the first tick after the change of screen, while the pen is
        // still down.
        EXPECT_TRUE(gGame->releasedButtons & Button::Left);
        EXPECT_FALSE(gGame->heldButtons & Button::Left);
        EXPECT_TRUE(gGame->heldButtons & Button::Star);
        penUp();
        // Lifting the pen afterwards must not bring Left back or depend on the zone still being
        // there.
        tick(2);
        EXPECT_FALSE(gGame->heldButtons & Button::Left);
        // Uncovers play again for the second round; after a replacement there is nothing to
        // uncover.
        if (!replace) gGame->screenStack.pop(gGame);
    }
}

TEST_F(GameplayScreenTest, UpdatePlacesTheActionAreaContextAndButtons) {
    auto buttonsThere = [&] {
        return zoneAt(60, 180) == WalkCrouch && zoneAt(380, 90) == Attack && zoneAt(375, 150) == Item &&
               zoneAt(375, 215) == SoftKey;
    };
    // update() uses this flag up: it spreads the action area over x 0 to 399 and y 0 to 119 for
    // one update and clears the flag. The next update, with the flag at 0, puts the area back to
    // its usual place.
    gGame->messageBoxDrawn = 1;
    play->update();
    EXPECT_EQ(gGame->messageBoxDrawn, 0);
    EXPECT_EQ(zoneAt(0, 0), ActionArea);
    EXPECT_EQ(zoneAt(399, 119), ActionArea);
    // Row 120 is the first one below the spread area.
    EXPECT_NE(zoneAt(200, 120), ActionArea);
    play->update();
    EXPECT_EQ(zoneAt(0, 0), -1);
    EXPECT_EQ(zoneAt(150, 160), ActionArea);

    // The two states without the context zone come last, so the zone also has to disappear after
    // it was shown.
    for (int32_t state : {61, 83, 88, 92, 60, 0}) {
        hero->state = state;
        play->update();
        const bool shown = state != 60 && state != 0;
        // Its upper part lies under the action area, which comes first.
        EXPECT_EQ(zoneAt(175, 190), ActionArea) << state;
        // The action area ends at row 219, so row 220 is the first where the context zone can be
        // hit.
        EXPECT_EQ(zoneAt(175, 220) == Context, shown) << state;
        EXPECT_EQ(zoneAt(224, 239) == Context, shown) << state;
    }
    hero->state = 0;

    EXPECT_TRUE(buttonsThere());
    // Either kind of value is enough to take the four buttons away: a message box state of 1 or
    // 255, or the tutorial event 0x20 with no box at all.
    for (auto [box, event] : {std::pair{1, 0}, std::pair{255, 0}, std::pair{0, 0x20}}) {
        level()->messageBoxState = box;
        level()->tutorialEvent = event;
        play->update();
        EXPECT_EQ(zoneAt(60, 180), -1);
        EXPECT_EQ(zoneAt(380, 90), -1);
        EXPECT_EQ(zoneAt(375, 150), -1);
        EXPECT_EQ(zoneAt(375, 215), -1);
        // Both values go back to 0 before the next update, which must bring the buttons back
        // without the screen being entered again.
        level()->messageBoxState = 0;
        level()->tutorialEvent = 0;
        play->update();
        EXPECT_TRUE(buttonsThere());
    }
}

// While the message box shows, the upper half is the Action button, the
// four buttons cannot be hit and the controls are not drawn.
TEST_F(GameplayScreenTest, UnderAMessageBoxTheUpperHalfIsAction) {
    tick();  // the first draw
    level()->messageBoxState = 1;
    tick();  // the box is drawn
    // The attack button lies in the upper half: there it is Action too.
    const struct {
        // The first three points lie below row 119 and hit nothing, while (380, 90) is inside the
        // spread action area and holds Action.
        int x, y;
        ButtonMask held;
    } taps[] = {{60, 180, 0}, {375, 150, 0}, {375, 215, 0}, {380, 90, Button::Action}};
    for (const auto& t : taps) {
        penDown(t.x, t.y);
        tick();
        EXPECT_EQ(gGame->heldButtons, t.held) << t.x << " " << t.y;
        penUp();
        tick();
    }
    // Cleared right before the tick that is checked, so an empty marker position means that this
    // frame did not draw the control.
    clearFrame();
    penDown(200, 50);
    tick();
    EXPECT_EQ(gGame->pressedButtons, Button::Action);
    EXPECT_EQ(play->padCode, kPadActionHeld);
    EXPECT_FALSE(drewFrame(64, 95, 205));
    EXPECT_FALSE(drewFrame(kPadActionHeld, 300, 200));
    penUp();
    tick();
    EXPECT_EQ(gGame->heldButtons, 0u);

    level()->messageBoxState = 0;
    // The drawn flag may still be set from the last frame with the box; one tick uses it up and
    // the next moves the action area back.
    tick();
    tick();
    clearFrame();
    tick();
    EXPECT_TRUE(drewOpaque(64, 95, 205));
    // The same point held Action while the box showed; now no zone lies there.
    penDown(200, 50);
    tick();
    EXPECT_EQ(gGame->heldButtons, 0u);
}

TEST_F(GameplayScreenTest, ShopButtonByTutorialAndUnlocks) {
    enum Opens { Nothing, TheShop, ShopWithIntro, SecondUnlockPage };
    struct Case {
        // A running fade or a hero without health blocks the button. Otherwise event 0x4000 is
        // looked at first, so it opens the shop with its intro even while an unlock is pending. A
        // pending unlock alone leads to the second unlock page, and with neither the plain shop
        // opens.
        int fade, health, event, pending;
        Opens opens;
    } cases[] = {
        {0, 300, 0, 0, TheShop},
        {0, 300, 0x4000, 1, ShopWithIntro},
        {0, 300, 0, 1, SecondUnlockPage},
        {2, 300, 0, 0, Nothing},  // fading in
        {1, 300, 0x4000, 0, Nothing},
        {0, 0, 0, 0, Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fade << " " << c.health << " " << c.event << " " << c.pending);
        gGame->fade.direction = c.fade;
        hero->health = c.health;
        level()->tutorialEvent = c.event;
        level()->newUnlockPending = static_cast<uint8_t>(c.pending);
        // Set in each case so that the intro case can show the camera going back to normal.
        level()->cameraController->state = kCameraTutorial;
        play->onZoneClicked(Shop, nullptr);
        Screen* s = gGame->screenStack.top();
        switch (c.opens) {
            case Nothing:
                EXPECT_EQ(s, play);
                // A refused click leaves the event as it was, so the tutorial step can still be
                // taken later.
                EXPECT_EQ(level()->tutorialEvent, c.event);
                // Goes on with the next case and skips the pop at the end of the loop, which would
                // take play itself off the stack.
                continue;
            case TheShop:
                ASSERT_NE(dynamic_cast<ShopScreen*>(s), nullptr);
                EXPECT_EQ(static_cast<ShopScreen*>(s)->introPage, -1);
                break;
            case ShopWithIntro:
                ASSERT_NE(dynamic_cast<ShopScreen*>(s), nullptr);
                EXPECT_EQ(static_cast<ShopScreen*>(s)->introPage, 0);
                EXPECT_EQ(level()->tutorialEvent, 0);
                EXPECT_EQ(level()->cameraController->state, kCameraNormal);
                break;
            case SecondUnlockPage:
                ASSERT_NE(dynamic_cast<UnlocksTabBScreen*>(s), nullptr);
                EXPECT_EQ(static_cast<UnlocksTabBScreen*>(s)->mode, 1);
                break;
        }
        gGame->screenStack.pop(gGame);
    }
    gGame->fade.direction = 0;
    // The last case left the hero's health at 0, and the Unlocks zone opens its page all the same.
    play->onZoneClicked(Unlocks, nullptr);
    UnlocksTabAScreen* page = top<UnlocksTabAScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mode, 0);
}

// Going back from an in-level menu returns to play with the new unlocks seen.
TEST_F(GameplayScreenTest, InLevelMenusGoBackToPlay) {
    Progress* p = gGame->progress;
    // Bits 0 and 2 are unlocked and only bit 0 has been seen, so bit 2 is the new one; going back
    // must raise the seen bits from 0x1 to 0x5.
    p->unlockBits = 0x5;
    p->seenUnlockBits = 0x1;
    level()->newUnlockPending = 1;
    // This event is not 0x4000, so the Shop zone follows the pending unlock.
    level()->tutorialEvent = 0x8000;
    play->onZoneClicked(Shop, nullptr);
    ASSERT_NE(top<UnlocksTabBScreen>(), nullptr);
    // Zeroed while the menu is open, so that the 1 checked below can only come from going back.
    gGame->hud.hudRefresh = 0;
    press(Button::RightSoftKey);
    tick();
    EXPECT_EQ(gGame->screenStack.top(), play);
    EXPECT_EQ(p->seenUnlockBits, 0x5u);
    EXPECT_EQ(level()->newUnlockPending, 0);
    EXPECT_EQ(level()->tutorialEvent, 0);
    EXPECT_EQ(level()->inputLockFrames, 5);
    EXPECT_EQ(gGame->hud.hudRefresh, 1);
}

TEST_F(GameplayScreenTest, FirstDrawFadesInAndWritesTheStartCheckpoint) {
    // Twenty known bytes stand in the save buffer before each draw; finding their length and first
    // byte again proves that no checkpoint was written.
    const Bytes old(20, 0x5A);
    // The checkpoint is written only for a hero who is alive in play: a running cutscene holds it
    // back, and so do the dying, dead and failed states. The fade and the countdown reset happen
    // in every case.
    struct Case {
        int cutscene, state;
        bool writes;
    } cases[] = {
        {0, HeroStand, true}, {1, HeroStand, false}, {0, HeroDying, false}, {0, HeroDead, false}, {0, HeroFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cutscene << " " << c.state);
        setBlock(old);
        level()->cutscenePlayer.running = c.cutscene;
        hero->state = c.state;
        // A dead or failed hero is not reloaded in this frame yet.
        hero->stateTimer = 100;
        level()->savedCountdown = 50;
        // draw() clears this flag, so each case has to raise it again.
        play->firstDraw = 1;
        // Fills the frame with a colour the level does not leave there, so the 0x8000 below shows
        // that the draw really cleared it.
        for (int i = 0; i < 400 * 240; i++) frame().pixels[i] = 0x1234;
        play->draw();
        EXPECT_EQ(play->firstDraw, 0);
        EXPECT_EQ(at(200, 150), 0x8000);
        EXPECT_EQ(gGame->fade.direction, 2);
        EXPECT_EQ(gGame->fade.level, -15);  // -16, stepped once by the frame
        EXPECT_EQ(gGame->fade.period, 1);
        EXPECT_EQ(gGame->fade.next, 0);
        EXPECT_EQ(level()->savedCountdown, -1);
        SaveBuffer* b = gGame->saveBuffer;
        const uint8_t* body = b->record + kSaveRecordHeadSize;
        if (!c.writes) {
            EXPECT_EQ(b->blockLength(), 20);
            EXPECT_EQ(body[0], 0x5A);
            continue;
        }
        // The header, the progress record, the level state and the trailer.
        const int kLength = b->blockLength();
        // Strictly greater than the 8 header bytes, the progress record and the 12 trailer bytes
        // together, so some level state must lie between them.
        ASSERT_GT(kLength, 8 + kProgressRecordSize + 12);
        EXPECT_EQ(loadU32(body), 0x11223345u);
        EXPECT_EQ(body[4], 0);  // mission
        EXPECT_EQ(body[5], 1);  // level
        EXPECT_EQ(body[6], 1);  // full
        EXPECT_EQ(body[7], 0);  // not progress only
        EXPECT_EQ(loadU32(body + kLength - 12), 0x11111111u);
        // The word that opens the block comes back in the middle of the three trailer words.
        EXPECT_EQ(loadU32(body + kLength - 8), 0x11223345u);
        EXPECT_EQ(loadU32(body + kLength - 4), 0x22222222u);
    }
}

TEST_F(GameplayScreenTest, LevelAdvancesOnlyWhileItsFlagIsSet) {
    // Keeps the first-draw work out, so the frame counter depends on levelUpdate alone.
    play->firstDraw = 0;
    const int32_t frames = level()->frameCounter;
    play->levelUpdate = 0;
    play->draw();
    EXPECT_EQ(level()->frameCounter, frames);
    // The level advances inside draw(), one frame for each call, so drawing twice would also move
    // it twice.
    play->levelUpdate = 1;
    play->draw();
    EXPECT_EQ(level()->frameCounter, frames + 1);
}

TEST_F(GameplayScreenTest, AttackButtonTakesABombIntoTheHand) {
    giveSpareProps();
    // A throw needs weapon 3, at least one bomb and none of the groups 3 to 6 live. A single bomb
    // is enough and leaves 0, while one live prop in any of the four groups blocks the throw even
    // with two bombs left.
    struct Case {
        uint8_t weapon;
        int32_t bombs;
        int liveGroup;  // a reserved prop already in the world; -1 none
        bool throws;
    } cases[] = {
        {3, 2, -1, true}, {3, 1, -1, true}, {3, 0, -1, false}, {4, 2, -1, false}, {0, 2, -1, false},
        {3, 2, 3, false}, {3, 2, 4, false}, {3, 2, 5, false},  {3, 2, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.weapon) << " " << c.bombs << " " << c.liveGroup);
        // A successful throw leaves its bomb live and owned, which would block every later case,
        // so all four props are put back first.
        for (int g = 3; g <= 6; g++) {
            spare(g)->flags &= ~kEntityLive;
            spare(g)->owner = nullptr;
        }
        if (c.liveGroup >= 0) spare(c.liveGroup)->flags |= kEntityLive;
        hero->weapon = c.weapon;
        hero->itemCounts[3] = c.bombs;
        hero->state = HeroStand;
        playAnimation(1);
        hero->carriedObject = hero->heldObject = nullptr;
        hero->heldBone = 0;
        // Any value but null will do here; the throw has to clear it.
        hero->throwTarget = reinterpret_cast<Character*>(hero);
        // All three parts start at 77 so that the checks can tell them apart: the throw stops the
        // first two and leaves the third alone.
        hero->velocity[0] = hero->velocity[1] = hero->velocity[2] = 77;
        clearEvents();
        play->onZonePressed(Attack, 1);
        // The key goes down and the button lights up whether or not a bomb is taken, so the attack
        // itself does not depend on the throw.
        EXPECT_EQ(gGame->keyDownEvents, Button::Digit9);
        EXPECT_EQ(play->buttonMark, 1);
        Prop* bomb = spare(3);
        if (!c.throws) {
            // A refused throw must change nothing: state, bomb count, hands and the prop's owner
            // stay as they were set.
            EXPECT_EQ(hero->state, HeroStand);
            EXPECT_EQ(hero->itemCounts[3], c.bombs);
            EXPECT_EQ(hero->carriedObject, nullptr);
            EXPECT_EQ(bomb->owner, nullptr);
            continue;
        }
        EXPECT_EQ(hero->state, HeroAimThrow);
        EXPECT_EQ(hero->previousState, HeroStand);
        EXPECT_EQ(hero->currentAnimationId(), 295);
        EXPECT_EQ(hero->throwTarget, nullptr);
        EXPECT_EQ(hero->velocity[0], 0);
        EXPECT_EQ(hero->velocity[1], 0);
        EXPECT_EQ(hero->velocity[2], 77);
        EXPECT_TRUE(bomb->isLive());
        EXPECT_EQ(bomb->owner, hero);
        EXPECT_EQ(hero->carriedObject, bomb);
        // The same prop is both the carried and the held object, and it hangs on bone 1 instead of
        // the 0 set above.
        EXPECT_EQ(hero->heldObject, bomb);
        EXPECT_EQ(hero->heldBone, 1);
        EXPECT_EQ(hero->itemCounts[3], c.bombs - 1);
    }
}

// A level without its spare props gives the attack button no bomb.
TEST_F(GameplayScreenTest, AttackButtonWithoutSparePropsOnlyAttacks) {
    // Weapon and bomb count would allow a throw; only the missing call to giveSpareProps makes the
    // difference.
    hero->weapon = 3;
    hero->itemCounts[3] = 2;
    play->onZonePressed(Attack, 1);
    EXPECT_EQ(gGame->keyDownEvents, Button::Digit9);
    EXPECT_EQ(hero->state, HeroStand);
    EXPECT_EQ(hero->itemCounts[3], 2);
}

TEST_F(GameplayScreenTest, OverlayShowsThePadAndButtonsAsLit) {
    giveSpareProps();
    // `icon` is the frame expected for the walk and crouch button. Crouching decides before walk
    // mode, so the third case shows 15 although the mode flag is set, and in the fight stand the
    // flag has no effect and 14 stays.
    struct Case {
        int32_t padCode, buttonMark, state;
        uint32_t modeFlags;
        int icon;
    } cases[] = {
        {0, 0, HeroStand, 0, 14},
        // Slowed in a trap area: the input step keeps him in walk mode.
        {4, 1, HeroWalk, kHeroWalkMode | kHeroTrapSlowed, 13},
        {8, 2, HeroCrouch, kHeroWalkMode, 15},
        {16, 0, HeroRangedAim, 0, 16},
        {kPadActionHeld, 0, HeroFightStand, kHeroWalkMode, 14},
        {1, 0, 61, 0, 14},
        {5, 0, 92, 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.padCode << " " << c.buttonMark << " " << c.state);
        play->padCode = c.padCode;
        play->buttonMark = c.buttonMark;
        hero->state = c.state;
        hero->modeFlags = c.modeFlags;
        // Carrying, he keeps the state only with something in his hands.
        hero->carriedObject = c.state == 92 ? spare(3) : nullptr;
        // He stays crouched only while the crouch key is held, and on guard
        // while Star is; the hold of state 61 lasts while its timer runs.
        gGame->heldButtons = c.state == HeroCrouch      ? static_cast<ButtonMask>(Button::Digit0)
                             : c.state == HeroRangedAim ? static_cast<ButtonMask>(Button::Star)
                                                        : 0;
        // Long enough that no timed state runs out during the single draw.
        hero->stateTimer = 100;
        drawAgain();
        // Only the codes 1 to 8 have a direction frame of their own; 16 and kPadActionHeld leave
        // the pad in its unlit form.
        const bool lit = c.padCode >= 1 && c.padCode <= 8;
        // All these frames are drawn at the same point, but each marker has its own offset: frame
        // 4 shows at (4, 120) and frame 8 at (8, 120), so they cannot hide one another.
        for (int f = 1; f <= 8; f++) EXPECT_EQ(drewOpaque(f, 0, 120), lit && f == c.padCode) << f;
        EXPECT_EQ(drewFrame(0, 0, 120), !lit);
        // An unlit pad is blended: its pixel is not black, yet it differs from the exact value 100
        // + frame that an opaque draw leaves.
        EXPECT_FALSE(drewOpaque(0, 0, 120));
        for (int f = 13; f <= 16; f++) EXPECT_EQ(drewFrame(f, 0, 120), f == c.icon) << f;
        EXPECT_FALSE(drewOpaque(c.icon, 0, 120));  // translucent
        EXPECT_EQ(drewOpaque(17, 300, 200), c.padCode == kPadActionHeld);
        EXPECT_TRUE(drewFrame(17, 300, 200));
        EXPECT_TRUE(drewOpaque(18, 0, 0));
        // The button is drawn in every case, and its mark only decides between opaque and blended,
        // which is why the next line accepts either.
        EXPECT_EQ(drewOpaque(62, 360, 70), c.buttonMark == 1);
        EXPECT_TRUE(drewFrame(62, 360, 70));
        EXPECT_EQ(drewOpaque(63, 355, 130), c.buttonMark == 2);
        EXPECT_TRUE(drewFrame(63, 355, 130));
        EXPECT_TRUE(drewOpaque(64, 95, 205));
        // Frame 23 appears only in the two listed states, which are also among those that place
        // the context zone. Its marker offset is (3, 1), so the pixel read is (192, 237).
        EXPECT_EQ(drewOpaque(23, 189, 236), c.state == 61 || c.state == 92);
    }
}

}  // namespace
