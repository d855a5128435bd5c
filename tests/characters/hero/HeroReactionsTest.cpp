// What the hero's states do with the buttons: the run and the walk from
// the stand, the slope animations, jumps and their chains, the crouch and
// the climbing moves.
#include "actors/objects/Rope.h"
#include "core/screens/Input.h"
#include "tests/characters/hero/HeroStateFixture.h"

namespace {

// Adds the common starting point to the base fixture. The tests put the hero in a state with
// enter(), set heading, velocity and the fields that matter, feed one set of buttons through
// input(held, pressed) and read back state, animation and velocity. One hero serves all rows of a
// table, so whatever a row changes must be set again before the next. Headings run 4096 to the
// turn: Down is 0, Right 1024, Up 2048 and Left 3072.
class HeroReactionsTest : public HeroStateTest {
protected:
    // Standing on the floor, at rest, facing a heading.
    void standFacing(int32_t heading) {
        enter(HeroStand, 1);
        face(heading);
        setVelocity(0, 0, 0);
        // A started jump leaves the latch at 1, and while it is set a held jump key starts
        // nothing. Without this a row after a jump would see the key ignored.
        hero().jumpLatch = 0;
        hero().jumpChain = 0;
    }
};

// The pad moves him at once when it is at most 512 off his facing, and turns him first at 1024 or
// more. The speed goes along the pad and not along the facing: facing 512 with Down held gives vx
// 0 and vy -5120.
TEST_F(HeroReactionsTest, ThePadStartsTheRunOrTheWalkFromTheStand) {
    const struct {
        const char* what;
        int32_t facing, speedFactor;
        ButtonMask held;
        int32_t state, animation, vx, vy;
    } cases[] = {
        {"run along +x", 1024, 256, Button::Right, HeroRun, 2, 5120, 0},
        {"run, slowed", 1024, 128, Button::Right, HeroRun, 2, 2560, 0},
        {"run one step off the heading", 512, 256, Button::Down, HeroRun, 2, 0, -5120},
        {"walk", 1024, 256, Button::Right | Button::Star, HeroWalk, 2, 1280, 0},
        {"a quarter turn turns on the spot", 1024, 256, Button::Up, HeroStand, 1, 0, 0},
        {"so does a half turn", 1024, 256, Button::Left | Button::Star, HeroStand, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standFacing(c.facing);
        // 256 is full speed, so 128 halves the run: 5120 * 128 / 256 = 2560. standFacing() leaves
        // this field alone, hence it is set for every row.
        hero().speedFactor = c.speedFactor;
        input(c.held);
        EXPECT_EQ(hero().state, c.state);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(hero().velocity[0], c.vx);
        EXPECT_EQ(hero().velocity[1], c.vy);
        EXPECT_EQ(hero().velocity[2], 0);
        // This holds for the turning rows too: the state stays HeroStand with no speed, but the
        // pad's heading is already the one he is to turn to.
        EXPECT_EQ(hero().targetHeading, hero().padHeading);
    }
    // The turn on the spot passes through the walk.
    EXPECT_EQ(hero().previousState, HeroWalk);
}

// On the slope both run headings, and the walk along 1024, play a slope animation and give no
// speed. The walk along 3072 is the exception: it moves at the usual 1280 and plays 3, where the
// walk from the flat stand plays 2.
TEST_F(HeroReactionsTest, SteepGroundStartsTheSlopeAnimations) {
    const struct {
        int32_t facing;
        ButtonMask held;
        int32_t state, animation, vx;
    } cases[] = {
        {1024, Button::Right, HeroRun, 145, 0},
        {3072, Button::Left, HeroRun, 146, 0},
        {1024, Button::Right | Button::Star, HeroWalk, 145, 0},
        {3072, Button::Left | Button::Star, HeroWalk, 3, -1280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.held);
        standFacing(c.facing);
        standOnSlope();
        input(c.held);
        EXPECT_EQ(hero().state, c.state);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(hero().velocity[0], c.vx);
        EXPECT_EQ(hero().velocity[1], 0);
    }
}

// One key gives four outcomes: with the pad a moving jump, alone a wind-up that does not lift him
// yet, alone with the script flag nothing, and on steep ground the faster jump without any pad.
TEST_F(HeroReactionsTest, TheJumpKeyStartsTheJumpThatTheStandAllows) {
    const struct {
        const char* what;
        ButtonMask held;
        bool steep;
        uint32_t scriptFlags;
        int32_t state, animation, vx, vz;
    } cases[] = {
        {"standard jump along the pad", Button::Action | Button::Right, false, 0, HeroJump, 8, cmFixed(12), cmFixed(36)},
        {"standing jump", Button::Digit5, false, 0, HeroJumpWindUp, 384, 0, 0},
        {"no standing jump", Button::Action, false, kHeroNoStandingJump, HeroStand, 1, 0, 0},
        {"off a slope", Button::Action, true, 0, HeroJump, 15, cmFixed(16), cmFixed(44)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standFacing(1024);
        if (c.steep) standOnSlope();
        // Assigned rather than or-ed, so the flag that forbids the standing jump in the third row
        // is gone again for the fourth and for the checks after the loop.
        hero().modeFlags = c.scriptFlags;
        // A height other than zero lets the fallStartZ check below tell a recorded position from a
        // field that was never written.
        placeHero(0, 0, cmFixed(50));
        input(c.held);
        Hero& h = hero();
        EXPECT_EQ(h.state, c.state);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(h.velocity[0], c.vx);
        EXPECT_EQ(h.velocity[2], c.vz);
        // The wind-up sets the latch as the jump does, although he is still on the ground. Only
        // the refused jump leaves it clear.
        EXPECT_EQ(h.jumpLatch, c.state == HeroStand ? 0 : 1);
        if (c.state == HeroJump) {
            EXPECT_EQ(h.fallStartZ, cmFixed(50));
        }
    }
    standFacing(1024);
    // Cleared first so that the value read below must come from this key press. The wind-up stores
    // its launch speed here while the vertical velocity is still 0, as the second row above shows.
    hero().standJumpSpeed = 0;
    input(Button::Action);
    EXPECT_EQ(hero().standJumpSpeed, cmFixed(36));
    // Held on, the key starts nothing more.
    hero().setState(HeroStand);
    // The latch is still 1 from the press before, because only the state was changed and
    // standFacing() was not called again. That is what makes this input a key held on.
    input(Button::Action);
    EXPECT_EQ(hero().state, HeroStand);
}

// A jump pressed while the countdown runs is a chained one and launches higher: 46, then 56,
// against 36 for a plain jump. With the chain at 2 the press is refused and the chain becomes -1,
// which refuses further presses until the countdown is 0. A jump then sets the chain to 0 again.
TEST_F(HeroReactionsTest, JumpsFromTheRunChainWithinTheCountdownUpToTheLimit) {
    const struct {
        int32_t countdown, chainBefore, state, animation, launch, chainAfter;
    } steps[] = {
        {5, 0, HeroJump, 176, cmFixed(46), 1},
        {5, 1, HeroJump, 179, cmFixed(56), 2},
        {5, 2, HeroRun, 5, 0, -1},  // the third is refused
        {5, -1, HeroRun, 5, 0, -1},
        {0, -1, HeroJump, 8, cmFixed(36), 0},  // a jump that does not chain starts afresh
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.countdown << " " << s.chainBefore);
        enter(HeroRun, 5);
        face(1024);
        // At rest, so that speed does not choose the fast jump that is checked after the loop.
        setVelocity(0, 0, 0);
        Hero& h = hero();
        h.jumpLatch = 0;
        h.jumpChain = s.chainBefore;
        h.jumpBoostCountdown = s.countdown;
        input(Button::Action);
        EXPECT_EQ(h.state, s.state);
        EXPECT_EQ(animationNow(), s.animation);
        EXPECT_EQ(h.velocity[2], s.launch);
        EXPECT_EQ(h.jumpChain, s.chainAfter);
        // The press uses up the countdown even when it is refused, so a second chained jump needs
        // a new countdown.
        EXPECT_EQ(h.jumpBoostCountdown, 0);
    }
    // At speed the jump is the fast one.
    enter(HeroRun, 5);
    face(1024);
    // The jump adds to the speed he has: 40 * 256 along +x becomes 40 * 256 + cmFixed(16).
    // Animation and launch speed match the jump off a slope.
    setVelocity(40 * 256, 0, 0);
    hero().jumpLatch = 0;
    hero().jumpBoostCountdown = 0;
    input(Button::Action);
    EXPECT_EQ(animationNow(), 15);
    EXPECT_EQ(hero().velocity[0], 40 * 256 + cmFixed(16));
    EXPECT_EQ(hero().velocity[2], cmFixed(44));
    // Holding the key through the landing starts no second jump.
    enter(HeroRun, 5);
    // jumpLatch is deliberately not cleared here. It is still 1 from the fast jump, so the held
    // key is ignored and the pad just keeps him running.
    input(Button::Action | Button::Right);
    EXPECT_EQ(hero().state, HeroRun);
}

// Both passes have a running countdown, yet only animation 10, which the hard landing also plays,
// lets the walk chain. From animation 3 the same press gives the plain launch of 36 and leaves the
// chain at 0. The jump animation is 8 either way, unlike the chained jumps from the run.
TEST_F(HeroReactionsTest, TheWalkChainsOnlyFromItsLanding) {
    for (int32_t animationId : {10, 3}) {
        SCOPED_TRACE(animationId);
        enter(HeroWalk, animationId);
        face(1024);
        setVelocity(0, 0, 0);
        hero().jumpLatch = 0;
        hero().jumpChain = 0;
        hero().jumpBoostCountdown = 7;
        input(Button::Action | Button::Star);
        EXPECT_EQ(hero().state, HeroJump);
        EXPECT_EQ(animationNow(), 8);
        EXPECT_EQ(hero().jumpChain, animationId == 10 ? 1 : 0);
        EXPECT_EQ(hero().velocity[2], animationId == 10 ? cmFixed(46) : cmFixed(36));
        // The walk leaves the countdown as it was, where a jump from the run sets it to 0.
        EXPECT_EQ(hero().jumpBoostCountdown, 7);
    }
}

TEST_F(HeroReactionsTest, ReleasingThePadStopsTheWalkAndTheRun) {
    // The stopping animation depends on the one playing: 2 goes to 1, 3 to 4 and 5 to 6. The walk
    // keeps its velocity on this input while the run halves it, 1000 to 500.
    const struct {
        int32_t state, animation, standAnimation, vx;
    } cases[] = {{HeroWalk, 2, 1, 1000}, {HeroWalk, 3, 4, 1000}, {HeroRun, 5, 6, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.animation);
        enter(c.state, c.animation);
        setVelocity(1000, 0, 0);
        input(0);
        EXPECT_EQ(hero().state, HeroStand);
        EXPECT_EQ(animationNow(), c.standAnimation);
        EXPECT_EQ(hero().velocity[0], c.vx);
    }
}

TEST_F(HeroReactionsTest, TheCrouchKeyCrouchesAndSlides) {
    standFacing(1024);
    // A leftover speed, so that the check below proves the crouch stops him.
    setVelocity(300, 0, 0);
    input(Button::Digit0);
    EXPECT_EQ(hero().state, HeroCrouch);
    EXPECT_EQ(animationNow(), 187);
    EXPECT_EQ(hero().velocity[0], 0);
    // Crouched, the pad moves him once he faces it.
    input(Button::Digit0 | Button::Down);
    EXPECT_EQ(hero().state, HeroCrouch);
    // The pad points to 0 while he faces 1024, so this input only sets the heading to turn to.
    // face(0) then stands in for the finished turn, and the same buttons start the crouched move.
    EXPECT_EQ(hero().targetHeading, 0);
    face(0);
    input(Button::Digit0 | Button::Down);
    EXPECT_EQ(hero().state, HeroCrouchMove);
    EXPECT_EQ(animationNow(), 186);
    EXPECT_EQ(hero().velocity[1], -cmFixed(24));
    // From the run the key slides him.
    enter(HeroRun, 5);
    // The slide follows his facing with no pad held, at the same speed of 24 as the crouched move
    // but with its own animation.
    face(1024);
    input(Button::Digit0);
    EXPECT_EQ(hero().state, HeroCrouchMove);
    EXPECT_EQ(animationNow(), 189);
    EXPECT_EQ(hero().velocity[0], cmFixed(24));
    // On a slope the key is let go of instead.
    standFacing(1024);
    standOnSlope();
    // Emptied so that the equality below proves two things: this input reported the key as
    // released, and it reported no other key.
    gGame->keyUpEvents = 0;
    input(Button::Digit0);
    EXPECT_EQ(hero().state, HeroStand);
    EXPECT_EQ(gGame->keyUpEvents, static_cast<ButtonMask>(Button::Digit0));
}

// Letting go of the crouch key is only a request to stand. The room above him decides, and under
// the box he stays crouched although no button is held.
TEST_F(HeroReactionsTest, HeStandsUpFromTheCrouchOnlyWhereHeFits) {
    // A box whose underside lies 1.2 m up: room to crouch, not to stand.
    useBoxes({boxOf(-metres(1), metres(1), -metres(1), metres(1), cmFixed(120), metres(2), 1)});
    for (bool underBox : {false, true}) {
        SCOPED_TRACE(underBox);
        enter(HeroCrouch, 187);
        // The box reaches 1 m to each side of the origin, so 5 m along x is well clear of it.
        placeHero(underBox ? 0 : metres(5), 0, 0);
        input(0);
        EXPECT_EQ(hero().state, underBox ? HeroCrouch : HeroStand);
    }
}

// The held key helps only while he is in HeroJump and still moving up. At -1 he is already
// sinking, and in HeroFall even an upward speed of 100 gets nothing. The pad adds a small sideways
// push of its own in the air.
TEST_F(HeroReactionsTest, AHeldJumpKeyCarriesTheRisingJumpHigher) {
    const struct {
        int32_t state, vz;
        ButtonMask held;
        int32_t vzAfter, vxAfter;
    } cases[] = {
        {HeroJump, 100, Button::Action, 100 + 1822, 0},
        {HeroJump, 100, Button::Action | Button::Right, 100 + 1822, cmFixed(1)},
        {HeroJump, -1, Button::Action, -1, 0},
        {HeroFall, 100, Button::Action, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.vz << " " << c.held);
        enter(c.state, 8, false);
        setVelocity(0, 0, c.vz);
        // The latch of a jump under way. The key counts here as still held from the take-off, so
        // the lift must not depend on a cleared latch.
        hero().jumpLatch = 1;
        input(c.held);
        EXPECT_EQ(hero().state, c.state);
        EXPECT_EQ(hero().velocity[2], c.vzAfter);
        EXPECT_EQ(hero().velocity[0], c.vxAfter);
        // The lift goes into the acceleration as well as the velocity: -7034 + 1822 = -5212 with
        // the key working, and plain -7034 without it.
        EXPECT_EQ(hero().acceleration[2], -7034 + (c.vzAfter - c.vz));
    }
}

// A landing passes straight into the moving animations, 5 for the run and 3 for the walk, and
// skips the starting animation 2 used from the stand. A pad pointing backwards, 3072 against a
// facing of 1024, counts the same as no pad and the landing plays on.
TEST_F(HeroReactionsTest, LandingWithThePadRunsOnOrWalksOn) {
    const struct {
        ButtonMask held;
        int32_t facing, state, animation;
    } cases[] = {
        {Button::Right, 1024, HeroRun, 5},
        {Button::Right | Button::Star, 1024, HeroWalk, 3},
        {Button::Left, 1024, HeroHardLanding, 10},  // pad reversed
        {0, 1024, HeroHardLanding, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held);
        enter(HeroHardLanding, 10);
        face(c.facing);
        input(c.held);
        EXPECT_EQ(hero().state, c.state);
        EXPECT_EQ(animationNow(), c.animation);
    }
}

// The climbing states on one move each: the state, animation and vertical
// velocity that the buttons give.
TEST_F(HeroReactionsTest, TheClimbingStatesAnswerThePad) {
    // He faces 1024 in every row, so Right is the pad toward the wall and means up, and Left is
    // away from it and means down or off. The rows that start or leave a wall run also give the
    // button as pressed, the others only as held.
    const struct {
        const char* what;
        int32_t state, animation;
        ButtonMask held, pressed;
        int32_t stateAfter, animationAfter, vz;
    } cases[] = {
        {"up the hang face", HeroHangFaceHold, 77, Button::Right, 0, HeroHangFaceClimb, 81, cmFixed(18)},
        {"down the hang face", HeroHangFaceHold, 77, Button::Left, 0, HeroHangFaceClimb, 81, -cmFixed(18)},
        {"sideways holds on", HeroHangFaceHold, 77, Button::Up, 0, HeroHangFaceHold, 77, 0},
        {"still climbing", HeroHangFaceClimb, 81, Button::Right, 0, HeroHangFaceClimb, 81, cmFixed(18)},
        {"the left hold", HeroWallClimb, 237, Button::Digit2, 0, HeroWallHoldLeft, 251, 0},
        {"the right hold", HeroWallClimb, 237, Button::Star, 0, HeroWallHoldRight, 254, 0},
        {"the left hold let go", HeroWallHoldLeft, 252, 0, 0, HeroWallClimb, 253, 0},
        {"the right hold kept", HeroWallHoldRight, 255, Button::Star, 0, HeroWallHoldRight, 255, 0},
        {"down the wall without a step lets go", HeroWallClimb, 237, Button::Left, 0, HeroFall, 22, 0},
        {"up the wall run", HeroWallRun, 78, Button::Right, Button::Right, HeroWallRunUp, 30, 0},
        {"off the wall run", HeroWallRun, 78, Button::Left, Button::Left, HeroFall, 19, 0},
        {"the wall run up needs the pad", HeroWallRunUp, 30, 0, 0, HeroFall, 19, 0},
        {"rising on the wall", HeroWallRunUp, 30, Button::Right, 0, HeroWallRunUp, 30, cmFixed(32)},
        {"raised on a beam without Star", HeroRaisedOnBeam, 118, Button::Left, 0, HeroHang, 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument puts him off the ground, as a climbing hero is.
        enter(c.state, c.animation, false);
        face(1024);
        setVelocity(0, 0, 0);
        // A height above the floor. No boxes are laid out in this test, so the rows show what the
        // states do when no wall box is there to step on.
        placeHero(0, 0, metres(2));
        input(c.held, c.pressed);
        EXPECT_EQ(hero().state, c.stateAfter);
        EXPECT_EQ(animationNow(), c.animationAfter);
        EXPECT_EQ(hero().velocity[2], c.vz);
    }
}

TEST_F(HeroReactionsTest, ClimbingMovesPlaceHim) {
    Hero& h = hero();
    // The wall run up aims 1 m above him.
    enter(HeroWallRun, 78, false);
    face(1024);
    placeHero(0, 0, metres(2));
    input(Button::Right, Button::Right);
    // The target is taken from his height at the press: 2 m plus 100 cm gives 3 m.
    EXPECT_EQ(h.wallRunTop, metres(2) + cmFixed(100));
    // Off the wall run he steps 0.32 m back.
    enter(HeroWallRun, 78, false);
    face(1024);
    placeHero(0, 0, metres(2));
    input(Button::Digit2, Button::Digit2);
    EXPECT_EQ(h.state, HeroFall);
    // He faces 1024, which is +x, so a step back is negative x. The fall is measured from the
    // height at which he let go, 2 m, as it is when he drops from the ledge below.
    EXPECT_EQ(h.physPosition.x, -cmFixed(32));
    EXPECT_EQ(h.fallStartZ, metres(2));
    // Releasing Star while raised on a beam lowers him 1.8 m to the hang.
    enter(HeroRaisedOnBeam, 118, false);
    placeHero(0, 0, metres(3));
    input(0);
    EXPECT_EQ(h.state, HeroHang);
    // From 3 m down to 1.2 m. It is the same 180 cm by which rising from the hang onto a beam
    // lifts him, so the two moves undo each other.
    EXPECT_EQ(h.physPosition.z, metres(3) - cmFixed(180));
    // Hanging from a ledge, the pad pressed away drops him off, a step back.
    enter(HeroHang, 24, false);
    face(1024);
    placeHero(0, 0, metres(2));
    input(Button::Left, Button::Left);
    EXPECT_EQ(h.state, HeroFall);
    EXPECT_EQ(h.physPosition.x, -cmFixed(32));
    EXPECT_EQ(h.fallStartZ, metres(2));
}

// The jump key on the hang face works only if the level's flag byte is set. It then turns him half
// round, 1024 to 3072, and throws him along the new heading, which is why vx is negative.
TEST_F(HeroReactionsTest, WallJumpsNeedTheLevelsLeave) {
    for (uint8_t allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        level().scriptFlagByte = allowed;
        enter(HeroHangFaceHold, 77, false);
        face(1024);
        setVelocity(0, 0, 0);
        // Cleared on both passes, so the refusal at 0 comes from the level's byte and not from the
        // latch.
        hero().jumpLatch = 0;
        input(Button::Action);
        Hero& h = hero();
        EXPECT_EQ(h.state, allowed ? HeroJump : HeroHangFaceHold);
        if (!allowed) continue;
        EXPECT_EQ(animationNow(), 12);
        EXPECT_EQ(h.facing, 3072);
        EXPECT_EQ(h.targetHeading, 3072);
        EXPECT_EQ(h.velocity[0], -cmFixed(30));
        EXPECT_EQ(h.velocity[2], cmFixed(46));
        EXPECT_EQ(h.jumpLatch, 1);
    }
    // The byte belongs to the level and not to the hero, so it is put back for whatever runs next.
    level().scriptFlagByte = 0;
}

// A count of -1 must pass as having the sword and only 0 as having none; a test for a count above
// zero would refuse it. One input both draws the sword and starts the first move, so the state is
// already the fight and not the stand.
TEST_F(HeroReactionsTest, TheSwordTheLevelGivesIsDrawnFromTheStand) {
    // The sword as the level and the scripts give it is a count of -1.
    const struct {
        const char* what;
        int32_t swordCount;
        uint8_t weapon;
        ButtonMask pressed;
        int32_t state;
    } cases[] = {
        // Drawn, the same key strikes at once.
        {"the attack key with bombs selected", -1, kItemBombs, Button::Digit9, HeroFightFirstMove},
        {"the draw key with nothing selected (the quick draw)", -1, kNoItem, Button::Digit6, HeroFightFirstMove},
        {"no sword, bombs selected", 0, kItemBombs, Button::Digit9, HeroStand},
        {"no sword, nothing selected", 0, kNoItem, Button::Digit6, HeroStand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standFacing(1024);
        // The rows before may have drawn the sword. Left drawn, it would make the rows without a
        // sword start from the wrong place.
        hero().weaponDrawn = 0;
        hero().itemCounts[kItemSword] = c.swordCount;
        hero().itemCounts[kItemBombs] = 2;
        hero().weapon = c.weapon;
        input(0, c.pressed);
        EXPECT_EQ(hero().state, c.state);
        const bool drawn = c.state != HeroStand;
        EXPECT_EQ(hero().weaponDrawn, drawn ? 1 : 0);
        // Drawing also selects the sword in place of the bombs or of nothing. A refused draw
        // leaves the selection alone.
        EXPECT_EQ(hero().weapon, drawn ? static_cast<uint8_t>(kItemSword) : c.weapon);
    }
}

// He leaves the bump only when the pad points well away from it: 1536 apart still holds him, 1852
// lets him go. The angle is the shorter way round the turn: 3584 against 1024 differ by 2560,
// which is more than half a turn, so 4096 - 2560 = 1536 counts.
TEST_F(HeroReactionsTest, APadTurnedAwayWalksHimOffTheBump) {
    const struct {
        int32_t bumpHeading, facing;
        ButtonMask held;
        int32_t state;
    } cases[] = {
        {1024, 1024, Button::Left, HeroRun},
        {1024, 1024, Button::Left | Button::Star, HeroWalk},
        {1024, 1024, Button::Up, HeroBump},        // 1024 apart
        {3584, 3584, Button::Right, HeroBump},     // 1536 apart across the turn
        {3584, 3584, Button::Down, HeroBump},      // 512 apart across the turn
        {3900, 3900, Button::Right | Button::Down, HeroBump},  // 708 apart across the turn
        {3900, 3900, Button::Up, HeroRun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bumpHeading << " " << c.held);
        enter(HeroBump, 1);
        face(c.facing);
        // Kept equal to his facing in each row, so there is a single angle to measure the pad
        // against.
        hero().bumpHeading = c.bumpHeading;
        input(c.held);
        EXPECT_EQ(hero().state, c.state);
    }
}

}  // namespace

namespace {

// Lays out spare props in the level's prop list, one for each of seven groups, switched off until
// a throw takes one. A spare is in use exactly when its live flag is set, and spare() finds it
// through the index its group recorded.
class HeroReactionsThrowTest : public HeroReactionsTest {
protected:
    void SetUp() override {
        HeroReactionsTest::SetUp();
        // One spare of each group up to the fireballs' and the two after.
        for (int32_t g = 0; g < 7; g++) {
            // The group must note the list's count before place() adds the prop, since that count
            // is the index the new prop gets. The other way round each group would point one past
            // its own.
            level().spareProps[g] = SparePropGroup{1, level().listCounts[kListProps]};
            // Clearing the live flag is what makes the placed prop a spare that can be taken.
            place<Prop>(kListProps, 0, 0)->flags &= ~kEntityLive;
        }
    }
    Prop* spare(int32_t group) {
        return static_cast<Prop*>(level().lists[kListProps][level().spareProps[group].first]);
    }
};

// Taking an item needs the spares of groups 3 to 6 to be idle, even those of another group: item 3
// is refused while group 6 or group 4 is out. When refused, the key does nothing, the count stays
// at 2 and the pad acts as usual.
TEST_F(HeroReactionsThrowTest, TheItemKeyTakesABombOrFireballIntoTheHand) {
    const struct {
        int32_t state, animation;
        uint8_t item;
        int32_t liveGroup, throwState, throwAnimation;
    } cases[] = {
        {HeroStand, 1, 3, -1, HeroPlaceItem, 345}, {HeroStand, 1, 4, -1, HeroPlaceItem, 345},
        {HeroWalk, 3, 3, -1, HeroAimThrow, 3},     {HeroRun, 5, 4, -1, HeroAimThrow, 315},
        {HeroStand, 1, 3, 6, HeroRun, 2},          // a reserved spare is still out: the pad runs
        {HeroRun, 5, 3, 4, HeroRun, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << int(c.item) << " " << c.liveGroup);
        // The row before leaves its spare live and owned by the hero, which would block the next
        // throw. All four are released first, and only then is the one the row names marked as
        // out.
        for (int32_t g = 3; g <= 6; g++) {
            spare(g)->flags &= ~kEntityLive;
            spare(g)->owner = nullptr;
        }
        if (c.liveGroup >= 0) spare(c.liveGroup)->flags |= kEntityLive;
        enter(c.state, c.animation);
        Hero& h = hero();
        h.carriedObject = h.heldObject = nullptr;
        h.weapon = c.item;
        h.itemCounts[c.item] = 2;
        setVelocity(500, 500, 0);
        input(Button::Right | Button::Digit6, Button::Digit6);
        const bool threw = c.liveGroup < 0;
        EXPECT_EQ(h.state, c.throwState);
        EXPECT_EQ(animationNow(), c.throwAnimation);
        EXPECT_EQ(h.itemCounts[c.item], threw ? 1 : 2);
        if (!threw) continue;
        // The item number is also the number of its spare group, so item 3 takes the spare of
        // group 3.
        Prop* taken = spare(c.item);
        EXPECT_TRUE(taken->isLive());
        EXPECT_EQ(taken->owner, &h);
        EXPECT_EQ(h.carriedObject, taken);
        // Both pointers name the same prop, and the spare points back at the hero as its owner.
        // The item is paid for now, when it comes into the hand, and not when it is thrown.
        EXPECT_EQ(h.heldObject, taken);
        EXPECT_EQ(h.velocity[0], 0);
    }
}

// Each state has four throw animations and the choice between them is not fixed, so the rounds
// repeat the throw and accept any of the four. What is checked is that knifeThrowStyle fits the
// animation that was chosen.
TEST_F(HeroReactionsThrowTest, KnivesFlyFromTheStandAndTheRunThrows) {
    const struct {
        int32_t state, animation;
        ButtonMask pad;
        int32_t throws[4];
        int32_t sound;
    } cases[] = {{HeroStand, 1, 0, {215, 329, 330, 331}, 32}, {HeroRun, 5, Button::Right, {216, 332, 333, 334}, -1}};
    const uint8_t releaseFrames[4] = {1, 5, 5, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (int32_t round = 0; round < 12; round++) {
            enter(c.state, c.animation);
            Hero& h = hero();
            h.weapon = 0;
            h.itemCounts[0] = 3;
            h.knifeThrowRequest = 0;
            // Reset each round so that a sound left by the round before cannot satisfy the check.
            // A sound of -1 in the table means that the row does not check it.
            gPendingSoundId.store(-1);
            input(c.pad | Button::Digit6, Button::Digit6);
            int32_t pick = -1;
            for (int32_t i = 0; i < 4; i++)
                if (animationNow() == c.throws[i]) pick = i;
            // An assertion that ends the test, because pick is the index into releaseFrames below
            // and must not be -1.
            ASSERT_GE(pick, 0) << animationNow();
            EXPECT_EQ(h.knifeThrowRequest, 1);
            EXPECT_EQ(h.knifeThrowStyle, releaseFrames[pick]);
            if (c.sound >= 0) {
                EXPECT_EQ(lastSound(), c.sound);
            }
        }
    }
    // Not while the stand plays anything but its idle.
    enter(HeroStand, 2);
    // The stand was entered with animation 2 and not its idle 1. Knives are in stock and selected,
    // so the animation alone is the reason the request stays 0.
    hero().weapon = 0;
    hero().itemCounts[0] = 3;
    hero().knifeThrowRequest = 0;
    input(0, Button::Digit6);
    EXPECT_EQ(hero().knifeThrowRequest, 0);
}

}  // namespace

namespace {

TEST_F(HeroReactionsTest, CarryingStatesAnswerThePadAndTheContextButton) {
    // He faces 1024, so for the heavy object Right is ahead and pushes while Left is behind and
    // pulls. The hold must have reached animation 274 first; during 273 the pad is ignored. The
    // sliding object runs at the full 5120 and walks only with Star, while the other carried
    // object walks without it.
    const struct {
        const char* what;
        int32_t state, animation;
        ButtonMask held, pressed;
        int32_t stateAfter, animationAfter, vx;
    } cases[] = {
        {"carry: the pad walks", HeroCarryStand, 124, Button::Right, 0, HeroCarryWalk, 123, 1280},
        {"carry: a quarter turn turns first", HeroCarryStand, 124, Button::Up, 0, HeroCarryStand, 124, 0},
        {"carry: the context button throws", HeroCarryStand, 124, 0, Button::Digit8, HeroThrowCarried, 127, 0},
        {"carry walk: the pad off stands", HeroCarryWalk, 123, 0, 0, HeroCarryStand, 124, 0},
        {"heavy: pushing ahead", HeroHoldHeavy, 274, Button::Right, 0, HeroPushHeavy, 128, 1280},
        {"heavy: pulling back", HeroHoldHeavy, 274, Button::Left, 0, HeroPullHeavy, 298, 1280},
        {"heavy: letting go", HeroHoldHeavy, 274, 0, Button::Digit8, HeroLetGoHeavy, 275, 0},
        {"heavy: not before the hold plays", HeroHoldHeavy, 273, Button::Right, 0, HeroHoldHeavy, 273, 0},
        {"heavy: the push ends with the pad", HeroPushHeavy, 128, 0, 0, HeroHoldHeavy, 274, 0},
        {"heavy: the pull ends with the pad", HeroPullHeavy, 298, 0, 0, HeroHoldHeavy, 299, 0},
        {"sliding object: the pad runs", HeroSlideCarryStand, 143, Button::Right, 0, HeroSlideCarryRun, 142, 5120},
        {"sliding object: walking", HeroSlideCarryStand, 143, Button::Right | Button::Star, 0, HeroSlideCarryWalk, 141, 1280},
        {"sliding object: thrown", HeroSlideCarryStand, 143, 0, Button::Digit8, HeroThrowSlide, 152, 0},
        {"sliding object: the walk stops", HeroSlideCarryWalk, 141, 0, 0, HeroSlideCarryStand, 143, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        enter(c.state, c.animation);
        face(1024);
        setVelocity(0, 0, 0);
        gGame->frameCounter = 100;
        // Ten frames into the carry, far below the limit, so the sliding rows are not cut short by
        // the timeout tested after the loop.
        hero().carryStartFrame = 90;
        input(c.held, c.pressed);
        EXPECT_EQ(hero().state, c.stateAfter);
        EXPECT_EQ(animationNow(), c.animationAfter);
        EXPECT_EQ(hero().velocity[0], c.vx);
    }
    // A sliding object carried too long is put down.
    enter(HeroSlideCarryWalk, 141);
    gGame->frameCounter = 4000;
    // The carry is then 3030 frames old, which is past the limit. It ends in the stand although
    // the pad is still held and would otherwise keep him moving.
    hero().carryStartFrame = 4000 - 3030;
    input(Button::Right);
    EXPECT_EQ(hero().state, HeroStand);
    // The frame counter belongs to the game, so it goes back to 0 for the tests that follow.
    gGame->frameCounter = 0;
}

// While the item key is held the pad only turns the aim: Up sets the heading to 2048 and he stays
// in HeroAimThrow. The throw starts on the first input without the key, whatever the pad does. No
// target is placed here, so throwTarget stays null.
TEST_F(HeroReactionsTest, TheAimedThrowGoesWhenTheItemKeyIsLetGo) {
    enter(HeroAimThrow, 297);
    face(1024);
    input(Button::Digit6 | Button::Up);
    EXPECT_EQ(hero().state, HeroAimThrow);
    EXPECT_EQ(hero().targetHeading, 2048);
    input(Button::Up);
    EXPECT_EQ(hero().state, HeroThrowItem);
    EXPECT_EQ(animationNow(), 295);
    EXPECT_EQ(hero().throwTarget, nullptr);
}

// The key ends the wait by setting the timer to 0. Without the message box it is ignored and the
// timer keeps its 40.
TEST_F(HeroReactionsTest, TheWaitAfterDeathEndsOnTheKeyWhileTheBoxShows) {
    for (uint8_t box : {0, 1}) {
        SCOPED_TRACE(box);
        enter(HeroDead, 236);
        level().messageBoxState = box;
        hero().stateTimer = 40;
        input(0, Button::LeftSoftKey);
        EXPECT_EQ(hero().stateTimer, box ? 0 : 40);
    }
    level().messageBoxState = 0;
}

}  // namespace

namespace {

// Gives the tests one beam as the only box in the world and sets the hero's standing node to it.
// useBeam() must run before enterOnBeam(), because worldBox(0) has to be that beam.
class HeroReactionsBeamTest : public HeroReactionsTest {
protected:
    // A beam 4 m long along x, `width` wide about y = 0, its top 3 m up.
    void useBeam(int32_t width) {
        useBoxes({boxOf(-metres(2), metres(2), -width / 2, width / 2, metres(3) - cmFixed(20), metres(3), kBoxKindBeam)});
    }
    void enterOnBeam(int32_t state, int32_t animationId, bool onGround) {
        enter(state, animationId, onGround);
        // Set after enter(), so that the node the test wants is the last one written.
        hero().standingNode = worldBox(0);
    }
};

TEST_F(HeroReactionsBeamTest, BalancingAnswersStarThePadAndTheJump) {
    // The timer starts at 10, so its end value tells the cases apart: 20 is a balance renewed, 0
    // one that is ended, and 10 one left untouched. Star renews it on the 40 cm beam but not on
    // the 16 cm one. Standing still picks its animation by the facing, 88 along the beam's x axis
    // and 122 across it.
    const struct {
        const char* what;
        int32_t width, facing;
        ButtonMask held;
        uint8_t ended;
        int32_t stateAfter, animationAfter, timer;
    } cases[] = {
        {"Star and the pad walk on", cmFixed(40), 1024, Button::Star | Button::Right, 0, HeroBalance, 89, 20},
        {"the pad without Star ends the balance", cmFixed(40), 1024, Button::Right, 0, HeroBalance, 88, 0},
        {"a narrow beam ends it even with Star", cmFixed(16), 1024, Button::Star | Button::Right, 0, HeroBalance, 89, 0},
        {"standing along the beam", cmFixed(40), 1024, 0, 1, HeroBalance, 88, 10},
        {"standing across it", cmFixed(40), 0, 0, 1, HeroBalance, 122, 10},
        {"the jump", cmFixed(40), 1024, Button::Action, 0, HeroJump, 15, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBeam(c.width);
        enterOnBeam(HeroBalance, 88, true);
        face(c.facing);
        setVelocity(0, 0, 0);
        hero().stateTimer = 10;
        hero().jumpLatch = 0;
        // The standing animations are chosen once the one playing has ended, so those rows set
        // this flag and the others clear it.
        hero().animationEnded = c.ended;
        input(c.held);
        EXPECT_EQ(hero().state, c.stateAfter);
        EXPECT_EQ(animationNow(), c.animationAfter);
        EXPECT_EQ(hero().stateTimer, c.timer);
    }
    // The hero is still as the last row left him, so the jump must stay the last row of the table
    // for these two checks to hold.
    EXPECT_EQ(hero().velocity[0], cmFixed(40));
    EXPECT_EQ(hero().velocity[2], cmFixed(44));
}

TEST_F(HeroReactionsBeamTest, StarKeepsTheStopOnAWideBeamOnly) {
    for (int32_t width : {cmFixed(40), cmFixed(18)}) {
        SCOPED_TRACE(width);
        useBeam(width);
        enterOnBeam(HeroBeamTurn, 120, true);
        hero().stateTimer = 5;
        input(Button::Star);
        // The limit is exclusive: a beam of exactly 18 cm already counts as narrow. On it Star
        // changes nothing, and state, animation and timer all stay.
        const bool wide = width > cmFixed(18);
        EXPECT_EQ(hero().state, wide ? HeroBalance : HeroBeamTurn);
        EXPECT_EQ(animationNow(), wide ? 121 : 120);
        EXPECT_EQ(hero().stateTimer, wide ? 20 : 5);
    }
}

TEST_F(HeroReactionsBeamTest, FromTheHangUnderABeamHeClimbsOrRises) {
    useBeam(cmFixed(40));
    // With the beam's top at 300 cm he hangs at 111 cm. Climbing or rising adds 180, which gives
    // 291, 9 cm below the top.
    const int32_t hangZ = metres(3) - cmFixed(189);
    // The pad toward the beam climbs onto it, turned a quarter.
    enterOnBeam(HeroHang, 24, false);
    face(2048);
    // The beam is 40 cm wide and so reaches from y = -20 to 20 cm. At -40 facing 2048, which is
    // +y, he has it in front of him: Up is toward it and Down away from it.
    placeHero(0, -cmFixed(40), hangZ);
    input(Button::Up, Button::Up);
    EXPECT_EQ(hero().state, HeroVaultUp);
    EXPECT_EQ(animationNow(), 92);
    EXPECT_EQ(hero().facing, 1024);
    EXPECT_EQ(hero().physPosition.z, hangZ + cmFixed(180));
    // With Star the pad away from it raises him.
    enterOnBeam(HeroHang, 24, false);
    face(2048);
    placeHero(0, -cmFixed(40), hangZ);
    input(Button::Down | Button::Star, Button::Down);
    EXPECT_EQ(hero().state, HeroRaisedOnBeam);
    EXPECT_EQ(animationNow(), 118);
    EXPECT_EQ(hero().physPosition.z, hangZ + cmFixed(180));
    // Without Star he turns round beneath it, 0.25 m beyond the side that
    // the heading he had names.
    enterOnBeam(HeroHang, 24, false);
    face(2048);
    placeHero(0, -cmFixed(40), hangZ);
    input(Button::Down, Button::Down);
    EXPECT_EQ(hero().state, HeroHang);
    EXPECT_EQ(hero().targetHeading, 0);
    // Half the width is 20 cm, and 25 more puts him at y = -45 cm, on the side he was already on.
    EXPECT_EQ(hero().physPosition.y, -cmFixed(20) - cmFixed(25));
}

// Each input with the pad adds 57344 to the rope's swing speed, toward or away from his facing,
// and the speed is held within 1000 * 65536 either way. The rows that start one unit inside the
// limit show that the push is cut to it and does not overshoot.
TEST_F(HeroReactionsTest, OnARopeThePadSwingsAndTheJumpLetsGo) {
    Rope rope;
    const struct {
        ButtonMask held;
        int32_t swingBefore, swingAfter, input;
    } cases[] = {
        {Button::Right, 0, 57344, 1},
        {Button::Left, 0, -57344, -1},
        {Button::Right, 1000 * 65536 - 1, 1000 * 65536, 1},
        {Button::Left, -1000 * 65536 + 1, -1000 * 65536, -1},
        {0, 5, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " " << c.swingBefore);
        enter(HeroOnRope, 130, false);
        face(1024);
        hero().heldRope = &rope;
        // A value the pad never gives, so the row without a pad proves that 0 is written and not
        // merely left there.
        hero().ropeSwing = 7;
        rope.swingVelocity = c.swingBefore;
        input(c.held);
        EXPECT_EQ(rope.swingVelocity, c.swingAfter);
        EXPECT_EQ(hero().ropeSwing, c.input);
        EXPECT_EQ(hero().state, HeroOnRope);
    }
    enter(HeroOnRope, 130, false);
    face(1024);
    setVelocity(0, 0, 0);
    Hero& h = hero();
    // Rope and hero point at each other and the jump must undo both links. Here that also matters
    // for the test itself: the rope is a local, and the hero must not keep its address after the
    // test ends.
    h.heldRope = &rope;
    h.ropeActive = 1;
    h.jumpLatch = 0;
    rope.holder = &h;
    rope.swingVelocity = 0;
    input(Button::Action);
    EXPECT_EQ(h.state, HeroJump);
    EXPECT_EQ(animationNow(), 129);
    EXPECT_EQ(h.velocity[0], cmFixed(32));
    EXPECT_EQ(h.velocity[2], cmFixed(48));
    EXPECT_EQ(h.heldRope, nullptr);
    EXPECT_EQ(h.ropeActive, 0);
    EXPECT_EQ(rope.holder, nullptr);
    EXPECT_EQ(rope.grabTimer, 20);
    // The rope is kicked back with -16 * 65536 while he leaves along +x, and grabTimer is started
    // at 20 in the same step.
    EXPECT_EQ(rope.swingVelocity, -16 * 65536);
}

// Which key finishes depends on the state: 61 takes Digit8 and refuses Digit9, while 62 takes
// Digit9 or Digit6. A wrong key leaves the hero's state, his attacker and the target's health as
// they were.
TEST_F(HeroReactionsTest, TheFinishingBlowKillsTheTarget) {
    const struct {
        int32_t state;
        ButtonMask pressed;
        bool finishes;
    } cases[] = {{61, Button::Digit8, true}, {61, Button::Digit9, false}, {62, Button::Digit9, true}, {62, Button::Digit6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.pressed);
        // A new target for each row, since a finish leaves the old one dying with no health.
        Npc* foe = npcAt(100, 0);
        enter(c.state, 1);
        hero().attacker = foe;
        gPendingSoundId.store(-1);
        input(0, c.pressed);
        EXPECT_EQ(hero().state, c.finishes ? 60 : c.state);
        // The finish also drops the pointer to the target, so from then on he has no attacker set.
        EXPECT_EQ(hero().attacker, c.finishes ? nullptr : foe);
        EXPECT_EQ(foe->health, c.finishes ? 0 : 100);
        EXPECT_EQ(foe->state, c.finishes ? kNpcDying : kNpcCreated) << "killed by the finish";
        if (c.finishes) {
            EXPECT_EQ(animationNow(), 338);
            EXPECT_EQ(lastSound(), 16);
        }
    }
}

}  // namespace

namespace {

TEST_F(HeroReactionsTest, OnAWallThePadStepsAndTheJumpLeapsSideways) {
    // A climbable wall whose -x face is 0.32 m ahead, from y = -4 m to the
    // wall's end.
    const auto useWall = [&](int32_t end) {
        // Only the far end varies. From y = -4 m there is always wall enough on the Down side, so
        // a refused move in the table is due to the end on the Up side.
        CollisionBlock::Box wall = boxOf(cmFixed(32), metres(2), -metres(4), end, 0, metres(8));
        wall.sides = {0, 8, 0, 0, 0};
        useBoxes({wall});
    };
    // A side move needs wall where it would land: a leap is refused with 1 m of wall left and a
    // step with 30 cm. The refused leap gives no speed, while the refused step keeps him in
    // HeroWallClimb with the sideways 64 set. A leap goes at 128, twice the speed of a step.
    const struct {
        const char* what;
        ButtonMask held;
        int32_t wallEnd, stateAfter, animationAfter, vx, vy, vz;
    } cases[] = {
        {"a step to the side", Button::Up, metres(4), HeroClimbStep, 158, 0, cmFixed(64), 0},
        {"a leap to that side", Button::Up | Button::Action, metres(4), HeroWallSideLeap, 245, 0, cmFixed(128), 0},
        {"a leap to the other side", Button::Down | Button::Action, metres(4), HeroWallSideLeap, 244, 0, -cmFixed(128), 0},
        {"no leap where the wall ends", Button::Up | Button::Action, metres(1), HeroWallClimb, 237, 0, 0, 0},
        {"no step where the wall ends", Button::Up, cmFixed(30), HeroWallClimb, 237, 0, cmFixed(64), 0},
        {"a step up", Button::Right, metres(4), HeroClimbStep, 157, 0, 0, cmFixed(64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useWall(c.wallEnd);
        enter(HeroWallClimb, 237, false);
        face(1024);
        setVelocity(0, 0, 0);
        placeHero(0, 0, metres(2));
        hero().jumpLatch = 0;
        // The timer picks the animation of a step up, so it must start at 0 for the last row to
        // get 157.
        hero().stateTimer = 0;
        input(c.held);
        EXPECT_EQ(hero().state, c.stateAfter);
        EXPECT_EQ(animationNow(), c.animationAfter);
        EXPECT_EQ(hero().velocity[0], c.vx);
        EXPECT_EQ(hero().velocity[1], c.vy);
        EXPECT_EQ(hero().velocity[2], c.vz);
        if (c.stateAfter == HeroClimbStep) {
            // During a step the standing node is the wall he climbs, here the only box in the
            // world.
            EXPECT_EQ(hero().standingNode, worldBox(0));
        }
    }
    // Each step up flips the timer that picks the step's animation.
    useWall(metres(4));
    // Set once, before the loop. The flip from 0 to 1 and back to 0 can only be seen if the value
    // carries over from one pass to the next, so resetting it inside the loop would break the
    // second pass.
    hero().stateTimer = 0;
    for (int32_t timer : {1, 0}) {
        enter(HeroWallClimb, 237, false);
        face(1024);
        placeHero(0, 0, metres(2));
        input(Button::Right);
        EXPECT_EQ(hero().stateTimer, timer);
        EXPECT_EQ(animationNow(), timer ? 157 : 156);
    }
}

}  // namespace
