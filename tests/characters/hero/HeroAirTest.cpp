/*
 * Drives the hero through his airborne states: take-off 6, jump 7, run along a wall 8, fall 9,
 * landing 10 and run up a wall 11. Most tests put him into a state with enter, then set what that
 * state reads, such as the met face, fallStartZ or animationEnded, and call updateAirState once
 * before they check state, animation and 16.16 position. Where gravity and movement matter, tick
 * runs a whole frame instead. The boxes have to be built before worldBox can name one, and enter
 * comes before the fields a test sets by hand.
 */
#include "tests/characters/hero/HeroStateFixture.h"

#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"

class HeroAirTest : public HeroStateTest {
protected:
    // One tick of the hero with no buttons: his input step, then his frame.
    void tick() {
        ButtonMask held = 0, pressed = 0;
        hero().handleInput(held, pressed);
        frame();
    }
    // A wall 1 m deep and 8 m high whose -x face is at x = 2 m.
    void useWall(int32_t faceKind = 3) {
        CollisionBlock::Box wall = boxOf(metres(2), metres(3), -metres(4), metres(4), 0, metres(8));
        wall.sides = {0, static_cast<int8_t>(faceKind), 0, 0, 0};
        useBoxes({wall});
    }
};

TEST_F(HeroAirTest, StandingJumpLeavesWithItsSpeedUnderGravity) {
    Hero& h = hero();
    enter(6, 384);
    standAt(0, 0, 0);
    h.standJumpSpeed = 23591;
    int32_t ticks = 0;
    // The take-off lasts as long as its animation, so the loop waits for the state to change; 40
    // ticks bound it if that never happens.
    while (h.state == 6 && ticks < 40) {
        tick();
        ticks++;
        if (h.state == 6) {
            EXPECT_EQ(animationNow(), 387);
        }
    }
    ASSERT_EQ(h.state, 7);
    EXPECT_EQ(animationNow(), 21);
    // The full speed is still there on the tick that leaves the ground, since gravity starts with
    // the next one.
    EXPECT_EQ(h.velocity[2], 23591);
    EXPECT_EQ(h.onGroundByte, 0);
    EXPECT_EQ(h.standingNode, nullptr);
    EXPECT_EQ(h.jumpChain, 0);
    EXPECT_EQ(h.fallStartZ, 0);
    // Each frame in the air gravity takes 0.1073 m off the rising speed.
    const int32_t z0 = h.physPosition.z;
    tick();
    EXPECT_EQ(h.velocity[2], 23591 - 7034);
    // The step is the mean of the old and the new speed: 23591 - 3517 = 20074, halfway between
    // 23591 and 16557. Adding the new speed alone would make the jump lower.
    EXPECT_EQ(h.physPosition.z, z0 + 23591 - 7034 / 2);
    tick();
    EXPECT_EQ(h.velocity[2], 23591 - 2 * 7034);
}

// A jump into a kind-3 wall runs along it 0.35 m off the face, level for
// ten frames, sliding after that, and falls when the thirty frames are over.
TEST_F(HeroAirTest, WallRunAlongAKindThreeWall) {
    useWall();
    Hero& h = hero();
    enter(7, 21, false);
    placeHero(metres(2) - cmFixed(30), 0, metres(6));
    // Slightly off the wall's heading of 1024, so that the check below shows him being squared up
    // to it.
    h.facing = h.targetHeading = 1100;
    h.velocity[0] = 9000;
    metFace(worldBox(0), 1024, 3, 3);
    h.updateAirState();
    ASSERT_EQ(h.state, 8);
    EXPECT_EQ(animationNow(), 78);
    EXPECT_EQ(h.physPosition.x, metres(2) - cmFixed(35));
    EXPECT_EQ(h.facing, 1024);
    EXPECT_EQ(h.velocity[0], 0);
    EXPECT_EQ(h.stateTimer, 30);
    EXPECT_EQ(h.standingNode, worldBox(0));

    std::vector<int32_t> heights;
    // The height is noted after each tick, so the thirtieth entry belongs to the tick that already
    // turned the run into a fall.
    for (int32_t i = 0; i < 30 && h.state == 8; i++) {
        tick();
        heights.push_back(h.physPosition.z);
    }
    ASSERT_EQ(heights.size(), 30u);
    EXPECT_EQ(h.state, 9);
    EXPECT_EQ(animationNow(), 19);
    // The timer starts at 30 and the slide begins below 21, which leaves ten level frames.
    for (int32_t i = 0; i < 10; i++) EXPECT_EQ(heights[i], metres(6)) << i;
    for (int32_t i = 10; i < 30; i++) EXPECT_LT(heights[i], heights[i - 1]) << i;
}

