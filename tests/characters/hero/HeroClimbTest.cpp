#include "tests/characters/hero/HeroStateFixture.h"

#include "graphics/models/AnimationPlayer.h"

class HeroClimbTest : public HeroStateTest {
protected:
    // A beam 4 m long along x (from x = -2 m), `width` wide about y = 0, its top 3 m up.
    void useBeamAlongX(int32_t width = cmFixed(40), int32_t top = metres(3)) {
        useBoxes({boxOf(-metres(2), metres(2), -width / 2, width / 2, top - cmFixed(20), top, kBoxKindBeam)});
    }
    // A beam along y (from y = -2 m), 0.4 m wide about x = 0.
    void useBeamAlongY() {
        useBoxes({boxOf(-cmFixed(20), cmFixed(20), -metres(2), metres(2), metres(3) - cmFixed(20), metres(3),
                        kBoxKindBeam)});
    }
    // In a state on the world's first box, no root motion left to apply.
    void enterOnBox(int32_t state, int32_t animationId, bool onGround) {
        enter(state, animationId, onGround);
        hero().standingNode = worldBox(0);
        hero().rootTotal = Vec3{};
    }
};

// Off the end of a beam, beyond the reach of the beam search below him,
// with nothing to catch: 0.96 m on and a fall.
TEST_F(HeroClimbTest, SteppingOffABeamEndFalls) {
    useBeamAlongX();
    const struct {
        int32_t facing, dx, dy;
    } cases[] = {{1024, cmFixed(96), 0}, {3000, -cmFixed(96), 0}, {1600, 0, cmFixed(96)}, {100, 0, -cmFixed(96)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        enterOnBox(15, 89, false);
        Hero& h = hero();
        h.stateTimer = 10;
        h.facing = c.facing;
        placeHero(metres(2) + cmFixed(70), 0, metres(3));
        h.updateClimbState();
        EXPECT_EQ(h.state, 9);
        EXPECT_EQ(animationNow(), 19);
        EXPECT_EQ(h.physPosition.x, metres(2) + cmFixed(70) + c.dx);
        EXPECT_EQ(h.physPosition.y, c.dy);
        EXPECT_EQ(h.fallStartZ, metres(3));
        EXPECT_EQ(h.stateTimer, 9);
    }
    // Off the ground just above the beam, he lands on it again and stays.
    enterOnBox(15, 89, false);
    hero().stateTimer = 10;
    hero().facing = 1024;
    placeHero(cmFixed(50), cmFixed(5), metres(3) + cmFixed(10));
    hero().updateClimbState();
    EXPECT_EQ(hero().state, 15);
    EXPECT_EQ(animationNow(), 121);
    EXPECT_EQ(hero().physPosition.x, cmFixed(50));
    EXPECT_EQ(hero().physPosition.y, 0) << "centred on the beam";
    EXPECT_EQ(hero().physPosition.z, metres(3));
}

TEST_F(HeroClimbTest, BalancePosesAndTheBalanceWalk) {
    useBeamAlongX();
    const struct {
        int32_t facing, target;
        uint8_t pad, ended;
        int32_t vx;
        bool onNode;
        int32_t animation;
    } cases[] = {
        {1024, 1024, 0, 1, 0, true, 88},     // along the beam
        {0, 0, 0, 1, 0, true, 122},          // across it
        {1024, 0, 0, 0, 0, true, 88},        // turning
        {0, 0, 0, 1, 0, false, 88},          // other ground
        {1024, 1024, 0, 0, 0, true, 121},    // nothing to change
        {1024, 1024, 1, 1, 3000, true, 89},  // walking
        {1024, 1024, 1, 1, 0, true, 121},    // held still
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.target << " " << int(c.pad));
        enterOnBox(15, 121, true);
        Hero& h = hero();
        if (!c.onNode) h.standingNode = nullptr;
        h.stateTimer = 10;
        h.facing = c.facing;
        h.targetHeading = c.target;
        h.padHeld = c.pad;
        h.animationEnded = c.ended;
        h.velocity[0] = c.vx;
        h.updateClimbState();
        EXPECT_EQ(h.state, 15);
        EXPECT_EQ(animationNow(), c.animation);
    }
    // The timer's end stops him.
    enterOnBox(15, 89, true);
    Hero& h = hero();
    h.stateTimer = 1;
    h.velocity[0] = 3000;
    h.updateClimbState();
    EXPECT_EQ(h.state, 16);
    EXPECT_EQ(animationNow(), 120);
    EXPECT_EQ(h.stateTimer, 40);
    EXPECT_EQ(h.velocity[0], 0);
}

