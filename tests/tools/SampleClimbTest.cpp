// The hero climbs in level 1: onto the low wall and up the ledge beyond it,
// the hang left in sample_play_hang_frame.bmp, and along the beam, from the
// way painted on the square up the steps in its line and over the landing.
#include "actors/npc/Npc.h"
#include "actors/objects/MovingPlatform.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "level/camera/CameraController.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "tests/tools/SamplePlayTest.h"
#include "tools/sampledata/SampleObjects.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <vector>

namespace {

// The play fixture under this file's name, which a filter by it finds.
class SampleClimbTest : public SamplePlayTest {};

// How far in from an edge the hero's feet keep him standing on what is
// under him: the starts across a width lie this far inside its edges.
constexpr int32_t kFootWidth = 5;

// What a walk over the landing and the beam to the pillar shows, frame by
// frame: whether he balanced on the beam, and how low he came from its end
// on; and at its end, that he stands across it on the pillar.
struct BeamWalk {
    bool balanced = false;
    int32_t lowest = INT32_MAX;
    static bool onThePillar(const Hero& h) { return h.x >= kSampleBeamX + kSampleBeamLength + 50 && h.onGroundByte; }
    void see(const Hero& h) {
        balanced = balanced || (h.state == HeroBalance && h.standingNode && h.standingNode->kind == kBoxKindBeam);
        if (h.x >= kSampleBeamX) lowest = std::min(lowest, h.z);
    }
    void expectOnThePillar(const Hero& h) const {
        EXPECT_TRUE(balanced) << "balancing on the beam";
        EXPECT_EQ(lowest, kSampleBeamZ) << "from its end on never below it";
        EXPECT_GE(h.x, kSampleBeamX + kSampleBeamLength + 50)
            << "across it on the pillar: state " << h.state << " at " << h.x << ", " << h.y << ", " << h.z;
        EXPECT_EQ(h.z, kSampleBeamZ);
    }
};

// With the pad's right held from 1.5 m west of the low wall, the jump key is
// tapped as a player would, whenever the hero stands stopped at a wall or
// hangs: he climbs onto the low wall, runs off its far side, catches the
// ledge of the wall beyond from his jump, and with the next tap vaults
// onto its top. Each grab holds the box the probes found; the hang is left
// in sample_play_hang_frame.bmp.
TEST_F(SampleClimbTest, TheHeroVaultsOntoTheLowWallAndClimbsTheLedge) {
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
TEST_F(SampleClimbTest, TheHeroWalksTheBeam) {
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
// across the top step, never falling off it; on the way he takes the coins
// ahead of him that lead there. Each start plays the mission afresh, so
// that nobody stirred by the run before stands in his way.
TEST_F(SampleClimbTest, FromTheStepsInItsLineTheWalkKeyAndTheArrowTowardTheBeamTakeTheHeroAcrossIt) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    // His feet on the step, from one side of it to the other.
    const int32_t reach = kSampleBeamStepsHalfWidth - kFootWidth;
    for (int32_t off = -reach; off <= reach; off += reach / 6) {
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
        BeamWalk walk;
        for (int f = 0; f < 200 && !BeamWalk::onThePillar(h); f++) {
            playFrame();
            walk.see(h);
        }
        holdPad(0);
        keyUp(kWalkKey);
        walk.expectOnThePillar(h);
        int32_t ahead = 0;
        for (const SamplePoint& coin : sampleBeamCoins()) ahead += coin.x > kSampleBeamStepsTopX;
        EXPECT_GT(ahead, 0);
        EXPECT_GE(gGame->progress->currency - coins, ahead) << "every coin of the way ahead of him";
    }
}

// The painted way as a newcomer follows it: from anywhere on its last 3 m
// before the steps' foot, across its painted width, the right arrow held
// runs him up the steps, inside them; on the top step he holds Shift as
// well, as the story tells, and walks on over the landing onto the beam
// and along it to the pillar, never below the beam from its end on. He
// comes onto the way from the square's south side, facing north. Each
// start plays the mission afresh, the hero put there by the scripts' own
// teleport and the level's own camera following him; the keys go in as a
// player's do.
TEST_F(SampleClimbTest, FromAnywhereOnThePaintedWayTheRightArrowTakesTheHeroUpTheStepsAndWithShiftAcrossTheBeam) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t foot = kSampleBeamStepsFootX;
    const int32_t across = kSampleWayHalfWidth - kFootWidth;
    for (int32_t along : {kSampleWayLeadIn - kFootWidth, kSampleWayLeadIn / 2, 40})
        for (int32_t off : {-across, -across / 2, 0, across / 2, across}) {
            SCOPED_TRACE(testing::Message() << along << " cm before the steps' foot, " << off << " cm off the beam's line");
            loadAgain();
            ASSERT_FALSE(HasFatalFailure());
            for (int f = 0; f < 5; f++) playFrame();
            teleportHero(foot - along, kSampleBeamY + off, 0);
            faceHero(180);
            for (int f = 0; f < 5; f++) playFrame();
            Hero& h = *level().hero;
            ASSERT_EQ(h.z, 0) << "on the square";
            holdPad(kPadRight);
            // Up the steps, inside them, to the top step.
            int32_t widest = 0;
            bool up = false;
            for (int f = 0; f < 150 && !up; f++) {
                playFrame();
                if (h.x >= foot && h.x <= kSampleBeamStepsTopX) widest = std::max(widest, std::abs(h.y - kSampleBeamY));
                up = h.onGroundByte && h.z == kSampleBeamZ && h.x >= foot && h.x <= kSampleBeamStepsTopX + kFootWidth;
            }
            EXPECT_TRUE(up) << "up the steps: state " << h.state << " at " << h.x << ", " << h.y << ", " << h.z;
            EXPECT_LE(widest, kSampleBeamStepsHalfWidth) << "inside the steps";
            if (!up) {
                holdPad(0);
                continue;
            }
            // Shift as well, over the landing and the beam to the pillar.
            keyDown(kWalkKey);
            BeamWalk walk;
            for (int f = 0; f < 250 && !BeamWalk::onThePillar(h); f++) {
                playFrame();
                walk.see(h);
            }
            holdPad(0);
            keyUp(kWalkKey);
            walk.expectOnThePillar(h);
        }
}

// The table above plays level 1's first mission: every mission of both
// levels has the way in the same place of its town and sets up the same
// camera, which starts where it does there.
TEST_F(SampleClimbTest, EveryMissionSetsUpTheWaysCameraAsTheFirstDoes) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    struct CameraSetUp {
        int32_t mode, band, lookAhead[2], distances[2], heights[2], targetHeights[2], leadLimits[2];
        Vec3 camera, look;  // from the hero
        bool operator==(const CameraSetUp&) const = default;
    };
    auto setUp = [&] {
        const Level& l = level();
        const Vec3 at{l.hero->x, l.hero->y, l.hero->z};
        const CameraController& c = *l.cameraController;
        return CameraSetUp{l.cameraMode,
                           l.cameraBand,
                           {l.cameraLookAhead[0], l.cameraLookAhead[1]},
                           {l.cameraDistances[0], l.cameraDistances[1]},
                           {l.cameraHeights[0], l.cameraHeights[1]},
                           {l.cameraTargetHeights[0], l.cameraTargetHeights[1]},
                           {l.cameraLeadLimits[0], l.cameraLeadLimits[1]},
                           Vec3{c.cameraPoint.x - at.x, c.cameraPoint.y - at.y, c.cameraPoint.z - at.z},
                           Vec3{c.lookPoint.x - at.x, c.lookPoint.y - at.y, c.lookPoint.z - at.z}};
    };
    std::vector<CameraSetUp> setUps;
    for (int32_t number : {1, 2})
        for (int32_t mission = 0; mission < kSampleLevelMissions; mission++) {
            SCOPED_TRACE(testing::Message() << "level " << number << " mission " << mission);
            gGame->currentLevel = number;
            gGame->currentMission = mission;
            loadAgain();
            ASSERT_FALSE(HasFatalFailure());
            for (int f = 0; f < 5; f++) playFrame();
            setUps.push_back(setUp());
            const CameraSetUp& s = setUps.back();
            EXPECT_TRUE(s == setUps.front()) << "camera " << s.camera.x << ", " << s.camera.y << ", " << s.camera.z << " look "
                                             << s.look.x << ", " << s.look.y << ", " << s.look.z << " band " << s.band;
        }
}

