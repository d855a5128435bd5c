// The hero climbs in level 1: onto the low wall and up the ledge beyond it,
// the hang left in sample_play_hang_frame.bmp, and along the beam.
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "level/collision/CollisionWorld.h"
#include "tests/tools/SamplePlayTest.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <vector>

namespace {

// With the pad's right held from 1.5 m west of the low wall, the jump key is
// tapped as a player would, whenever the hero stands stopped at a wall or
// hangs: he climbs onto the low wall, runs off its far side, catches the
// ledge of the wall beyond from his jump, and with the next tap vaults
// onto its top. Each grab holds the box the probes found; the hang is left
// in sample_play_hang_frame.bmp.
TEST_F(SamplePlayTest, TheHeroVaultsOntoTheLowWallAndClimbsTheLedge) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    teleportHero(150, 3875, 0);
    faceHero(90);
    for (int f = 0; f < 5; f++) playFrame();
    const int32_t lowTop = 100 * 65536 / 100, ledgeTop = 220 * 65536 / 100;
    keyDown(kRightKey);
    std::vector<int32_t> states;
    int32_t lastX = h->x, jumpFrames = 0;
    bool onLowWall = false, onLedgeWall = false, hangSaved = false;
    for (int f = 0; f < 150 && !onLedgeWall; f++) {
        const bool stopped = (h->state == HeroRun && h->x == lastX) || h->state == HeroHang;
        if (jumpFrames == 0 && stopped) {
            keyDown(kJumpKey);
            jumpFrames = 1;
        } else if (jumpFrames > 0 && ++jumpFrames > 3) {
            keyUp(kJumpKey);
            jumpFrames = 0;
        }
        lastX = h->x;
        playFrame();
        if (states.empty() || states.back() != h->state) states.push_back(h->state);
        const bool standing = h->state == HeroStand || h->state == HeroRun;
        if (h->state == HeroClimbOntoBeam) {
            ASSERT_NE(h->standingNode, nullptr);
            EXPECT_EQ(h->standingNode->maxZ, lowTop);
        }
        if (h->state == HeroHang) {
            ASSERT_NE(h->standingNode, nullptr);
            EXPECT_EQ(h->standingNode->maxZ, ledgeTop);
            EXPECT_EQ(h->physPosition.z, ledgeTop - 123863) << "his hands on the edge";
            if (!hangSaved) saveDisplay("sample_play_hang_frame.bmp");
            hangSaved = true;
        }
        onLowWall = onLowWall || (standing && h->z == 100);
        onLedgeWall = standing && h->z >= 215 && h->x > 600 && h->x < 800;
    }
    keyUp(kRightKey);
    keyUp(kJumpKey);
    EXPECT_TRUE(onLowWall);
    EXPECT_TRUE(onLedgeWall);
    // The climb onto the low wall, then the hang and the vault.
    const auto at = [&](int32_t state) { return std::find(states.begin(), states.end(), state) - states.begin(); };
    EXPECT_LT(at(HeroClimbOntoBeam), at(HeroHang));
    EXPECT_LT(at(HeroHang), at(HeroVaultUp));
    EXPECT_LT(at(HeroVaultUp), static_cast<std::ptrdiff_t>(states.size()));
}

// On the terrace with the walk key and the pad's right held, the hero
// walks onto the beam and along it, balancing, to the pillar at its end.
TEST_F(SamplePlayTest, TheHeroWalksTheBeam) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    teleportHero(1900, 2500, 100);
    for (int f = 0; f < 5; f++) playFrame();
    keyDown(kWalkKey);
    keyDown(kRightKey);
    int32_t balancing = 0, fromX = 0, toX = 0;
    for (int f = 0; f < 100 && h->x < 2850; f++) {
        playFrame();
        if (h->state != HeroBalance) continue;
        ASSERT_NE(h->standingNode, nullptr);
        EXPECT_EQ(h->standingNode->kind, 4);
        EXPECT_EQ(h->z, 100);
        if (!balancing++) fromX = h->x;
        toX = h->x;
    }
    keyUp(kRightKey);
    keyUp(kWalkKey);
    EXPECT_GT(balancing, 20);
    EXPECT_LT(fromX, 2300);
    EXPECT_GT(toX, 2700);
    EXPECT_GE(h->x, 2850) << "on the pillar";
    EXPECT_EQ(h->z, 100);
    // Down the beam stands the guard. He is the hook's lock-on target once
    // the level allows the lock-on, as the levels from 7 on do (level 1
    // does not); the context key throws the hook at him.
    Npc* guard = sampleGuard();
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->isLive());
    EXPECT_EQ(guard->classMask, kNpcSwordGuard);
    playFrame();
    EXPECT_EQ(h->targetSlots[4], nullptr);
    h->areaFlag = 1;
    playFrame();
    EXPECT_EQ(h->targetSlots[4], guard);
    EXPECT_EQ(level().promptIconRequested, 20);
    tapKey(kContextKey, 1);
    EXPECT_EQ(h->state, HeroGrapple);
    EXPECT_EQ(h->grappleTarget, guard);
    EXPECT_EQ(h->ropeAnchor, &h->grappleAnchor);
}

