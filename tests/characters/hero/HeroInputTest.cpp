// The hero's input step: pad headings, the pressed quadrant, the heavy
// object's filter, the jump latch and input block, gravity and the quick draw.
#include "core/screens/Input.h"
#include "tests/characters/hero/HeroMoveFixture.h"

namespace {

using HeroInputTest = HeroMoveTest;

// Headings count 4096 to a full turn. With a direction held, heading is the keys' own heading plus
// offset, brought into 0 to 4095; without one it is the hero's facing.
struct PadCase {
    ButtonMask held;
    int32_t offset;
    int32_t heading;
    uint8_t padHeld;
};

class HeroInputPadHeadingTest : public HeroInputTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(HeroInputPadHeadingTest, TheKeysAndTheCameraOffsetGiveTheHeading) {
    // None of the cases with a direction key expects 700, so seeing it in padHeading shows that
    // the facing was used.
    face(700);
    hero().cameraHeadingOffset = GetParam().offset;
    input(GetParam().held);
    EXPECT_EQ(hero().padHeading, GetParam().heading);
    EXPECT_EQ(hero().padHeld, GetParam().padHeld);
}

// The keys alone give Down 0, Right 1024, Up 2048 and Left 3072, with diagonals halfway between.
// Left and Up with offset 2000 make 4560, less a turn 464. Up with -3000 makes -952, plus a turn
// 3144. Right with 9000 makes 10024, less two turns 1832.
INSTANTIATE_TEST_SUITE_P(
    Keys, HeroInputPadHeadingTest,
    ::testing::Values(PadCase{Button::Left | Button::Up, 0, 2560, 1}, PadCase{Button::Left | Button::Up, 2000, 464, 1},
                      PadCase{Button::Left | Button::Down, 0, 3584, 1}, PadCase{Button::Left, 0, 3072, 1},
                      PadCase{Button::Right | Button::Up, 0, 1536, 1}, PadCase{Button::Right | Button::Down, 0, 512, 1},
                      PadCase{Button::Right, 0, 1024, 1}, PadCase{Button::Up, 0, 2048, 1}, PadCase{Button::Down, 0, 0, 1},
                      PadCase{Button::Down, 4095, 4095, 1},
                      // A saved or scripted offset may be negative or past a turn.
                      PadCase{Button::Up, -3000, 3144, 1}, PadCase{Button::Down, -1, 4095, 1},
                      PadCase{Button::Right, 9000, 1832, 1},
                      // No direction: the heading, and no pad.
                      PadCase{Button::Digit0, 2000, 700, 0}, PadCase{0, 2000, 700, 0}));

// quadrant is the pressed direction in quarter turns after the camera offset is added: 0 for
// heading 0, 1 for 1024, 2 for 2048, 3 for 3072, and -1 when no direction was pressed.
struct QuadrantCase {
    ButtonMask pressed;
    int32_t offset;
    int32_t quadrant;
};

class HeroInputPressedQuadrantTest : public HeroInputTest, public ::testing::WithParamInterface<QuadrantCase> {};

TEST_P(HeroInputPressedQuadrantTest, ThePressedDirectionTurnsWithTheCamera) {
    hero().cameraHeadingOffset = GetParam().offset;
    // Nothing is held, so the quadrant can come only from the pressed mask.
    input(0, GetParam().pressed);
    EXPECT_EQ(hero().pressedQuadrant, GetParam().quadrant);
}

// The result goes to the nearest quarter and is not cut down: Down with offset 600 gives 1. Left
// with 1024 reaches 4096, a whole turn, and so wraps to 0. Left and Up lie midway at 2560 and
// count as 3.
INSTANTIATE_TEST_SUITE_P(Keys, HeroInputPressedQuadrantTest,
                         ::testing::Values(QuadrantCase{Button::Down, 0, 0}, QuadrantCase{Button::Right, 0, 1},
                                           QuadrantCase{Button::Up, 0, 2}, QuadrantCase{Button::Left, 0, 3},
                                           QuadrantCase{Button::Left | Button::Up, 0, 3},
                                           QuadrantCase{Button::Up, 1024, 3}, QuadrantCase{Button::Left, 1024, 0},
                                           QuadrantCase{Button::Down, 600, 1}, QuadrantCase{Button::Digit0, 2000, -1},
                                           QuadrantCase{0, 2000, -1}, QuadrantCase{Button::Action, 0, -1}));

// For a pad that is turned down, heading still holds the pad's own direction and only padHeld
// falls to 0. Code that reads padHeading in these states therefore has to look at padHeld first.
struct HeavyCase {
    int32_t facing;
    ButtonMask held;
    int32_t heading;
    uint8_t padHeld;
};

class HeroInputHeavyPadTest : public HeroInputTest, public ::testing::WithParamInterface<HeavyCase> {};

TEST_P(HeroInputHeavyPadTest, OnlyStraightAheadAndStraightBackCount) {
    for (int32_t s : {HeroPushHeavy, HeroPullHeavy, HeroHoldHeavy}) {
        hero().setState(s);
        // The facing is set again for each state, so every pass starts from the same angle between
        // pad and hero.
        face(GetParam().facing);
        input(GetParam().held);
        EXPECT_EQ(hero().padHeading, GetParam().heading) << s;
        EXPECT_EQ(hero().padHeld, GetParam().padHeld) << s;
    }
}

// Right is heading 1024. Against a facing of 1300 it is 276 off, which counts as ahead, and
// padHeading becomes the facing itself, so he keeps his line. Straight back is 2048 off and keeps
// the pad's heading. A quarter turn, as in the last case, is ignored.
INSTANTIATE_TEST_SUITE_P(Pads, HeroInputHeavyPadTest,
                         ::testing::Values(HeavyCase{1624, Button::Right, 1024, 0},  // 600 off: ignored
                                           HeavyCase{1300, Button::Right, 1300, 1},  // near ahead: the heading
                                           HeavyCase{3072, Button::Right, 1024, 1},  // straight back
                                           HeavyCase{1024, Button::Left, 3072, 1},   // straight back, wrapped
                                           HeavyCase{1024, Button::Up, 2048, 0}));

TEST_F(HeroInputTest, EachJumpNeedsAFreshPress) {
    input(Button::Action);
    EXPECT_EQ(hero().jumpRequest, 1);
    hero().jumpLatch = 1;  // a state took the jump
    input(Button::Action);
    EXPECT_EQ(hero().jumpRequest, 0);
    // Going from one jump key to the other is no release: the latch belongs to both keys together
    // and holds until a frame has neither.
    input(Button::Digit5);
    EXPECT_EQ(hero().jumpRequest, 0);
    input(0);
    EXPECT_EQ(hero().jumpLatch, 0);
    input(Button::Digit5);
    EXPECT_EQ(hero().jumpRequest, 1);
}

// Each of the three causes blocks the jump by itself: a maxJumpChain of -1, lock frames still
// running, or a trap area that is set.
struct BlockCase {
    int32_t maxJumpChain;
    int32_t lockFrames;
    bool inTrapArea;
    bool blocked;
};

class HeroInputBlock : public HeroInputTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(HeroInputBlock, TheJumpKeysLeaveBothMasks) {
    hero().maxJumpChain = GetParam().maxJumpChain;
    level().inputLockFrames = GetParam().lockFrames;
    ShootableTrap* trap = reinterpret_cast<ShootableTrap*>(&hero());  // only compared with null
    hero().trapArea = GetParam().inTrapArea ? trap : nullptr;
    const ButtonMask keys = Button::Action | Button::Digit5 | Button::Left | Button::Digit8;
    input(keys, keys);
    // The pointer really leads to the hero, so it must be gone before other code could use it as a
    // trap.
    hero().trapArea = nullptr;
    if (GetParam().blocked) {
        EXPECT_EQ(gGame->heldButtons, keys & ~0x1020u);
        EXPECT_EQ(gGame->pressedButtons, keys & ~0x1020u);
        // The latch is set along with the block, so a jump key still held when the block ends
        // gives no jump until it has been let go.
        EXPECT_EQ(hero().jumpLatch, 1);
        EXPECT_EQ(hero().jumpRequest, 0);
    } else {
        EXPECT_EQ(gGame->heldButtons, keys);
        EXPECT_EQ(hero().jumpRequest, 1);
    }
    // The other keys still act.
    EXPECT_EQ(hero().padHeading, 3072);
}

INSTANTIATE_TEST_SUITE_P(Causes, HeroInputBlock,
                         ::testing::Values(BlockCase{2, 0, false, false}, BlockCase{-1, 0, false, true},
                                           BlockCase{2, 3, false, true}, BlockCase{2, 0, true, true}));

// The old values are replaced, not added to: the sideways parts go to 0 and the 77 leaves no trace
// in -7034.
TEST_F(HeroInputTest, GravityIsSetAnewEveryFrame) {
    hero().acceleration[0] = 500;
    hero().acceleration[1] = -500;
    hero().acceleration[2] = 77;
    input(0);
    EXPECT_EQ(hero().acceleration[0], 0);
    EXPECT_EQ(hero().acceleration[1], 0);
    EXPECT_EQ(hero().acceleration[2], -7034);
}

TEST_F(HeroInputTest, StatesOfAMoveInProgressTakeNoInput) {
    // The casts give the braced list a single element type, which the loop needs because 108 is a
    // plain int.
    for (int32_t s : {int32_t{HeroTakedown}, int32_t{HeroKillMove}, int32_t{HeroShove}, int32_t{HeroSheathe}, int32_t{HeroDraw}, 108}) {
        hero().setState(s);
        // The 5 and the 1 are markers. An input that was taken would turn them into 1024 for Right
        // and -7034 for gravity, so both surviving shows the step leaves before either is written.
        hero().padHeading = 5;
        hero().acceleration[2] = 1;
        input(Button::Right);
        EXPECT_EQ(hero().padHeading, 5) << s;
        EXPECT_EQ(hero().acceleration[2], 1) << s;
    }
}

TEST_F(HeroInputTest, WalkModeAndStarAndPadReversed) {
    face(1024);
    input(Button::Star | Button::Left);
    EXPECT_NE(hero().modeFlags & kHeroWalkMode, 0u);
    EXPECT_EQ(hero().starHeld, 1);
    EXPECT_EQ(hero().padOpposite, 1);
    // Without Star the walk flag is dropped again in the same frame. Up is 2048, only a quarter
    // turn from the facing of 1024, so it is not opposite as Left at 3072 was.
    input(Button::Up);
    EXPECT_EQ(hero().modeFlags & kHeroWalkMode, 0u);
    EXPECT_EQ(hero().starHeld, 0);
    EXPECT_EQ(hero().padOpposite, 0);
    // Slowed in a trap area he walks.
    hero().modeFlags |= kHeroTrapSlowed;
    // Star is not held here, so the walk flag can come only from the slowed flag.
    input(Button::Up);
    EXPECT_NE(hero().modeFlags & kHeroWalkMode, 0u);
}

TEST_F(HeroInputTest, TheCameraLeadCountersClearWhenThePadTurnsAway) {
    face(1024);
    hero().turnCounter = 9;
    hero().turnTimer = 9;
    input(Button::Left);
    EXPECT_EQ(hero().padAgainstFacing, 1);
    EXPECT_EQ(hero().turnCounter, 0);
    EXPECT_EQ(hero().turnTimer, 0);
    // Standing with the pad along x: the second is cleared, the first capped.
    hero().turnCounter = 9;
    hero().turnTimer = 9;
    input(Button::Right);
    EXPECT_EQ(hero().padAgainstFacing, 0);
    EXPECT_EQ(hero().turnCounter, 5);
    EXPECT_EQ(hero().turnTimer, 0);
    // On a wall they are kept.
    hero().setState(HeroWallClimb);
    hero().turnCounter = 9;
    // The same key against the same facing cleared the counter above; here the wall state alone
    // makes the difference.
    input(Button::Left);
    EXPECT_EQ(hero().turnCounter, 9);
}

// drawnState is only passed through: the draw enters it and the strike leaves it within one input,
// so the test finds it in previousState.
struct DrawCase {
    int32_t state;
    int32_t drawnState;
};

class HeroInputQuickDrawTest : public HeroInputTest, public ::testing::WithParamInterface<DrawCase> {};

// Digit9 draws the sword and, in the same input, strikes with it.
TEST_P(HeroInputQuickDrawTest, TheSwordKeyDrawsIntoTheFightStates) {
    // The sword as the level and the scripts give it.
    hero().itemCounts[2] = -1;
    hero().weapon = 2;
    hero().setState(GetParam().state);
    input(0, Button::Digit9);
    EXPECT_EQ(hero().weaponDrawn, 1);
    EXPECT_EQ(hero().previousState, GetParam().drawnState);
    EXPECT_EQ(hero().state, HeroFightFirstMove);
    EXPECT_EQ(hero().pairedMove, 4);
    EXPECT_EQ(hero().currentAnimationId(), 230);
    EXPECT_TRUE(hero().isWeaponDrawn());
    EXPECT_EQ(hero().weapon, 2);
}

INSTANTIATE_TEST_SUITE_P(States, HeroInputQuickDrawTest,
                         ::testing::Values(DrawCase{HeroStand, HeroFightStand}, DrawCase{HeroWalk, HeroFightWalk},
                                           DrawCase{HeroRun, HeroFightRun}));

// Each part takes away one condition of the draw: first the selected item, then the sword's count,
// where -1 is a sword and 0 is none. The last part has the sword back, but he is blending and in a
// jump.
TEST_F(HeroInputTest, NoQuickDrawWithAThrowableOrWithoutASword) {
    hero().itemCounts[2] = -1;
    for (uint8_t item : {0, 1, 3, 4}) {
        hero().weapon = item;
        input(0, Button::Digit6);
        EXPECT_EQ(hero().state, HeroStand) << int(item);
    }
    hero().weapon = 2;
    hero().itemCounts[2] = 0;
    input(0, Button::Digit9);
    EXPECT_EQ(hero().state, HeroStand) << "a count of 0 is no sword";
    hero().itemCounts[2] = -1;
    hero().modeFlags = kHeroBlending;
    hero().state = HeroJump;
    input(0, Button::Digit9);
    EXPECT_EQ(hero().state, HeroJump);
}

// The count goes up by one for each input with Star held and starts over at 0 on the first one
// without it.
TEST_F(HeroInputTest, CounterHoldFramesCountWhileStarIsHeldInState50) {
    hero().setState(HeroStaggered);
    input(Button::Star);
    input(Button::Star);
    EXPECT_EQ(hero().walkKeyFrames, 2);
    input(0);
    EXPECT_EQ(hero().walkKeyFrames, 0);
}

TEST_F(HeroInputTest, NearABlendGroupTheContextButtonBlends) {
    Npc* civilian = npcAt(100, 100);
    civilian->classMask = 1;
    civilian->variant = 20;
    // Blending puts the selected weapon away, so one has to be selected for the change to kNoItem
    // to show.
    hero().weapon = 2;
    input(Button::Digit8);
    EXPECT_EQ(hero().modeFlags & (kHeroWalkMode | kHeroBlending), kHeroWalkMode | kHeroBlending);
    EXPECT_EQ(hero().weapon, kNoItem);
    EXPECT_EQ(hero().currentAnimationId(), 220);
    EXPECT_EQ(level().promptIconRequested, 23);
    // With this variant the civilian no longer makes a blend group. Blending is decided anew in
    // each input, so the flag goes although the button is still held.
    civilian->variant = 3;
    input(Button::Digit8);
    EXPECT_EQ(hero().modeFlags & kHeroBlending, 0u);
}

TEST_F(HeroInputTest, RunningAtAHeavyFighterMakesItTheBargeTarget) {
    Npc* fighter = npcAt(150, 0);
    fighter->classMask = 64;
    face(1024);
    hero().setState(HeroRun);
    input(Button::Right);
    EXPECT_EQ(hero().targetSlots[kBargeTargetSlot], fighter);
    // Emptied by hand, so that a fighter found in the slot afterwards could only have been put
    // there by the second input.
    hero().targetSlots[kBargeTargetSlot] = nullptr;
    // Heading 3072 runs toward -x, away from the fighter at x 150, so being near is not enough: he
    // must be running toward it.
    face(3072);
    input(Button::Left);
    EXPECT_EQ(hero().targetSlots[kBargeTargetSlot], nullptr);
}
}  // namespace