// Nothing that carries him comes near the way, where a player riding it,
// seen from behind, would seem to stand on the way, and the right arrow
// would run him off it beside the steps: over the lift's whole round its
// slab keeps 3 m clear of the way painted on the square and of the steps.
TEST_F(SampleClimbTest, TheLiftKeepsClearOfThePaintedWayAndTheSteps) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(level().listCounts[kListPlatforms], 1);
    const MovingPlatform& lift = *static_cast<MovingPlatform*>(level().lists[kListPlatforms][0]);
    ASSERT_NE(lift.box, nullptr);
    constexpr int32_t kClear = 300;
    // The way on the square and the steps, in world units.
    const int32_t x0 = kSampleBeamStepsFootX - kSampleWayLeadIn, x1 = kSampleBeamStepsTopX;
    const int32_t y0 = kSampleBeamY - kSampleBeamStepsHalfWidth, y1 = kSampleBeamY + kSampleBeamStepsHalfWidth;
    int32_t nearest = INT32_MAX, highest = 0;
    for (int f = 0; f < 600; f++) {
        playFrame();
        const CollisionBox& b = *lift.box;
        const int32_t gapX = std::max({0, x0 - fixedToWorld(b.maxX), fixedToWorld(b.minX) - x1});
        const int32_t gapY = std::max({0, y0 - fixedToWorld(b.maxY), fixedToWorld(b.minY) - y1});
        nearest = std::min(nearest, std::max(gapX, gapY));
        highest = std::max(highest, fixedToWorld(b.maxZ));
    }
    EXPECT_GE(highest, kSampleLiftRise - 1) << "a whole round, up to its top";
    EXPECT_GE(nearest, kClear);
}

// Without the walk key the balance does not hold: on the beam, walked onto
// from the terrace or jumped onto from the square with the pad held, he
// stops, finds no room to hang under a beam 1 m up, and steps off beside it
// onto the square, never under its ground, and runs on from there.
TEST_F(SampleClimbTest, WithoutTheWalkKeyTheHeroStepsOffTheBeamOntoTheSquare) {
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