// On a beam narrower than 0.18 m the walk stops at once, and the stop tries
// to hang: squared, its heading, a quarter turn, then beside the beam.
TEST_F(HeroClimbTest, StopOnANarrowBeamTriesToHang) {
    useBeamAlongX(cmFixed(15));
    enterOnBox(15, 89, true);
    Hero& h = hero();
    h.stateTimer = 0;  // the walk on a narrow beam clears it
    h.updateClimbState();
    ASSERT_EQ(h.state, 16);

    // A beam only 1.5 m up leaves no room to hang below it: three tries.
    // The drop of 2.44 m would leave him under the floor, and his fall would
    // land him on the beam again: he drops beside it instead, to the floor.
    useBeamAlongX(cmFixed(15), cmFixed(150));
    enterOnBox(16, 120, true);
    h.stateTimer = 1;
    h.facing = 1100;
    placeHero(metres(2) + cmFixed(30), cmFixed(3), cmFixed(150));
    h.velocity[0] = 5000;
    h.updateClimbState();
    EXPECT_EQ(h.velocity[0], 0);
    EXPECT_EQ(h.facing, 1024) << "squared, the quarter turn undone";
    EXPECT_EQ(h.targetHeading, 1024);
    EXPECT_EQ(h.physPosition.x, metres(2) - cmFixed(64)) << "kept 0.64 m inside the end";
    EXPECT_EQ(h.physPosition.y, -cmFixed(15) / 2 - cmFixed(64)) << "0.64 m beside the beam";
    EXPECT_EQ(h.physPosition.z, 0) << "on the floor";
    EXPECT_EQ(h.standingNode, nullptr);
    EXPECT_EQ(h.state, 9);
    EXPECT_EQ(animationNow(), 19);
    EXPECT_EQ(h.fallStartZ, h.physPosition.z);

    // With the floor farther below than the drop, and walls beside the beam
    // that leave no room to hang: the drop from where he stood, and the fall.
    useBoxes({boxOf(-metres(2), metres(2), -cmFixed(8), cmFixed(8), metres(3) - cmFixed(20), metres(3), kBoxKindBeam),
              boxOf(-metres(2), metres(2), cmFixed(20), cmFixed(60), metres(1), metres(3) - cmFixed(30)),
              boxOf(-metres(2), metres(2), -cmFixed(60), -cmFixed(20), metres(1), metres(3) - cmFixed(30))});
    CollisionBox* beam = nullptr;
    for (int32_t i = 0; i < 3; i++)
        if (worldBox(i)->kind == kBoxKindBeam) beam = worldBox(i);
    ASSERT_NE(beam, nullptr);
    enter(16, 120, true);
    h.standingNode = beam;
    h.rootTotal = Vec3{};
    h.stateTimer = 1;
    h.facing = 1024;
    placeHero(0, cmFixed(3), metres(3));
    h.updateClimbState();
    EXPECT_EQ(h.physPosition.x, 0);
    EXPECT_EQ(h.physPosition.y, cmFixed(3));
    EXPECT_EQ(h.physPosition.z, metres(3) - cmFixed(244));
    EXPECT_EQ(h.state, 9);
    EXPECT_EQ(animationNow(), 19);
    EXPECT_EQ(h.fallStartZ, h.physPosition.z);
}

