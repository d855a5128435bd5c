/*
 * Checks the hero's ground states one update at a time: mounting obstacles, stepping off edges,
 * walking, running, standing, crouching and the short moves between them. A test puts him into a
 * state and animation with enter, sets by hand the fields that a frame would have left behind,
 * then calls the update and compares state, animation, position and speed. Setting animationEnded
 * stands for an animation that has run out, which is what lets many states move on. Order matters:
 * enter comes before the fields it might reset, and a met face is reported last.
 */
#include "tests/characters/hero/HeroStateFixture.h"

#include "actors/objects/ShootableTrap.h"
#include "characters/hero/HeroProbes.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"

#include <climits>

class HeroGroundTest : public HeroStateTest {
protected:
    // Running along +x at a box that starts 1.0 m ahead of the origin and
    // is 0.4 m deep; he stands 0.32 m off its face. The room beyond it: 2
    // free, 1 a wall 1.4 m on that leaves room only just past it, 0 a wall
    // right behind it.
    void runAtBox(int32_t top, int32_t faceKind, int32_t floorEnd = 20 * 65536, int32_t room = 2) {
        // The box under test goes first in the list, because the tests refer to it as worldBox(0).
        // It reaches 1 m to either side in y, so the hero at y 10 cm meets its face well away from
        // the corners.
        std::vector<CollisionBlock::Box> boxes{boxOf(cmFixed(100), cmFixed(140), -cmFixed(100), cmFixed(100), 0, top)};
        if (room == 1) boxes.push_back(boxOf(cmFixed(240), cmFixed(300), -metres(1), metres(1), -metres(1), metres(4)));
        if (room == 0) boxes.push_back(boxOf(cmFixed(180), cmFixed(200), -metres(1), metres(1), -metres(1), metres(4)));
        useBoxes(boxes, floorEnd);
        enter(4, 5);
        Hero& h = hero();
        // Slightly off the 1024 that the met face reports, so that a mount can be seen to turn him
        // square to the box.
        h.facing = h.targetHeading = 1000;
        // He starts at x 60 cm. A mount moves him, so a test that still finds him at 60 knows that
        // none took place.
        placeHero(cmFixed(60), cmFixed(10), 0);
        metFace(worldBox(0), 1024, faceKind);
    }
};