TEST_F(HeroAirTest, JumpIntoWallsByKindAndHeading) {
    const struct {
        // The heading names the side he is put on. Facing +x (1024) he ends up 35 cm before the
        // wall's -x face, and facing +y (2048) 35 cm before its -y face. Only that one coordinate
        // changes; the other stays at his starting 0 or 1 m.
        int32_t heading, kind, status;
        int32_t state;
        int32_t x, y;  // where he is put, 16.16
    } cases[] = {
        {1024, 3, 3, 8, metres(2) - cmFixed(35), metres(1)},
        {3072, 3, 3, 8, metres(3) + cmFixed(35), metres(1)},
        {2048, 3, 2, 8, metres(0), -metres(4) - cmFixed(35)},
        {0, 3, 2, 8, metres(0), metres(4) + cmFixed(35)},
        {1024, 5, 3, 9, metres(0), metres(1)},   // another kind falls
        {1024, 8, 3, 9, metres(0), metres(1)},   //
        {-1, 3, 3, 9, metres(0), metres(1)},     // no heading: fall
    };
    useWall();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.kind);
        enter(7, 12, false);
        Hero& h = hero();
        placeHero(metres(0), metres(1), metres(5));
        metFace(worldBox(0), c.heading, c.kind, c.status);
        h.updateAirState();
        EXPECT_EQ(h.state, c.state);
        EXPECT_EQ(h.physPosition.x, c.x);
        EXPECT_EQ(h.physPosition.y, c.y);
        if (c.state == 9) {
            EXPECT_EQ(animationNow(), 19);
            // A jump broken off by a wall counts its fall from the height he is at now, unlike one
            // whose animation runs out, which keeps its fallStartZ.
            EXPECT_EQ(h.fallStartZ, metres(5));
        }
    }
}

TEST_F(HeroAirTest, JumpAnimationSuccessors) {
    // The animations form chains: 12 leads to 16, which stays in the jump, and the end of 16 leads
    // to 11 and the fall.
    const struct {
        int32_t playing, next, state;
    } cases[] = {
        {8, 9, 7},     {9, 7, 9},     {12, 16, 7},   {15, 16, 7},   {16, 11, 9},   {21, 19, 9},
        {129, 177, 7}, {176, 177, 7}, {177, 11, 9},  {179, 180, 7}, {180, 11, 9},  {384, 16, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playing);
        enter(7, c.playing, false);
        Hero& h = hero();
        h.fallStartZ = 4321;
        h.updateAirState();
        EXPECT_EQ(animationNow(), c.playing) << "nothing before the animation ends";
        h.animationEnded = 1;
        h.updateAirState();
        EXPECT_EQ(animationNow(), c.next);
        EXPECT_EQ(h.state, c.state);
        // The old start height is kept, so a fall that follows a jump is still measured from where
        // the jump set it.
        EXPECT_EQ(h.fallStartZ, 4321);
    }
}

TEST_F(HeroAirTest, JumpLandingAnimations) {
    // The animations of one chain share a landing: 12, 15 and 16 all end in 17. For 129 the number
    // does not change, only the state does.
    const struct {
        int32_t playing, landing;
    } cases[] = {
        {21, 22},   {8, 10},    {9, 10},    {12, 17},   {15, 17},  {16, 17},
        {176, 178}, {177, 178}, {179, 181}, {180, 181}, {129, 129},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playing);
        enter(7, c.playing, true);
        hero().updateAirState();
        EXPECT_EQ(animationNow(), c.landing);
        EXPECT_EQ(hero().state, 10);
    }
}

// Stopped in z, the jump takes a beam just below his feet.
TEST_F(HeroAirTest, JumpStoppedInZTriesAHang) {
    for (bool beam : {false, true}) {
        SCOPED_TRACE(beam);
        useBoxes(beam ? std::vector<CollisionBlock::Box>{boxOf(-metres(2), metres(2), -cmFixed(10), cmFixed(10),
                                                               metres(1), metres(1) + cmFixed(20), kBoxKindBeam)}
                      : std::vector<CollisionBlock::Box>{});
        enter(7, 21, false);
        face(1024);
        // His feet are 20 cm above the beam's top at 1.2 m and 5 cm off its middle line; taking
        // the beam sets him down on the top.
        placeHero(0, cmFixed(5), metres(1) + cmFixed(40));
        // Status 4 with no box, heading or kind means stopped in z without a face, which is what
        // starts the search for something to hold.
        metFace(nullptr, -1, -1, 4);
        hero().updateAirState();
        EXPECT_EQ(hero().state, beam ? HeroBalance : HeroJump);
        if (beam) {
            EXPECT_EQ(animationNow(), 121);
            EXPECT_EQ(hero().physPosition.z, metres(1) + cmFixed(20));
        }
    }
}