// With room below, the stop finds the side of the beam to hang from, narrow
// or wide: the quarter turn to his right, lowered 0.16 m inside the -y face.
TEST_F(HeroClimbTest, StopOnABeamHangsFromItsSide) {
    for (int32_t width : {cmFixed(15), cmFixed(40)}) {
        SCOPED_TRACE(width);
        useBeamAlongX(width);
        enterOnBox(16, 120, true);
        Hero& h = hero();
        h.stateTimer = 1;
        h.facing = 1024;
        placeHero(0, 0, metres(3));
        h.updateClimbState();
        EXPECT_EQ(h.state, HeroLowerToLedge);
        EXPECT_EQ(animationNow(), 90);
        EXPECT_EQ(h.wallHeading, 2048);
        EXPECT_EQ(h.facing, 1024);
        EXPECT_EQ(h.physPosition.x, 0);
        EXPECT_EQ(h.physPosition.y, -width / 2 + cmFixed(16));
        EXPECT_EQ(h.physPosition.z, metres(3));
        EXPECT_EQ(h.standingNode, worldBox(0));
    }
}

TEST_F(HeroClimbTest, StopWaitsForItsTimerOrAnimation) {
    useBeamAlongX();
    enterOnBox(16, 120, true);
    Hero& h = hero();
    h.stateTimer = 5;
    placeHero(0, 0, metres(3));
    h.updateClimbState();
    EXPECT_EQ(h.stateTimer, 4);
    EXPECT_EQ(h.state, 16);
    EXPECT_EQ(h.physPosition.z, metres(3));
}