// Every height band of the mount at its edges, the room beside a narrow
// box, the ground beyond it, and the run up a high wall.
TEST_F(HeroGroundTest, ObstacleMountByHeightAndRoom) {
    // A mount lines him up 32 cm before the box, at x 68 cm, and the forward moves in the table
    // count from there.
    const int32_t face = cmFixed(100) - cmFixed(32);
    const struct {
        const char* what;
        // The room decides how far he may go. From 68 cm the vault of 192 ends at 260, inside the
        // wall that room 1 puts at 240, while a step of 128 ends at 196 and fits. With room 0 the
        // wall stands at 180, so he moves only 64 and ends at 132, on top of the box.
        int32_t top, kind, room;
        // With the floor ending at 200 cm the vault to 260 would land on nothing, but the shorter
        // step to 196 still finds ground.
        int32_t floorEnd;
        // Where he ends on top, z starts below it by the animation's own rise: a 150 cm box gives
        // 150 - 128 = 22, and the 128 gained at the end brings him to 150. Where he crosses a box,
        // z is the top less 64 or 128 but not below 0: 70 cm gives 6, and 50 cm gives 0.
        int32_t animation, z;
        int32_t forward, up;  // moved when the step up ends
    } cases[] = {
        {"vault: room and ground beyond", cmFixed(50), 3, 2, 20 * 65536, 106, 0, cmFixed(192), 0},
        {"room, but a drop beyond", cmFixed(50), 3, 2, cmFixed(200), 73, 0, cmFixed(128), 0},
        {"room for one step", cmFixed(50), 1, 1, 20 * 65536, 73, 0, cmFixed(128), 0},
        {"no room", cmFixed(50), 3, 0, 20 * 65536, 75, cmFixed(50) - cmFixed(64), cmFixed(64), cmFixed(64)},
        {"0.7 m: z follows the top", cmFixed(70), 3, 1, 20 * 65536, 73, cmFixed(70) - cmFixed(64), cmFixed(128), 0},
        {"just below 0.96 m", cmFixed(96) - 1, 3, 0, 20 * 65536, 75, cmFixed(96) - 1 - cmFixed(64), cmFixed(64),
         cmFixed(64)},
        {"0.96 m with room", cmFixed(96), 3, 2, 20 * 65536, 74, 0, cmFixed(128), 0},
        {"1.4 m with room: z follows the top", cmFixed(140), 3, 2, 20 * 65536, 74, cmFixed(140) - cmFixed(128),
         cmFixed(128), 0},
        {"1.5 m, no room", cmFixed(150), 3, 0, 20 * 65536, 85, cmFixed(150) - cmFixed(128), cmFixed(64),
         cmFixed(128)},
        {"just below 1.6 m", cmFixed(160) - 1, 1, 0, 20 * 65536, 85, cmFixed(160) - 1 - cmFixed(128), cmFixed(64),
         cmFixed(128)},
        {"1.6 m", cmFixed(160), 3, 2, 20 * 65536, 79, cmFixed(160) - cmFixed(192), cmFixed(64), cmFixed(192)},
        {"just below 2.24 m", cmFixed(224) - 1, 1, 2, 20 * 65536, 79, cmFixed(224) - 1 - cmFixed(192), cmFixed(64),
         cmFixed(192)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runAtBox(c.top, c.kind, c.floorEnd, c.room);
        Hero& h = hero();
        // This first update only begins the mount: it places and turns him and starts the
        // animation. The move itself comes when that animation ends.
        h.updateGroundState();
        EXPECT_EQ(h.state, 5);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(h.facing, 1024);
        EXPECT_EQ(h.targetHeading, 1024);
        EXPECT_EQ(h.physPosition.x, face);
        EXPECT_EQ(h.physPosition.y, cmFixed(10));
        EXPECT_EQ(h.physPosition.z, c.z);
        // The box is already his standing node, although he has not yet been moved onto or over
        // it.
        EXPECT_EQ(h.standingNode, worldBox(0));

        // Until it ends he is held still; then the animation's move.
        h.velocity[0] = h.acceleration[2] = 77;
        // The 77s are arbitrary speeds that have to be wiped, or he would drift away from the pose
        // while the animation plays.
        h.updateGroundState();
        EXPECT_EQ(h.velocity[0], 0);
        EXPECT_EQ(h.acceleration[2], 0);
        h.animationEnded = 1;
        // With the pad held the end of the mount leads into the run; without it he would stand, as
        // a later test shows.
        h.padHeld = 1;
        h.updateGroundState();
        EXPECT_EQ(h.physPosition.x, face + c.forward);
        EXPECT_EQ(h.physPosition.z, c.z + c.up);
        EXPECT_EQ(h.state, 4) << "the pad keeps him running";
        EXPECT_EQ(animationNow(), 5);
    }
}

// From 2.24 m upward the mount gives way to a run up the wall, in state 11. Walls need more than
// lower boxes do: kind 1 is enough for a mount below that height, but only kind 3 can be run up.
TEST_F(HeroGroundTest, HighWallIsRunUpOnlyWhenOfKindThreeAndNotSlowed) {
    runAtBox(cmFixed(300), 3);
    Hero& h = hero();
    h.velocity[0] = 5000;
    h.updateGroundState();
    EXPECT_EQ(h.state, 11);
    EXPECT_EQ(animationNow(), 29);
    // The wall run stands him 35 cm from the face, 3 cm further out than a mount does.
    EXPECT_EQ(h.physPosition.x, cmFixed(100) - cmFixed(35));
    // For a wall 3 m high the run's top lies at 2 m, which is 1 m below the edge.
    EXPECT_EQ(h.wallRunTop, cmFixed(200));
    EXPECT_EQ(h.velocity[0], 0);
    EXPECT_EQ(h.standingNode, worldBox(0));

    // At 2.24 m exactly the band is the wall's.
    runAtBox(cmFixed(224), 3);
    // The table above still mounts a box one unit lower, with animation 79, so the two bands meet
    // without a gap.
    hero().updateGroundState();
    EXPECT_EQ(hero().state, 11);

    // Another kind of wall, or a slowed hero, mounts nothing and keeps running.
    runAtBox(cmFixed(300), 1);
    hero().updateGroundState();
    EXPECT_EQ(hero().state, 4);
    // A refusal leaves him where he was, with no standing node.
    EXPECT_EQ(hero().physPosition.x, cmFixed(60));
    EXPECT_EQ(hero().standingNode, nullptr);
    runAtBox(cmFixed(300), 3);
    hero().trapAreaSlowed = 1;
    hero().updateGroundState();
    EXPECT_EQ(hero().state, 4);
}

// The box is 0.5 m high and would be mounted if everything fitted. Each row spoils a single
// condition: the status, the heading, the kind or the node. Kinds 0 and 8 are both refused.
TEST_F(HeroGroundTest, MountNeedsABoxHitWithAHeading) {
    const struct {
        const char* what;
        int32_t status, heading, kind;
        bool node;
    } cases[] = {
        {"free step", 0, 1024, 3, true},
        {"no heading", 3, -1, 3, true},
        {"plain face", 3, 1024, 0, true},
        {"climbable face", 3, 1024, 8, true},
        {"no box", 3, 1024, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runAtBox(cmFixed(50), 3);
        // Replaces the good face that runAtBox has just reported, so it has to come after it.
        metFace(c.node ? worldBox(0) : nullptr, c.heading, c.kind, c.status);
        hero().updateGroundState();
        EXPECT_EQ(hero().state, 4);
        EXPECT_EQ(hero().physPosition.x, cmFixed(60));
    }
}

// The body-box search ends above the highest top of the world: a box
// taller than the world knows of (linked in later) mounts nothing.
TEST_F(HeroGroundTest, MountSearchStopsAboveTheWorldsTop) {
    runAtBox(cmFixed(150), 3);
    // The box reaches 150 cm, but the world now claims to end at 100, so the search gives up
    // before it finds the top.
    level().collision->maxZ = cmFixed(100);
    hero().updateGroundState();
    EXPECT_EQ(hero().state, 4);
    EXPECT_EQ(hero().physPosition.z, 0);

    // A box reaching to the largest height ends the search too.
    runAtBox(INT32_MAX - 65536, 3);
    // This top lies only 1 m below the largest 32-bit value. A search that went on adding height
    // past it would overflow, so it has to stop and mount nothing.
    hero().updateGroundState();
    EXPECT_EQ(hero().state, 4);
}

TEST_F(HeroGroundTest, StepUpOverNothingFallsAtOnce) {
    useBoxes({}, cmFixed(100));
    enter(5, 106);
    Hero& h = hero();
    h.facing = 1024;
    // The floor ends at x 100 cm and he is already at 150, so the move at the end of the step
    // takes him further out over nothing.
    placeHero(cmFixed(150), 0, 0);
    h.animationEnded = 1;
    h.updateGroundState();
    EXPECT_EQ(h.state, 9);
    EXPECT_EQ(animationNow(), 19);
    EXPECT_LT(h.physPosition.z, 0) << "the fall's frame ran in the same tick";
}

TEST_F(HeroGroundTest, StepUpEndsStandingWithoutThePad) {
    enter(5, 79);
    Hero& h = hero();
    h.facing = 0;
    h.animationEnded = 1;
    h.updateGroundState();
    // Heading 0 points along negative y. Animation 79 carries him 64 cm forward and 192 cm up, the
    // same move as in the table of mounts.
    EXPECT_EQ(h.physPosition.y, -cmFixed(64));
    EXPECT_EQ(h.physPosition.z, cmFixed(192));
    EXPECT_EQ(h.state, 0);
    EXPECT_EQ(animationNow(), 1);
}

// Stepping off the ground: a hang first, else the fall with its animation.
TEST_F(HeroGroundTest, LeavingTheGround) {
    // Two things depend on how he leaves. Animations 236 and 272 fall with 236 and the others with
    // 19. States 4, 42, 43 and 80 keep only a quarter of their speed, 4000 becoming 1000, while
    // the rest keep all of it.
    const struct {
        int32_t state, animation;
        int32_t fallAnimation;
        int32_t vx;  // of 4000
    } cases[] = {
        {0, 1, 19, 4000}, {0, 236, 236, 4000}, {0, 272, 236, 4000}, {1, 187, 19, 4000}, {2, 186, 19, 4000},
        {3, 3, 19, 4000}, {4, 5, 19, 1000},    {42, 358, 19, 1000}, {43, 357, 19, 1000}, {80, 224, 19, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The last argument puts no ground under him, so the update has to let him go.
        enter(c.state, c.animation, false);
        Hero& h = hero();
        placeHero(0, 0, cmFixed(30));
        h.velocity[0] = 4000;
        // A negative second component shows that both axes are cut by the same share and keep
        // their signs.
        h.velocity[1] = -4000;
        h.updateGroundState();
        EXPECT_EQ(h.state, 9);
        EXPECT_EQ(animationNow(), c.fallAnimation);
        EXPECT_EQ(h.fallStartZ, cmFixed(30));
        EXPECT_EQ(h.velocity[0], c.vx);
        EXPECT_EQ(h.velocity[1], -c.vx);
    }
    // A beam caught just below when stepping off leaves the state to it.
    useBoxes({boxOf(-metres(2), metres(2), -cmFixed(10), cmFixed(10), 0, cmFixed(20), kBoxKindBeam)});
    // He is 10 cm above the beam and 5 cm off its middle, within its half width of 10. The update
    // sets him on its top at 20 cm and into the balance state, so the fall must not overwrite that
    // afterwards.
    enter(3, 3, false);
    face(1024);
    placeHero(0, cmFixed(5), cmFixed(30));
    hero().updateGroundState();
    EXPECT_EQ(hero().state, HeroBalance);
    EXPECT_EQ(hero().physPosition.z, cmFixed(20));
    EXPECT_EQ(hero().standingNode, worldBox(0));
}

TEST_F(HeroGroundTest, WalkAndRunSwapByWalkMode) {
    // Walk mode decides the state, and blending decides between walk animations 3 and 210. A slope
    // animation still playing on level ground is replaced at once, and the run's opening animation
    // 2 passes into 5 when it ends.
    const struct {
        int32_t state, animation;
        uint32_t modes;
        uint8_t ended;
        int32_t nextState, nextAnimation;
    } cases[] = {
        {3, 3, 0, 0, 4, 5},                                    // walk mode over: run
        {3, 3, kHeroWalkMode, 0, 3, 3},                        // keeps walking
        {3, 145, kHeroWalkMode, 0, 3, 3},                      // off the slope
        {3, 3, kHeroWalkMode | kHeroBlending, 0, 3, 210},      // blending walk
        {3, 210, kHeroWalkMode | kHeroBlending, 1, 3, 210},    //
        {4, 5, kHeroWalkMode, 0, 3, 3},                        // run into walk mode
        {4, 5, kHeroWalkMode | kHeroBlending, 0, 3, 210},      //
        {4, 145, 0, 0, 4, 5},                                  // off the slope
        {4, 2, 0, 1, 4, 5},                                    // the run's start loops into 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.animation << " " << c.modes);
        enter(c.state, c.animation);
        Hero& h = hero();
        h.modeFlags = c.modes;
        h.animationEnded = c.ended;
        h.updateGroundState();
        EXPECT_EQ(h.state, c.nextState);
        EXPECT_EQ(animationNow(), c.nextAnimation);
    }
}

TEST_F(HeroGroundTest, RunInATrapAreaWadesWhileGraceLasts) {
    enter(3, 3);
    Hero& h = hero();
    ShootableTrap trap;
    h.trapArea = &trap;
    // While grace is left the run plays the wading animation 352. Once it is 0 and the cycle has
    // ended, the normal run returns, although the trap area is still set.
    h.trapAreaGrace = 3;
    h.updateGroundState();
    EXPECT_EQ(animationNow(), 352);
    h.trapAreaGrace = 0;
    h.animationEnded = 1;
    h.updateGroundState();
    EXPECT_EQ(animationNow(), 5);
    // The trap is a local of this test, so the hero must not keep a pointer to it.
    h.trapArea = nullptr;
}

TEST_F(HeroGroundTest, DrawAskedForWhileWalkingOrRunning) {
    enter(3, 3);
    Hero& h = hero();
    h.modeFlags = kHeroWalkMode;
    h.weaponDrawSync = 2;
    // The walk answers the request at once: a single update draws the weapon and enters state 44,
    // with no need for the cycle to end.
    h.updateGroundState();
    EXPECT_EQ(h.state, 44);
    EXPECT_EQ(h.weaponDrawn, 1);

    enter(4, 5);
    h.weaponDrawn = 0;
    h.updateGroundState();
    EXPECT_EQ(h.state, 4) << "the run draws only when its cycle ends";
    h.animationEnded = 1;
    h.updateGroundState();
    EXPECT_EQ(h.state, 43);
    EXPECT_EQ(h.weaponDrawn, 1);
}

using HeroGroundSlopeTest = HeroGroundTest;

// Heading 1024 climbs this slope and 3072 descends it. Walk mode turns the run into a walk, and a
// walk downhill keeps its ordinary animation 3 instead of 146. Without walk mode state 3 stays a
// walk on steep ground, whereas on the level it would become a run.
TEST_F(HeroGroundSlopeTest, SteepGroundPlaysTheSlopeAnimations) {
    gSoundEnabled = 1;
    const struct {
        int32_t state, facing;
        uint32_t modes;
        int32_t nextState, animation;
    } cases[] = {
        {3, 1024, 0, 3, 145},              // uphill
        {3, 3072, 0, 3, 146},              // downhill
        {4, 1024, 0, 4, 145},              //
        {4, 3072, 0, 4, 146},              //
        {4, 1024, kHeroWalkMode, 3, 145},  // walking up
        {4, 3072, kHeroWalkMode, 3, 3},    // walking down
        {3, 3072, kHeroWalkMode, 3, 3},    //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.facing << " " << c.modes);
        // Animation 2 is expected in no row, so a pass shows that the update really chose a new
        // one.
        enter(c.state, 2);
        standOnSlope();
        Hero& h = hero();
        h.facing = h.targetHeading = c.facing;
        h.modeFlags = c.modes;
        h.updateGroundState();
        EXPECT_EQ(h.state, c.nextState);
        EXPECT_EQ(animationNow(), c.animation);
    }
    // Exactly at 63301 the ground still counts as steep; above it, flat.
    enter(3, 3);
    standOnSlope();
    slope.normal.z = 63301;
    hero().facing = 1024;
    hero().updateGroundState();
    EXPECT_EQ(hero().state, 3);
    EXPECT_EQ(animationNow(), 145);
    slope.normal.z = 63302;
    hero().updateGroundState();
    // One unit flatter and the ground counts as level. Walk mode is off, so the walk becomes a
    // run, and this change of state is how the limit shows.
    EXPECT_EQ(hero().state, 4);
}

TEST_F(HeroGroundTest, FootstepsOnFramesThreeAndEight) {
    gSoundEnabled = 1;
    enter(4, 5);
    Hero& h = hero();
    ASSERT_NE(h.animation, nullptr);
    for (int32_t frame = 0; frame < 12; frame++) {
        SCOPED_TRACE(frame);
        // Reset on each pass, so that a step heard on frame 3 is not taken for one on frame 4.
        gPendingSoundId = -1;
        // One frame lasts 1024 units of time, and the extra 512 aims at its middle, away from the
        // rounding at its edges.
        h.animation->time = frame * 1024 + 512;
        h.updateGroundState();
        EXPECT_EQ(gPendingSoundId.load(), frame == 3 || frame == 8 ? 10 : -1);
    }
}

TEST_F(HeroGroundTest, StandKeepsItsIdleAnimation) {
    // Animation 7 is left to finish and only then returns to 1, while the slope animation 145 is
    // dropped at once. Blending swaps 1 for 220 and its end swaps it back. The force volume byte
    // brings in 184.
    const struct {
        int32_t animation;
        uint32_t modes;
        uint8_t ended, forceVolume;
        int32_t next;
    } cases[] = {
        {1, 0, 0, 0, 1},   {7, 0, 1, 0, 1},   {145, 0, 0, 0, 1}, {1, kHeroBlending, 0, 0, 220},
        {220, 0, 0, 0, 1}, {7, 0, 0, 0, 7},   {1, 0, 0, 1, 184},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation);
        enter(0, c.animation);
        Hero& h = hero();
        h.modeFlags = c.modes;
        h.animationEnded = c.ended;
        h.forceVolumeByte = c.forceVolume;
        h.updateGroundState();
        EXPECT_EQ(h.state, 0);
        EXPECT_EQ(animationNow(), c.next);
    }
}

TEST_F(HeroGroundTest, CrouchSlidesAlongTheHeadingThenCrouches) {
    enter(2, 189);
    Hero& h = hero();
    h.facing = 2048;
    h.updateGroundState();
    EXPECT_EQ(h.velocity[0], 0);
    // Heading 2048 points along positive y, so the whole speed of 24 cm lies on that axis. When
    // the slide ends it is cleared, or the crouch would go on gliding.
    EXPECT_EQ(h.velocity[1], cmFixed(24));
    h.animationEnded = 1;
    h.updateGroundState();
    EXPECT_EQ(h.velocity[1], 0);
    EXPECT_EQ(h.state, 1);
    EXPECT_EQ(animationNow(), 187);
}

// A pending knife leaves the hand at its frame of one of the family's own
// throw animations: the stand's, the run's and the beam's.
TEST_F(HeroGroundTest, KnifeLeavesTheHandAtItsFrame) {
    // The release depends on state, animation and frame together. Animation 330 lets go at frame 5
    // but not at 4, and 215 at frame 9. Animation 216 throws at frame 5 in state 80, yet not in
    // state 15.
    const struct {
        int32_t state, animation, frame;
        bool thrown;
    } cases[] = {
        {0, 330, 4, false}, {0, 330, 5, true},  {0, 215, 9, true},  {0, 332, 9, false},
        {4, 333, 5, true},  {80, 216, 5, true}, {4, 330, 9, false}, {15, 382, 5, true},
        {15, 122, 5, true}, {15, 216, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.animation << " " << c.frame);
        enter(c.state, c.animation);
        Hero& h = hero();
        h.stateTimer = 10;
        h.itemCounts[0] = 3;
        h.knifeThrowRequest = 1;
        h.knifeThrowStyle = 5;
        h.animation->time = c.frame * 1024;
        // State 15 belongs to the climb update, but it has to follow the same rule for the
        // release.
        if (c.state == 15) {
            h.updateClimbState();
        } else {
            h.updateGroundState();
        }
        // A throw uses up the request and one knife, 3 becoming 2. Otherwise the request stays
        // pending and the count is untouched.
        EXPECT_EQ(h.knifeThrowRequest, c.thrown ? 0 : 1);
        EXPECT_EQ(h.itemCounts[0], c.thrown ? 2 : 3);
    }
}

// Nearness is tested on each axis by itself and the limit of 150 is excluded. A target at 149 and
// -149 is sent aside although it is about 211 away in a straight line, while one at 150 and 0 is
// not.
TEST_F(HeroGroundTest, BargeSendsTheNearTargetAside) {
    Npc* npc = place<Npc>(1, 0, 0);
    const struct {
        int32_t dx, dy;
        bool sent;
    } cases[] = {{149, -149, true}, {150, 0, false}, {0, -150, false}, {-149, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
        enter(114, 269);
        Hero& h = hero();
        // The same character serves all rows, so the state that an earlier barge gave it is undone
        // first.
        npc->state = 1;
        npc->x = h.x + c.dx;
        npc->y = h.y + c.dy;
        h.attacker = npc;
        h.updateGroundState();
        EXPECT_EQ(npc->state, c.sent ? 78 : 1);
        // Letting go of the target once it is sent aside keeps the barge from striking it again on
        // the next update.
        EXPECT_EQ(h.attacker, c.sent ? nullptr : npc);
        EXPECT_EQ(h.state, 114);
    }
    // With no target the barge runs on; its end stands him up.
    Hero& h = hero();
    h.attacker = nullptr;
    h.updateGroundState();
    EXPECT_EQ(h.state, 114);
    h.animationEnded = 1;
    h.updateGroundState();
    EXPECT_EQ(h.state, 0);
}

TEST_F(HeroGroundTest, BumpEndsInTheStand) {
    enter(36, 55);
    hero().updateGroundState();
    // The bump holds him until its animation is over; an update before that changes nothing.
    EXPECT_EQ(hero().state, 36);
    hero().animationEnded = 1;
    hero().updateGroundState();
    EXPECT_EQ(hero().state, 0);
    EXPECT_EQ(animationNow(), 1);
}