class HeroAirCatchTest : public HeroAirTest {
protected:
    // Falling past the -x edge of a ledge whose top is 6 m up, after a fall
    // from `drop` above it: the stepping-off probe lowers him onto it.
    void catchAfter(int32_t drop) {
        useBoxes({boxOf(metres(2), metres(3), -metres(1), metres(1), 0, metres(6), kBoxKindLedge)});
        enter(9, 19, false);
        Hero& h = hero();
        // The previous state is a fall and not a jump, so the second try further ahead, which a
        // jump before the fall would bring, stays out of this.
        h.previousState = 9;
        h.health = h.maxHealth();
        face(1024);
        placeHero(metres(2) - cmFixed(30), 0, metres(6) - cmFixed(10));
        // The drop is counted from the ledge's top, not from his feet, which are 10 cm lower at
        // the moment of the catch.
        h.fallStartZ = metres(6) + drop;
        h.updateAirState();
    }
};

TEST_F(HeroAirCatchTest, CatchCostsHealthByWholeMetresFallen) {
    const int32_t four = metres(4), half = 32768;
    // Only whole metres count: one unit short of 4 m costs nothing, and 4.5 m costs 20. Difficulty
    // 2 halves the loss, to 10. The loss stops growing at 11 m, so 30 m costs the same 100 there.
    const struct {
        int32_t difficulty, drop, loss;
    } cases[] = {
        {0, four - 1, 0},         {0, four + half, 20},      {1, four + half, 20}, {2, four + half, 10},
        {0, metres(5), 40},       {1, metres(11), 200},      {2, metres(11), 100}, {2, metres(30), 100},
        {1, metres(11) - 1, 195},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.drop);
        gGame->progress->difficulty = c.difficulty;
        gGame->progress->healthLevel = 10;
        catchAfter(c.drop);
        Hero& h = hero();
        EXPECT_EQ(h.maxHealth() - h.health, c.loss);
        EXPECT_EQ(h.state, HeroLowerToLedge) << "the catch keeps the state it set";
        EXPECT_EQ(h.standingNode, worldBox(0));
    }
}

TEST_F(HeroAirCatchTest, ACostlyCatchKeepsHimOnTheLedge) {
    // The probe lowers him onto the ledge (state 20); the drop of 5 m costs
    // health, and no hit's reaction knocks him off again.
    gGame->progress->difficulty = 0;
    gGame->progress->healthLevel = 10;
    catchAfter(metres(5));
    Hero& h = hero();
    EXPECT_EQ(h.maxHealth() - h.health, 40);
    EXPECT_EQ(h.state, HeroLowerToLedge);
    EXPECT_EQ(h.fallStartZ, metres(11)) << "a knock-off would start a new fall";
}

TEST_F(HeroAirCatchTest, FatalCatchDies) {
    gGame->progress->difficulty = 0;
    // A lower health level than in the tests above, so that the 11 m drop takes all he has. His
    // health then stops at 0.
    gGame->progress->healthLevel = 5;
    gSoundEnabled = 1;
    gPendingSoundId = -1;
    catchAfter(metres(11));
    Hero& h = hero();
    EXPECT_EQ(h.health, 0);
    EXPECT_EQ(h.state, 102);
    EXPECT_EQ(animationNow(), 173);
    EXPECT_EQ(gPendingSoundId.load(), 6);

}