// A hang-face climb: over the top into the vault, below the bottom (or
// with the face gone) into a fall, else on along the face.
TEST_F(HeroClimbTest, HangFaceClimb) {
    useBoxes({boxOf(metres(1), metres(2), -metres(1), metres(1), metres(1), metres(4))});
    const struct {
        int32_t z, vz;
        bool face;
        int32_t state, animation, nextZ;
    } cases[] = {
        {metres(2), 10000, true, 23, 81, metres(2) + 10000},
        {metres(4) - cmFixed(180) - 10000, 10000, true, 23, 81, metres(4) - cmFixed(180)},
        {metres(4) - cmFixed(180) - 10000, 10001, true, 19, 83, metres(4) - cmFixed(180) - 10000},
        {metres(1), -1, true, 9, 22, metres(1)},
        {metres(1), 0, true, 23, 81, metres(1)},
        {metres(2), 0, false, 9, 22, metres(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.vz << " " << c.face);
        enterOnBox(23, 81, false);
        Hero& h = hero();
        if (!c.face) h.standingNode = nullptr;
        placeHero(metres(1) - cmFixed(32), 0, c.z);
        h.velocity[2] = c.vz;
        h.updateClimbState();
        EXPECT_EQ(h.state, c.state);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(h.physPosition.z, c.nextZ);
        if (c.state != 23) {
            EXPECT_EQ(h.velocity[2], 0);
        }
    }
}

TEST_F(HeroClimbTest, LettingGoOfAFaceLandsOnWhatIsJustAbove) {
    // A step 0.5 m up under him: letting go puts him onto it.
    useBoxes({boxOf(metres(1), metres(2), -metres(1), metres(1), metres(1), metres(4)),
              boxOf(-metres(1), metres(1), -metres(1), metres(1), 0, cmFixed(150))});
    enter(23, 81, false);
    Hero& h = hero();
    h.standingNode = worldBox(1);
    placeHero(0, 0, metres(1));
    h.velocity[2] = -100;
    h.updateClimbState();
    EXPECT_EQ(h.state, 9);
    EXPECT_EQ(h.physPosition.z, cmFixed(150));
    EXPECT_EQ(h.standingGround.kind, kHitBox);
    EXPECT_EQ(h.fallStartZ, cmFixed(150));
}

// Vaulting up: onto a beam he stands 0.16 m aside, within the beam along
// his facing; onto anything else 0.52 m on and 1.89 m up.
TEST_F(HeroClimbTest, VaultUpOntoABeamOrALedge) {
    useBeamAlongY();
    const int32_t minX = -cmFixed(20), maxX = cmFixed(20), minY = -metres(2), maxY = metres(2);
    const struct {
        int32_t facing;
        int32_t x, y;          // before
        int32_t wantX, wantY;  // after
    } cases[] = {
        {1024, minX - 5000, 0, minX, cmFixed(16)},                  // +x: x at least min x
        {1024, 1000, 0, 1000, cmFixed(16)},                         //
        {3072, maxX + 5000, 0, maxX, -cmFixed(16)},                 // -x: x at most max x
        {0, 0, maxY + 7000, cmFixed(16), maxY},                     // -y: y at most max y
        {2048, 0, minY - 7000, -cmFixed(16), minY},                 // +y: y at least min y
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        enterOnBox(19, 83, false);
        Hero& h = hero();
        h.facing = c.facing;
        placeHero(c.x, c.y, metres(1));
        h.animationEnded = 1;
        h.updateClimbState();
        EXPECT_EQ(h.state, 15);
        EXPECT_EQ(animationNow(), 88);
        EXPECT_EQ(h.physPosition.x, c.wantX);
        EXPECT_EQ(h.physPosition.y, c.wantY);
        EXPECT_EQ(h.physPosition.z, metres(1) + 5899);
        EXPECT_EQ(h.stateTimer, 40);
        EXPECT_EQ(h.onGroundByte, 1);
    }
    // Onto a ledge, or with nothing held.
    useBoxes({boxOf(metres(1), metres(2), -metres(1), metres(1), 0, metres(3), kBoxKindLedge)});
    for (bool node : {true, false}) {
        enterOnBox(19, 25, false);
        Hero& h = hero();
        if (!node) h.standingNode = nullptr;
        h.facing = 1024;
        placeHero(0, 0, metres(1));
        h.animationEnded = 1;
        h.updateClimbState();
        EXPECT_EQ(h.state, 0);
        EXPECT_EQ(h.physPosition.x, cmFixed(52));
        EXPECT_EQ(h.physPosition.z, metres(1) + cmFixed(189));
        EXPECT_EQ(h.onGroundByte, 1);
    }
}

TEST_F(HeroClimbTest, ClimbOntoABeamOrALowLedge) {
    useBeamAlongX();
    enterOnBox(12, 85, false);
    Hero& h = hero();
    h.facing = 2048;  // across the beam, from its -y side
    placeHero(0, -cmFixed(40), metres(3) - cmFixed(128));
    h.animationEnded = 1;
    h.updateClimbState();
    EXPECT_EQ(h.state, 15);
    EXPECT_EQ(h.stateTimer, 20);
    EXPECT_EQ(h.physPosition.z, metres(3));
    EXPECT_EQ(h.physPosition.y, -cmFixed(20) + cmFixed(16)) << "0.16 m inside the side";
    EXPECT_EQ(h.onGroundByte, 1);
    EXPECT_EQ(animationNow(), 122) << "the landing pose across the beam";

    useBoxes({boxOf(-metres(1), metres(1), -metres(1), metres(1), 0, metres(1))});
    enterOnBox(12, 85, false);
    placeHero(0, -metres(1), 0);
    h.animationEnded = 1;
    h.updateClimbState();
    EXPECT_EQ(h.state, 0);
    EXPECT_EQ(h.physPosition.z, metres(1));
    EXPECT_EQ(animationNow(), 1);
}

// Stepping onto the beam's end he balances on it; short of the end he falls.
TEST_F(HeroClimbTest, StepOntoABeamEndOnFallsWithoutAHang) {
    useBeamAlongX();
    for (int32_t x : {-metres(2), -metres(2) - cmFixed(70)}) {
        SCOPED_TRACE(x);
        enterOnBox(14, 87, false);
        Hero& h = hero();
        h.facing = 1024;
        placeHero(x, cmFixed(5), metres(3));
        h.animationEnded = 1;
        h.updateClimbState();
        if (x == -metres(2)) {
            EXPECT_EQ(h.state, 15);
            EXPECT_EQ(h.physPosition.z, metres(3));
            EXPECT_EQ(h.physPosition.y, 0);
        } else {
            EXPECT_EQ(h.state, 9);
            EXPECT_EQ(h.physPosition.z, metres(3) - cmFixed(180));
            EXPECT_EQ(h.fallStartZ, h.physPosition.z);
        }
    }
}

TEST_F(HeroClimbTest, HangDropsWithoutItsNodeOrWhenPushed) {
    useBeamAlongX();
    const struct {
        bool node;
        int32_t pushX, pushY;
        bool drops;
    } cases[] = {{true, 0, 0, false}, {false, 0, 0, true}, {true, 100, 0, true}, {true, 0, -100, true}};
    for (const auto& c : cases) {
        enterOnBox(18, 24, false);
        Hero& h = hero();
        if (!c.node) h.standingNode = nullptr;
        h.facing = 2048;
        placeHero(0, -cmFixed(28), metres(1));
        h.forceVolumePush[0] = c.pushX;
        h.forceVolumePush[1] = c.pushY;
        h.updateClimbState();
        EXPECT_EQ(h.state, c.drops ? 9 : 18);
        EXPECT_EQ(h.physPosition.y, c.drops ? -cmFixed(28) - cmFixed(32) : -cmFixed(28));
        h.forceVolumePush[0] = h.forceVolumePush[1] = 0;
    }
}

TEST_F(HeroClimbTest, LowerOntoALedgeHangsUnlessAFaceIsGrabbed) {
    useBoxes({boxOf(metres(1), metres(2), -metres(1), metres(1), 0, metres(3), kBoxKindLedge)});
    enterOnBox(20, 26, true);
    Hero& h = hero();
    h.facing = 3072;
    placeHero(metres(1) + cmFixed(28), 0, metres(3));
    h.animationEnded = 1;
    h.updateClimbState();
    EXPECT_EQ(h.physPosition.x, metres(1) + cmFixed(28) + cmFixed(36)) << "0.36 m back";
    EXPECT_EQ(h.physPosition.z, metres(3) - cmFixed(189));
    EXPECT_EQ(h.state, 18);
    EXPECT_EQ(animationNow(), 24);
    EXPECT_EQ(h.onGroundByte, 1);

    // Lowered in front of a hang face, he holds on to the face instead.
    CollisionBlock::Box face = boxOf(metres(1), metres(2), -metres(1), metres(1), 0, metres(3), kBoxKindLedge);
    face.sides = {0, 5, 0, 0, 0};
    useBoxes({face});
    enterOnBox(20, 26, false);
    h.facing = h.targetHeading = 1024;
    placeHero(metres(1) + cmFixed(28), cmFixed(40), metres(3));
    h.animationEnded = 1;
    h.updateClimbState();
    EXPECT_EQ(h.state, HeroHangFaceHold) << "the grab took over";
    EXPECT_EQ(animationNow(), 77);
    EXPECT_EQ(h.physPosition.x, metres(1) - cmFixed(32));
    EXPECT_EQ(h.physPosition.y, 0) << "centred on the face";

    // Lowering onto a beam turns him to the hang heading the probe kept.
    useBeamAlongX();
    enterOnBox(20, 90, false);
    h.wallHeading = 2048;
    h.facing = 1024;
    placeHero(0, 0, metres(3));
    h.animationEnded = 1;
    h.updateClimbState();
    EXPECT_EQ(h.facing, 2048);
    EXPECT_EQ(h.targetHeading, 2048);
    EXPECT_EQ(h.physPosition.x, 0);
    EXPECT_EQ(h.physPosition.z, metres(3) - cmFixed(189));
    EXPECT_EQ(h.state, 18);
}

TEST_F(HeroClimbTest, SideJumpKeepsItsHandsOnTheLedge) {
    // A ledge whose -y face is at y = 0, its top 3 m up.
    const CollisionBlock::Box ledge = boxOf(-metres(2), metres(2), 0, metres(1), 0, metres(3), kBoxKindLedge);
    useBoxes({ledge});
    enterOnBox(21, 27, false);
    Hero& h = hero();
    h.facing = 2048;
    placeHero(0, -cmFixed(28), metres(1));
    h.velocity[0] = 3932;
    h.standingNode = nullptr;
    h.updateClimbState();
    EXPECT_EQ(h.physPosition.x, 3932);
    EXPECT_EQ(h.standingNode, worldBox(0));
    EXPECT_EQ(h.ledgeNode, worldBox(0));
    EXPECT_EQ(h.state, 21);

    // Room for only a short hang (a block below the edge), or no ledge at
    // all: he hangs where he is.
    const std::vector<CollisionBlock::Box> worlds[] = {
        {ledge, boxOf(-metres(2), metres(2), -cmFixed(60), -cmFixed(10), 0, metres(3) - cmFixed(140))},
        {boxOf(-metres(2), metres(2), 0, metres(1), 0, metres(3))},
    };
    for (const auto& boxes : worlds) {
        useBoxes(boxes);
        enterOnBox(21, 27, false);
        h.facing = 2048;
        placeHero(0, -cmFixed(28), metres(1));
        h.velocity[0] = 3932;
        h.updateClimbState();
        EXPECT_EQ(h.state, 18);
        EXPECT_EQ(h.velocity[0], 0);
        EXPECT_EQ(h.physPosition.x, 0);
    }
}

TEST_F(HeroClimbTest, HangFacesAndWallsLoopAndStep) {
    useBoxes({boxOf(metres(1), metres(2), -metres(1), metres(1), 0, metres(4))});
    Hero& h = hero();
    // Climbing down onto a face from its top.
    enterOnBox(24, 26, false);
    h.facing = 3072;
    placeHero(metres(1) + cmFixed(28), 0, metres(4));
    h.velocity[2] = 77;
    h.animationEnded = 1;
    h.updateClimbState();
    EXPECT_EQ(h.physPosition.x, metres(1) + cmFixed(88));
    EXPECT_EQ(h.physPosition.z, metres(4) - cmFixed(189));
    EXPECT_EQ(h.velocity[2], 0);
    EXPECT_EQ(h.state, 22);
    EXPECT_EQ(animationNow(), 77);

    // A climb step moves by its velocity.
    enterOnBox(26, 154, false);
    placeHero(0, 0, metres(1));
    h.velocity[2] = 5000;
    h.animationEnded = 1;
    h.updateClimbState();
    EXPECT_EQ(h.physPosition.z, metres(1) + 5000);
    EXPECT_EQ(h.state, 25);
    EXPECT_EQ(animationNow(), 237);

    // A side leap lands on the wall when it can be climbed there.
    for (int8_t faceKind : {8, 0}) {
        CollisionBlock::Box wall = boxOf(metres(1), metres(2), -metres(1), metres(1), 0, metres(4));
        wall.sides = {0, faceKind, 0, 0, 0};
        useBoxes({wall});
        enterOnBox(27, 244, false);
        h.facing = 1024;
        placeHero(metres(1) - cmFixed(32), 0, metres(1));
        h.velocity[1] = 6000;
        h.animationEnded = 1;
        h.updateClimbState();
        EXPECT_EQ(h.physPosition.y, 6000);
        EXPECT_EQ(h.state, faceKind == 8 ? 25 : 9);
        EXPECT_EQ(h.velocity[1], faceKind == 8 ? 6000 : 0);
    }
}

// A hold on the wall lasts its timer, then he lets go.
TEST_F(HeroClimbTest, WallHoldFallsWhenItsTimerRunsOut) {
    const struct {
        int32_t state, timer;
        uint8_t ended;
        int32_t nextState, animation;
    } cases[] = {
        {28, 5, 1, 28, 252}, {29, 5, 1, 29, 255}, {28, 5, 0, 28, 251}, {28, 1, 0, 9, 22}, {29, 0, 1, 9, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.timer);
        enter(c.state, 251, false);
        Hero& h = hero();
        placeHero(0, 0, metres(2));
        h.stateTimer = c.timer;
        h.animationEnded = c.ended;
        h.velocity[1] = 99;
        h.updateClimbState();
        EXPECT_EQ(h.state, c.nextState);
        EXPECT_EQ(animationNow(), c.animation);
        if (c.nextState == 9) {
            EXPECT_EQ(h.velocity[1], 0);
            EXPECT_EQ(h.fallStartZ, metres(2));
        }
    }
}