// The story's way onto the beam: from the top step of the steps in its
// line, the walk key held with the arrow toward the beam, he walks over the
// terrace onto the beam's end and along it to the pillar, from anywhere
// within 50 cm either side of its line, never falling off it; on the way he
// takes the coins ahead of him that lead there. Each start plays the
// mission afresh, so that nobody stirred by the run before stands in his
// way.
TEST_F(SamplePlayTest, FromTheStepsInItsLineTheWalkKeyAndTheArrowTowardTheBeamTakeTheHeroAcrossIt) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t beamEnd = kSampleBeamX + kSampleBeamLength;
    for (int32_t off : {-50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50}) {
        SCOPED_TRACE(testing::Message() << off << " cm off the beam's line");
        loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 5; f++) playFrame();
        teleportHero(kSampleBeamStepsTopX, kSampleBeamY + off, kSampleBeamZ);
        faceHero(90);
        for (int f = 0; f < 5; f++) playFrame();
        Hero& h = *level().hero;
        ASSERT_EQ(h.z, kSampleBeamZ) << "on the top step, level with the beam";
        const uint16_t coins = gGame->progress->currency;
        keyDown(kWalkKey);
        holdPad(padToward(kSampleBeamX, kSampleBeamY));
        ASSERT_EQ(heldPad, kPadRight) << "the beam lies ahead";
        bool balanced = false;
        int32_t lowest = INT32_MAX;
        for (int f = 0; f < 200 && !(h.x >= beamEnd + 50 && h.onGroundByte); f++) {
            playFrame();
            balanced = balanced || (h.state == HeroBalance && h.standingNode && h.standingNode->kind == kBoxKindBeam);
            if (h.x >= kSampleBeamX) lowest = std::min(lowest, h.z);
        }
        holdPad(0);
        keyUp(kWalkKey);
        EXPECT_TRUE(balanced) << "balancing on the beam";
        EXPECT_EQ(lowest, kSampleBeamZ) << "from its end on never below it";
        EXPECT_GE(h.x, beamEnd + 50) << "across it on the pillar: state " << h.state << " at " << h.x << ", " << h.y << ", " << h.z;
        EXPECT_EQ(h.z, kSampleBeamZ);
        int32_t ahead = 0;
        for (const SamplePoint& coin : sampleBeamCoins()) ahead += coin.x > kSampleBeamStepsTopX;
        EXPECT_GT(ahead, 0);
        EXPECT_GE(gGame->progress->currency - coins, ahead) << "every coin of the way ahead of him";
    }
}

// Without the walk key the balance does not hold: on the beam, walked onto
// from the terrace or jumped onto from the square with the pad held, he
// stops, finds no room to hang under a beam 1 m up, and steps off beside it
// onto the square, never under its ground, and runs on from there.
TEST_F(SamplePlayTest, WithoutTheWalkKeyTheHeroStepsOffTheBeamOntoTheSquare) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    struct Way {
        const char* what;
        int32_t x, y, z;
        int16_t facing;
        uint32_t key;
        bool jump;
    };
    for (const Way& way : {Way{"walked onto from the terrace", 1900, 2500, 100, 90, kRightKey, false},
                           Way{"jumped onto from the south", 2400, 2300, 0, 180, kUpKey, true},
                           Way{"jumped onto from the north", 2400, 2700, 0, 0, kDownKey, true}}) {
        SCOPED_TRACE(way.what);
        level().messageBoxState = 0;
        teleportHero(way.x, way.y, way.z);
        faceHero(way.facing);
        for (int f = 0; f < 5; f++) playFrame();
        Hero* h = level().hero;
        keyDown(way.key);
        bool onBeam = false;
        int32_t lowest = INT32_MAX, offAt = -1;
        for (int f = 0; f < 200 && offAt < 0; f++) {
            if (way.jump && f == 3) keyDown(kJumpKey);
            if (way.jump && f == 5) keyUp(kJumpKey);
            level().messageBoxState = 0;
            playFrame();
            onBeam = onBeam || h->state == HeroBalance || h->state == HeroBeamTurn;
            if (onBeam) lowest = std::min(lowest, h->z);
            if (onBeam && h->z == 0 && (h->state == HeroStand || h->state == HeroRun)) offAt = f;
        }
        EXPECT_TRUE(onBeam) << "on the beam";
        EXPECT_GE(offAt, 0) << "off it, standing on the square: state " << h->state << " at " << h->x << ", " << h->y << ", " << h->z;
        EXPECT_GE(lowest, 0) << "from the beam on, never under the square's ground";
        EXPECT_GT(std::abs(h->y - 2500), 30) << "beside the beam";
        // The pad away from the beam runs him on.
        keyUp(way.key);
        const uint32_t away = h->y < 2500 ? kDownKey : kUpKey;
        keyDown(away);
        const int32_t y0 = h->y;
        for (int f = 0; f < 30; f++) playFrame();
        keyUp(away);
        EXPECT_GT(std::abs(h->y - y0), 50) << "he runs on";
        for (int f = 0; f < 10; f++) playFrame();
    }
}

}  // namespace