// A fall just after a jump tries the ledge 1.12 m further on, and steps
// back when it finds none there.
TEST_F(HeroAirTest, FallAfterAJumpRetriesTheLedgeAhead) {
    const int32_t start = metres(1), top = metres(3) + cmFixed(190);
    // The face is 1.42 m away: after the 1.12 m step he is 30 cm from it, near enough to take
    // hold. He then hangs 8 cm off the face.
    const int32_t wall = start + cmFixed(112) + cmFixed(30);
    const struct {
        // The heading goes to the nearest quarter turn: 1600 counts as 2048, which is +y, and 300
        // as 0, which is -y.
        int32_t facing;
        bool ledge;
        CollisionBlock::Box box;
        int32_t x, y;  // hanging, or where he was
    } cases[] = {
        {1024, false, boxOf(metres(8), metres(9), 0, metres(1), 0, top, kBoxKindLedge), start, start},
        {1024, true, boxOf(wall, wall + metres(1), 0, metres(2), 0, top, kBoxKindLedge), wall - cmFixed(8), start},
        {1600, true, boxOf(0, metres(2), wall, wall + metres(1), 0, top, kBoxKindLedge), start, wall - cmFixed(8)},
        {300, true, boxOf(0, metres(2), -metres(1), start - cmFixed(142), 0, top, kBoxKindLedge), start,
         start - cmFixed(142) + cmFixed(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        useBoxes({c.box});
        enter(9, 19, false);
        Hero& h = hero();
        h.previousState = 7;
        h.facing = c.facing;
        placeHero(start, start, metres(3));
        h.updateAirState();
        EXPECT_EQ(h.physPosition.x, c.x);
        EXPECT_EQ(h.physPosition.y, c.y);
        EXPECT_EQ(h.state, c.ledge ? HeroHang : HeroFall);
        if (c.ledge) {
            // Hanging puts his feet 1.89 m under the ledge's top, here 1 cm above where he was
            // falling.
            EXPECT_EQ(h.physPosition.z, top - cmFixed(189));
            EXPECT_EQ(animationNow(), 24);
        }
    }
    // Not after anything else.
    useBoxes({boxOf(wall, wall + metres(1), 0, metres(2), 0, top, kBoxKindLedge)});
    enter(9, 19, false);
    // The same ledge that he caught in the second row above; only the state before the fall
    // differs.
    hero().previousState = 4;
    hero().facing = 1024;
    placeHero(start, start, metres(3));
    hero().updateAirState();
    EXPECT_EQ(hero().state, HeroFall);
    EXPECT_EQ(hero().physPosition.x, start);
}

TEST_F(HeroAirTest, StuckFallGetsARandomShove) {
    // He counts as stuck when status 4 or 5 stops him and he has no sideways speed. Status 3, or
    // any speed left, and nothing is drawn.
    const struct {
        int32_t status, vx;
        bool shoved;
    } cases[] = {{4, 0, true}, {5, 0, true}, {3, 0, false}, {4, 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        enter(9, 19, false);
        Hero& h = hero();
        h.collisionStatus = c.status;
        h.velocity[0] = c.vx;
        h.velocity[1] = 0;
        gGame->randomSeed = 77;
        h.updateAirState();
        if (!c.shoved) {
            EXPECT_EQ(h.velocity[0], c.vx);
            EXPECT_EQ(gGame->randomSeed, 77u);
            continue;
        }
        // Setting the seed again replays the draws the update made, x first and then y. Each is
        // -1, 0 or 1 times 8 cm, so taking them in the other order would swap the axes.
        gGame->randomSeed = 77;
        const int32_t sx = gGame->random(-1, 1);
        const int32_t sy = gGame->random(-1, 1);
        EXPECT_EQ(h.velocity[0], sx * cmFixed(8));
        EXPECT_EQ(h.velocity[1], sy * cmFixed(8));
    }
}

TEST_F(HeroAirTest, FallLandsThroughTheFallDamage) {
    enter(9, 19, true);
    Hero& h = hero();
    // Two metres is less than the four from which the catches above begin to cost health, so he
    // lands with the plain animation.
    h.fallStartZ = metres(2);
    h.standingGroundHeight = 0;
    h.updateAirState();
    EXPECT_EQ(h.state, 10);
    EXPECT_EQ(animationNow(), 22);
}

TEST_F(HeroAirTest, WallRunEndsOnTheGroundOrWithoutItsWall) {
    enter(8, 78, true);
    Hero& h = hero();
    // A small downward speed, so that the check below shows the landing clearing it.
    h.velocity[2] = -900;
    h.updateAirState();
    EXPECT_EQ(h.state, 10);
    EXPECT_EQ(animationNow(), 22);
    EXPECT_EQ(h.velocity[2], 0);

    enter(8, 78, false);
    // There is time left on the run, so the fall can only come from the missing wall.
    h.stateTimer = 25;
    h.updateAirState();
    EXPECT_EQ(h.state, 9) << "the wall is gone";

    useWall();
    enter(8, 78, false);
    h.standingNode = worldBox(0);
    // The update takes one off the timer first, so 21 becomes 20 and the slide begins in this very
    // call.
    h.stateTimer = 21;
    h.animationEnded = 1;
    h.updateAirState();
    EXPECT_EQ(animationNow(), 393) << "sliding once the timer is below 21";
}

TEST_F(HeroAirTest, LandingRollsOnAndStands) {
    enter(10, 110, true);
    Hero& h = hero();
    h.facing = 2048;
    h.updateAirState();
    EXPECT_EQ(h.state, 10);
    h.animationEnded = 1;
    h.updateAirState();
    // Only the end of animation 110 carries him on, 82 cm the way he faces, here +y; the landing
    // with 22 below ends on the spot.
    EXPECT_EQ(h.physPosition.y, cmFixed(82));
    EXPECT_EQ(h.state, 0);
    EXPECT_EQ(animationNow(), 1);

    enter(10, 22, true);
    h.physPosition = Vec3{};
    h.animationEnded = 1;
    h.updateAirState();
    EXPECT_EQ(h.physPosition.y, 0);
    EXPECT_EQ(h.state, 0);

    // Walked off the +x edge of a ledge during the landing: with the pad
    // pulled back he lowers himself onto it, else he falls.
    useBoxes({boxOf(-metres(3), 0, -metres(1), metres(1), 0, cmFixed(250), kBoxKindLedge)});
    for (uint8_t back : {1, 0}) {
        SCOPED_TRACE(int(back));
        enter(10, 22, false);
        face(1024);
        placeHero(cmFixed(5), 0, cmFixed(245));
        h.padOpposite = back;
        h.updateAirState();
        // The word is used up in both cases, so one pull on the pad cannot act twice.
        EXPECT_EQ(h.padOpposite, 0);
        if (back) {
            EXPECT_EQ(h.state, HeroLowerToLedge);
            EXPECT_EQ(animationNow(), 26);
            // The heading is turned by half, 1024 + 2048, so he faces -x toward the ledge he
            // walked off.
            EXPECT_EQ(h.facing, 3072);
            EXPECT_EQ(h.physPosition.x, -cmFixed(28));
            EXPECT_EQ(h.physPosition.z, cmFixed(250));
        } else {
            EXPECT_EQ(h.state, 9);
            EXPECT_EQ(animationNow(), 11);
        }
    }
}

// The run up a wall goes on to its target height, 2.0 m above the start.
TEST_F(HeroAirTest, RunUpAWallStopsAtItsTarget) {
    // The target height itself still counts as running, and one unit above it ends the run. So do
    // a stop with status 3 and a missing wall.
    useWall();
    const struct {
        int32_t z, status;
        bool wall;
        bool runs;
    } cases[] = {
        {metres(1), 0, true, true},
        {metres(2), 0, true, true},
        {metres(2) + 1, 0, true, false},
        {metres(1), 3, true, false},
        {metres(1), 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        enter(11, 30, false);
        Hero& h = hero();
        h.standingNode = c.wall ? worldBox(0) : nullptr;
        h.collisionStatus = c.status;
        h.wallRunTop = metres(2);
        placeHero(metres(2) - cmFixed(35), 0, c.z);
        h.velocity[2] = 5000;
        h.updateAirState();
        EXPECT_EQ(h.state, c.runs ? 11 : 9);
        if (!c.runs) {
            EXPECT_EQ(h.velocity[2], 0);
            // The fall is measured from where the run ended, and the upward speed is dropped, so
            // he does not rise any further.
            EXPECT_EQ(h.fallStartZ, c.z);
            EXPECT_EQ(animationNow(), 19);
        }
    }
    // The first run animation's end lifts him 0.58 m, then 30 loops.
    enter(11, 29, false);
    Hero& h = hero();
    h.standingNode = worldBox(0);
    h.wallRunTop = metres(2);
    placeHero(0, 0, 0);
    h.animationEnded = 1;
    h.updateAirState();
    EXPECT_EQ(h.physPosition.z, cmFixed(58));
    EXPECT_EQ(animationNow(), 30);
    h.animationEnded = 1;
    h.updateAirState();
    // Only the end of 29 lifts him; when 30 ends the height stays, or each loop would add another
    // 58 cm.
    EXPECT_EQ(h.physPosition.z, cmFixed(58));
}
