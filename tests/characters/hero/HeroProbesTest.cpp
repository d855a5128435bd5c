// The hero's probes of the level's boxes on small worlds: the vault, the
// climbable walls, the wall grabs in the air, the side jump, the ledges at
// hand height and low ahead, the hangs when he steps off, the beam below
// him, the hang face he lands on, the ropes and the room beyond a box.
#include "actors/objects/Rope.h"
#include "graphics/models/AnimationPlayer.h"
#include "tests/characters/hero/HeroStateFixture.h"

namespace {

// The standing box's half width and its height over the feet.
constexpr int32_t kHalfWidth = 16384;
constexpr int32_t kBodyBottom = 31457;
constexpr int32_t kBodyTop = 117964;

CollisionBlock::Box withSides(CollisionBlock::Box box, std::array<int8_t, 5> sides) {
    box.sides = sides;
    return box;
}

class HeroProbesTest : public HeroStateTest {
protected:
    // A body whose animations 0 to 85 have four frames each, so that a time
    // set into one of them stays.
    void useFourFrameBody() {
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : heroModelIds()) items.push_back({id, stillKeyframeModel()});
        items.push_back({kFourFrameBody, writeKeyframeModel(linearRootModel(86, 4))});
        writeLibrary(items);
        ASSERT_EQ(hero().loadModel(kFourFrameBody), 0);
    }
    static constexpr uint16_t kFourFrameBody = 501;
    // Standing on the floor at a point, facing a heading.
    void standHere(int32_t px, int32_t py, int32_t pz, int32_t heading) {
        enter(HeroStand, 1);
        face(heading);
        setVelocity(0, 0, 0);
        placeHero(px, py, pz);
    }
};

// The vault asks only for room to stand 0.52 m ahead and 1.89 m up, along
// the quadrant of his facing; what stands in front of him does not matter.
TEST_F(HeroProbesTest, VaultNeedsOnlyRoomOnTop) {
    const int32_t ahead = 34078, up = 123863;
    const int32_t standMaxX = ahead + kHalfWidth;
    const struct {
        const char* what;
        int32_t heading;
        std::vector<CollisionBlock::Box> boxes;
        bool vaults;
    } cases[] = {
        {"nothing there", 1024, {}, true},
        {"a low wall in front", 1024, {boxOf(cmFixed(30), metres(1), -metres(1), metres(1), 0, metres(1))}, true},
        {"a box on top", 1024, {boxOf(cmFixed(60), cmFixed(70), -cmFixed(10), cmFixed(10), metres(3), cmFixed(310))}, false},
        {"touching the standing box", 1024,
         {boxOf(standMaxX, standMaxX + cmFixed(10), 0, cmFixed(10), up + kBodyTop, up + kBodyTop + 10)}, false},
        {"just clear of it", 1024,
         {boxOf(standMaxX + 1, standMaxX + cmFixed(10), 0, cmFixed(10), up + kBodyTop, up + kBodyTop + 10)}, true},
        {"1000 is still +x", 1000, {boxOf(cmFixed(60), cmFixed(70), -cmFixed(10), cmFixed(10), metres(3), cmFixed(310))}, false},
        {"1537 is +y", 1537, {boxOf(cmFixed(60), cmFixed(70), -cmFixed(10), cmFixed(10), metres(3), cmFixed(310))}, true},
        {"1537 meets the box along +y", 1537, {boxOf(-cmFixed(10), cmFixed(10), cmFixed(60), cmFixed(70), metres(3), cmFixed(310))}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes(c.boxes);
        standHere(0, 0, 0, c.heading);
        Hero& h = hero();
        EXPECT_EQ(h.tryVaultUp(), c.vaults ? 1 : 0);
        EXPECT_EQ(h.state, c.vaults ? HeroVaultUp : HeroStand);
        EXPECT_EQ(animationNow(), c.vaults ? 25 : 1);
        EXPECT_EQ(h.physPosition.x, 0);
    }
}

TEST_F(HeroProbesTest, ClimbableWallAnswers) {
    // Walls 0.32 m ahead along +x; kind 8 is a climbable face.
    const auto wall = [](int32_t minZ, int32_t maxZ, int8_t kind, int32_t face = cmFixed(32)) {
        return withSides(boxOf(face, metres(2), -metres(2), metres(2), minZ, maxZ), {0, kind, 0, 0, 0});
    };
    const struct {
        const char* what;
        std::vector<CollisionBlock::Box> boxes;
        int32_t answer;
    } cases[] = {
        {"climbable", {wall(0, metres(4), 8)}, 0},
        {"no wall", {}, -1},
        {"a plain wall", {wall(0, metres(4), 0)}, -1},
        {"climbable at the chest only", {wall(cmFixed(50), metres(4), 8)}, -1},
        {"climbable at the knee only", {wall(0, cmFixed(50), 8)}, -2},
        {"a plain face above the knee", {wall(0, cmFixed(50), 8), wall(cmFixed(60), metres(4), 0)}, -2},
        {"no room for him", {wall(0, metres(4), 8, cmFixed(20))}, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes(c.boxes);
        standHere(0, 0, 0, 1024);
        Hero& h = hero();
        EXPECT_EQ(h.canClimbWallAt(1024, 0, 0, 0), c.answer);
        if (c.answer == 0) {
            EXPECT_EQ(h.standingNode, worldBox(0));
            EXPECT_EQ(h.nodeLastPosition.x, worldBox(0)->minX);
            EXPECT_EQ(h.nodeLastPosition.z, 0);
        } else {
            EXPECT_EQ(h.standingNode, nullptr);
        }
    }
    // The start of a climb asks one velocity step ahead.
    useBoxes({wall(0, metres(4), 8, cmFixed(60))});
    for (int32_t vx : {0, cmFixed(40)}) {
        standHere(0, 0, 0, 1024);
        setVelocity(vx, 0, 0);
        EXPECT_EQ(hero().tryStartClimb(157), vx ? 0 : 1) << "a step of 0.4 m puts him into the wall";
        EXPECT_EQ(hero().state, vx ? HeroStand : HeroClimbStep);
        EXPECT_EQ(animationNow(), vx ? 1 : 157);
    }
}

// Against a corner on a diagonal: the wall type asks x first, the grab in
// the air lets the y face replace the x face.
TEST_F(HeroProbesTest, AtACornerTheProbeTakesXAndTheGrabTakesY) {
    useBoxes({withSides(boxOf(cmFixed(30), metres(2), -metres(2), metres(2), 0, metres(4)), {0, 8, 0, 0, 0}),
              withSides(boxOf(-metres(2), metres(2), cmFixed(30), metres(2), 0, metres(4)), {0, 0, 0, 5, 0})});
    CollisionBox* xWall = boxAt(cmFixed(30));
    CollisionBox* yWall = boxAt(-metres(2));
    standHere(0, 0, metres(1), 1536);
    Hero& h = hero();
    CollisionHit hit{};
    EXPECT_EQ(h.probeWallType(1536, 0, 0, metres(1), &hit), 8);
    EXPECT_EQ(hit.box, xWall);
    EXPECT_EQ(hit.x, cmFixed(30));

    enter(HeroJump, 21, false);
    face(1536);
    placeHero(0, 0, metres(1));
    EXPECT_EQ(h.grabWallInAir(h.physPosition), 1);
    EXPECT_EQ(h.wallProbe[0], 2048);
    EXPECT_EQ(h.wallProbe[1], 5);
    EXPECT_EQ(h.wallHit.box, yWall);
    EXPECT_EQ(h.state, HeroHangFaceHold);
    EXPECT_EQ(h.facing, 2048);
    EXPECT_EQ(h.physPosition.x, 0);
    EXPECT_EQ(h.physPosition.y, cmFixed(30) - cmFixed(32));
}

// A ledge face met in the air holds him 0.32 m off it and centred on it,
// from any side and wherever along it he met it.
TEST_F(HeroProbesTest, AHangFaceIsGrabbedCentredOffItsFace) {
    useBoxes({withSides(boxOf(metres(1), metres(2), -metres(1), metres(1), 0, metres(4)), {0, 5, 5, 5, 5})});
    const int32_t midX = cmFixed(150), off = cmFixed(32);
    const struct {
        int32_t heading, x, y;
        int32_t wantX, wantY;
    } cases[] = {
        {1024, cmFixed(50), cmFixed(37), metres(1) - off, 0},
        {3072, cmFixed(250), -cmFixed(60), metres(2) + off, 0},
        {2048, cmFixed(120), -cmFixed(150), midX, -metres(1) - off},
        {0, cmFixed(190), cmFixed(150), midX, metres(1) + off},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        enter(HeroJump, 21, false);
        face(c.heading);
        placeHero(c.x, c.y, metres(2));
        setVelocity(1000, 2000, -3000);
        Hero& h = hero();
        h.acceleration[0] = 500;
        EXPECT_EQ(h.grabWallInAir(h.physPosition), 1);
        EXPECT_EQ(h.state, HeroHangFaceHold);
        EXPECT_EQ(animationNow(), 77);
        EXPECT_EQ(h.facing, c.heading);
        EXPECT_EQ(h.targetHeading, c.heading);
        EXPECT_EQ(h.physPosition.x, c.wantX);
        EXPECT_EQ(h.physPosition.y, c.wantY);
        EXPECT_EQ(h.physPosition.z, metres(2));
        EXPECT_EQ(h.velocity[2], 0);
        EXPECT_EQ(h.acceleration[0], 0);
        EXPECT_EQ(h.standingNode, worldBox(0));
    }
}

TEST_F(HeroProbesTest, APlainFaceIsNotGrabbedAndAClimbableOneIsClimbed) {
    const struct {
        int8_t kind;
        int32_t top;
        int32_t answer, state;
    } cases[] = {
        {0, metres(4), 0, HeroJump},
        {3, metres(4), 0, HeroJump},
        {8, metres(4), 1, HeroWallClimb},
        {8, metres(2) + cmFixed(60), 0, HeroJump},  // climbable at the waist, not at the chest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.top);
        useBoxes({withSides(boxOf(metres(1), metres(2), -metres(1), metres(1), 0, c.top), {0, c.kind, 0, 0, 0})});
        enter(HeroJump, 21, false);
        face(1024);
        placeHero(cmFixed(50), cmFixed(37), metres(2));
        setVelocity(1000, 0, 0);
        Hero& h = hero();
        EXPECT_EQ(h.grabWallInAir(h.physPosition), c.answer);
        EXPECT_EQ(h.state, c.state);
        EXPECT_EQ(h.wallProbe[0], 1024) << "the probe keeps what it met";
        EXPECT_EQ(h.wallProbe[1], c.kind);
        EXPECT_EQ(h.physPosition.y, cmFixed(37));
        EXPECT_EQ(h.physPosition.x, c.answer ? metres(1) - cmFixed(32) : cmFixed(50));
        EXPECT_EQ(h.velocity[0], c.answer ? 0 : 1000);
        if (c.answer) {
            EXPECT_EQ(animationNow(), 237);
        }
    }
}

TEST_F(HeroProbesTest, SideJumpAlongTheQuadrant) {
    const struct {
        int32_t quadrant, mirrored;
        int32_t vx, vy, animation;
    } cases[] = {{0, 0, 0, -3932, 27}, {1, 1, 3932, 0, 28}, {2, 0, 0, 3932, 27}, {3, 1, -3932, 0, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quadrant);
        enter(HeroHang, 24, false);
        setVelocity(1, 2, 3);
        hero().sideJump(c.quadrant, c.mirrored);
        EXPECT_EQ(hero().velocity[0], c.vx);
        EXPECT_EQ(hero().velocity[1], c.vy);
        EXPECT_EQ(hero().velocity[2], 0);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(hero().state, HeroSideJump);
    }
}

// The hand band reaches from 1.16 m to 2.12 m above the probe point, the
// top of 2.12 m itself excluded.
TEST_F(HeroProbesTest, TheLedgeTopMustLieInTheHandBand) {
    const int32_t pz = metres(2);
    const struct {
        int32_t rise;
        int32_t found;
    } cases[] = {{76020, 0}, {76021, 1}, {138934, 1}, {138935, 0}, {cmFixed(213), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        useBoxes({boxOf(cmFixed(30), cmFixed(130), -metres(1), metres(1), 0, pz + c.rise, kBoxKindLedge)});
        enter(HeroJump, 21, false);
        EdgeProbe edge{};
        Hero& h = hero();
        EXPECT_EQ(h.probeLedgeAhead(Vec3{0, 0, pz}, 1, 0, edge), c.found);
        if (c.found) {
            EXPECT_EQ(edge.found, 1);
            EXPECT_EQ(edge.limitX, cmFixed(30));
            EXPECT_EQ(edge.limitY, 0);
            EXPECT_EQ(edge.limitZ, pz + c.rise);
            EXPECT_EQ(h.ledgeNode, worldBox(0));
        }
        // The face must look back at him: probed the other way, nothing.
        EXPECT_EQ(h.probeLedgeAhead(Vec3{0, 0, pz}, -1, 0, edge), 0);
    }
}

// Room for 1.8 m of body below the edge hangs him; room for 1.28 m only is
// found with flag 2, which no grab accepts.
TEST_F(HeroProbesTest, TheHangNeedsRoomBelowTheEdge) {
    const int32_t top = metres(4);
    const auto slab = [&](int32_t slabTop) {
        return boxOf(cmFixed(30) - cmFixed(30), cmFixed(30) - cmFixed(10), -metres(1), metres(1), 0, slabTop);
    };
    const CollisionBlock::Box ledge = boxOf(cmFixed(30), cmFixed(130), -metres(1), metres(1), 0, top, kBoxKindLedge);
    const struct {
        const char* what;
        std::vector<CollisionBlock::Box> boxes;
        int32_t answer, found;
    } cases[] = {
        {"room to hang", {ledge}, 1, 1},
        {"room for a short hang", {ledge, slab(top - cmFixed(180))}, 1, 2},
        {"no room", {ledge, slab(top - cmFixed(128))}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes(c.boxes);
        enter(HeroJump, 21, false);
        face(1000);
        placeHero(0, cmFixed(20), top - cmFixed(180));
        setVelocity(100, 200, 300);
        Hero& h = hero();
        EdgeProbe edge{};
        EXPECT_EQ(h.probeLedgeAhead(h.physPosition, 1, 0, edge), c.answer);
        EXPECT_EQ(edge.found, c.found);
        const int32_t grabbed = c.answer && c.found == 1;
        EXPECT_EQ(h.tryGrabLedgeAhead(), grabbed);
        EXPECT_EQ(h.state, grabbed ? HeroHang : HeroJump);
        if (!grabbed) {
            EXPECT_EQ(h.physPosition.x, 0);
            EXPECT_EQ(h.velocity[0], 100);
            continue;
        }
        EXPECT_EQ(h.physPosition.x, cmFixed(30) - cmFixed(8));
        EXPECT_EQ(h.physPosition.y, cmFixed(20));
        EXPECT_EQ(h.physPosition.z, top - cmFixed(189));
        EXPECT_EQ(h.velocity[2], 0);
        EXPECT_EQ(h.facing, 1024);
        EXPECT_EQ(h.targetHeading, 1024);
        EXPECT_EQ(h.standingNode, boxAt(cmFixed(30)));
    }
}

TEST_F(HeroProbesTest, TheLedgeGrabsAnimationByState) {
    const int32_t top = metres(4);
    useBoxes({boxOf(cmFixed(30), cmFixed(130), -metres(1), metres(1), 0, top, kBoxKindLedge)});
    const struct {
        int32_t state, animation;
    } cases[] = {{HeroJump, 23}, {HeroKillMove, 23}, {HeroWallRunUp, 31}, {HeroFall, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        enter(c.state, 19, false);
        face(1024);
        placeHero(0, 0, top - cmFixed(180));
        EXPECT_EQ(hero().tryGrabLedgeAhead(), 1);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(hero().state, HeroHang);
    }
}

// A box top below his chest ahead: a beam under 0.18 m is hung from, a
// wider beam or a wall top is climbed onto from the third frame of 85.
TEST_F(HeroProbesTest, ClimbOntoABeamOrAWallTop) {
    const int32_t top = cmFixed(150);
    const struct {
        const char* what;
        CollisionBlock::Box box;
        int32_t state, animation, z;
    } cases[] = {
        {"a 0.15 m beam", boxOf(metres(1), metres(1) + cmFixed(15), -metres(2), metres(2), cmFixed(130), top, kBoxKindBeam),
         HeroHang, 24, top - cmFixed(189)},
        {"a 0.2 m beam", boxOf(metres(1), metres(1) + cmFixed(20), -metres(2), metres(2), cmFixed(130), top, kBoxKindBeam),
         HeroClimbOntoBeam, 85, top - cmFixed(128)},
        {"a wall top", boxOf(metres(1), metres(3), -metres(2), metres(2), 0, top, kBoxKindLedge), HeroClimbOntoBeam, 85,
         top - cmFixed(128)},
    };
    useFourFrameBody();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes({c.box});
        enter(HeroJump, 21, false);
        face(1100);
        placeHero(cmFixed(60), cmFixed(10), cmFixed(50));
        setVelocity(1000, 0, 2000);
        Hero& h = hero();
        EXPECT_EQ(h.tryClimbOntoBeam(), 1);
        EXPECT_EQ(h.state, c.state);
        EXPECT_EQ(animationNow(), c.animation);
        if (c.animation == 85) {
            EXPECT_EQ(h.animation->time, 2048);
        }
        EXPECT_EQ(h.physPosition.x, metres(1) - cmFixed(25));
        EXPECT_EQ(h.physPosition.y, cmFixed(10));
        EXPECT_EQ(h.physPosition.z, c.z);
        EXPECT_EQ(h.facing, 1024);
        EXPECT_EQ(h.velocity[0], 0);
        EXPECT_EQ(h.standingNode, worldBox(0));
    }
    // No room to stand on top, or none behind him at the climb's height.
    const std::vector<CollisionBlock::Box> blocked[] = {
        {boxOf(metres(1), metres(3), -metres(2), metres(2), 0, top, kBoxKindLedge),
         boxOf(metres(1), metres(3), -metres(2), metres(2), top + cmFixed(60), metres(3))},
        {boxOf(metres(1), metres(3), -metres(2), metres(2), 0, top, kBoxKindLedge),
         boxOf(0, cmFixed(40), -metres(2), metres(2), cmFixed(60), metres(1))},
    };
    for (const auto& boxes : blocked) {
        useBoxes(boxes);
        enter(HeroJump, 21, false);
        face(1024);
        placeHero(cmFixed(60), cmFixed(10), cmFixed(50));
        EXPECT_EQ(hero().tryClimbOntoBeam(), 0);
        EXPECT_EQ(hero().state, HeroJump);
        EXPECT_EQ(hero().physPosition.x, cmFixed(60));
    }
}

// Four boxes 0.3 m around him, their tops at his feet 5 m above the ground:
// stepping off takes the first side in the order left of his facing,
// ahead, right and behind.
TEST_F(HeroProbesTest, SteppingOffTriesTheSidesInOrder) {
    const int32_t z = metres(5), near = cmFixed(30), far = cmFixed(130);
    const auto side = [&](int32_t heading) {
        switch (heading) {
            case 0: return boxOf(-metres(1), metres(1), -far, -near, 0, z, kBoxKindLedge);
            case 1024: return boxOf(near, far, -metres(1), metres(1), 0, z, kBoxKindLedge);
            case 2048: return boxOf(-metres(1), metres(1), near, far, 0, z, kBoxKindLedge);
            default: return boxOf(-far, -near, -metres(1), metres(1), 0, z, kBoxKindLedge);
        }
    };
    const int32_t inside = near + cmFixed(28);
    const struct {
        std::vector<int32_t> sides;
        int32_t hang, x, y;
    } cases[] = {
        {{0, 1024, 2048, 3072}, 0, 0, -inside},
        {{1024, 2048, 3072}, 1024, inside, 0},
        {{2048, 3072}, 2048, 0, inside},
        {{3072}, 3072, -inside, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hang);
        std::vector<CollisionBlock::Box> boxes;
        for (int32_t s : c.sides) boxes.push_back(side(s));
        useBoxes(boxes);
        enter(HeroWalk, 3, false);
        face(1100);
        placeHero(0, 0, z);
        Hero& h = hero();
        EXPECT_EQ(h.tryHangWhenSteppingOff(0), 1);
        EXPECT_EQ(h.state, HeroLowerToLedge);
        EXPECT_EQ(animationNow(), 26);
        EXPECT_EQ(h.facing, c.hang);
        EXPECT_EQ(h.targetHeading, c.hang);
        EXPECT_EQ(h.wallHeading, c.hang);
        EXPECT_EQ(h.physPosition.x, c.x);
        EXPECT_EQ(h.physPosition.y, c.y);
        EXPECT_EQ(h.physPosition.z, z);
    }
}

// Then behind him, 0.48 m to one side and to the other; with nothing there
// the shift is undone.
TEST_F(HeroProbesTest, SteppingOffLastTriesBehindToEitherSide) {
    const int32_t z = metres(5), shift = 31457;
    const struct {
        const char* what;
        std::vector<CollisionBlock::Box> boxes;
        int32_t caught, y;
    } cases[] = {
        {"to +y", {boxOf(-cmFixed(130), -cmFixed(30), cmFixed(20), metres(2), 0, z, kBoxKindLedge)}, 1, shift},
        {"to -y", {boxOf(-cmFixed(130), -cmFixed(30), -metres(2), -cmFixed(20), 0, z, kBoxKindLedge)}, 1, -shift},
        {"nothing", {boxOf(-cmFixed(130), -cmFixed(30), cmFixed(90), metres(2), 0, z, kBoxKindLedge)}, 0, cmFixed(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes(c.boxes);
        enter(HeroWalk, 3, false);
        face(1024);
        placeHero(0, c.caught ? 0 : cmFixed(3), z);
        Hero& h = hero();
        EXPECT_EQ(h.tryHangWhenSteppingOff(0), c.caught);
        EXPECT_EQ(h.physPosition.y, c.y);
        EXPECT_EQ(h.physPosition.x, c.caught ? -cmFixed(30) - cmFixed(28) : 0);
        EXPECT_EQ(h.state, c.caught ? HeroLowerToLedge : HeroWalk);
    }
}

// A ledge that is no beam takes him only from 4 m above the ground, or with
// the pad pulled back; a beam must run across the hang heading.
TEST_F(HeroProbesTest, LoweringOntoALedgeByDropAndBeam) {
    const int32_t fourMetres = 262144, depth = 2 * cmFixed(20);
    const struct {
        const char* what;
        int8_t kind;
        int32_t maxX;  // a box from -maxX to maxX across x, 0.4 m deep behind him along -y
        int32_t z;
        uint8_t pad;
        int32_t caught;
    } cases[] = {
        {"a 4 m drop", kBoxKindLedge, metres(1), fourMetres, 0, 1},
        {"just under 4 m", kBoxKindLedge, metres(1), fourMetres - 1, 0, 0},
        {"just under 4 m, pad back", kBoxKindLedge, metres(1), fourMetres - 1, 1, 1},
        {"a beam along x", kBoxKindBeam, metres(1), metres(3), 0, 1},
        {"a square beam runs along x", kBoxKindBeam, cmFixed(20), metres(3), 0, 1},
        {"a beam along y", kBoxKindBeam, cmFixed(19), metres(3), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes({boxOf(-c.maxX, c.maxX, -cmFixed(30) - depth, -cmFixed(30), c.z - metres(1), c.z, c.kind)});
        enter(HeroStand, 1, false);
        face(2048);
        placeHero(0, 0, c.z);
        hero().padOpposite = c.pad;
        Hero& h = hero();
        EXPECT_EQ(h.tryLowerToLedge(0, 0, -1, 0), c.caught);
        EXPECT_EQ(h.state, c.caught ? HeroLowerToLedge : HeroStand);
        EXPECT_EQ(h.facing, c.caught ? 0 : 2048);
        EXPECT_EQ(h.physPosition.y, c.caught ? -cmFixed(30) - cmFixed(28) : 0) << "a refusal moves nothing";
        EXPECT_EQ(h.standingNode, c.caught ? worldBox(0) : nullptr);
    }
}

// From a beam he stands on, the probe point moves beside the beam's long
// side that his facing turns to, and he is put on the face he lowers to.
TEST_F(HeroProbesTest, LoweringFromABeamOntoItsSide) {
    useBoxes({boxOf(-metres(2), metres(2), -cmFixed(20), cmFixed(20), metres(3) - cmFixed(20), metres(3), kBoxKindBeam)});
    const struct {
        int32_t state, facing, hang;
        int32_t caught, animation, y, wall;
    } cases[] = {
        // Along the beam: only the quarter turn to his right.
        {HeroBalance, 1024, 2048, 1, 90, -cmFixed(20) + cmFixed(16), 2048},
        {HeroBalance, 1024, 0, 0, 0, 0, 0},
        // Across it: squared, onto the face on his side.
        {HeroBeamTurn, 2100, 2048, 1, 119, -cmFixed(20), 2048},
        // Not on the beam's states: turned to the hang.
        {HeroStand, 1024, 2048, 1, 26, -cmFixed(20) + cmFixed(28), 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.facing << " " << c.hang);
        enter(c.state, 88, true);
        Hero& h = hero();
        h.standingNode = worldBox(0);
        h.facing = h.targetHeading = c.facing;
        placeHero(0, 0, metres(3));
        const int32_t b = c.hang == 0 ? -1 : 1;
        EXPECT_EQ(h.tryLowerToLedge(c.hang, 0, b, 0), c.caught);
        if (!c.caught) {
            EXPECT_EQ(h.state, c.state);
            continue;
        }
        EXPECT_EQ(h.state, HeroLowerToLedge);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(h.wallHeading, c.wall);
        EXPECT_EQ(h.physPosition.y, c.y);
        EXPECT_EQ(h.physPosition.z, metres(3));
    }
}

TEST_F(HeroProbesTest, ABeamBelowHisFeet) {
    const int32_t top = metres(1);
    const struct {
        const char* what;
        CollisionBlock::Box beam;
        int32_t facing;
        bool found;
        int32_t x, y;
    } cases[] = {
        {"along x, facing +x", boxOf(-metres(2), metres(2), cmFixed(10), cmFixed(30), top - cmFixed(20), top, kBoxKindBeam), 1024,
         true, cmFixed(5), (cmFixed(10) + cmFixed(30)) / 2},
        {"along y, facing +y", boxOf(cmFixed(10), cmFixed(30), -metres(2), metres(2), top - cmFixed(20), top, kBoxKindBeam),
         2048, true, (cmFixed(10) + cmFixed(30)) / 2, cmFixed(7)},
        {"a square one runs along x", boxOf(cmFixed(10), cmFixed(30), 0, cmFixed(20), top - cmFixed(20), top, kBoxKindBeam),
         2048, true, cmFixed(5), cmFixed(10)},
        {"0.64 m below", boxOf(-metres(2), metres(2), -cmFixed(10), cmFixed(10), 0, cmFixed(50), kBoxKindBeam), 1024, true,
         cmFixed(5), 0},
        {"lower still", boxOf(-metres(2), metres(2), -cmFixed(10), cmFixed(10), 0, cmFixed(49), kBoxKindBeam), 1024, false,
         cmFixed(5), cmFixed(7)},
        {"a ledge is no beam", boxOf(-metres(2), metres(2), -cmFixed(10), cmFixed(10), 0, top, kBoxKindLedge), 1024, false,
         cmFixed(5), cmFixed(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes({c.beam});
        enter(HeroFall, 19, false);
        face(c.facing);
        placeHero(cmFixed(5), cmFixed(7), cmFixed(114));
        setVelocity(100, 100, -5000);
        Hero& h = hero();
        EXPECT_EQ(h.findLedgeBelow(), c.found ? 1 : 0);
        EXPECT_EQ(h.physPosition.x, c.x);
        EXPECT_EQ(h.physPosition.y, c.y);
        EXPECT_EQ(h.onGroundByte, c.found ? 1 : 0);
        EXPECT_EQ(h.velocity[2], c.found ? 0 : -5000);
        if (c.found) {
            EXPECT_EQ(h.physPosition.z, worldBox(0)->maxZ);
            EXPECT_EQ(h.standingNode, worldBox(0));
        }
    }
}

// Standing on a box with a hang face, he turns to its first such face in
// the order -x, +x, -y, +y and climbs down onto it.
TEST_F(HeroProbesTest, AlignToTheFirstHangFace) {
    const int32_t minX = metres(1), maxX = metres(3), minY = -metres(1), maxY = metres(2);
    const int32_t px = cmFixed(170), py = cmFixed(40), in = cmFixed(28);
    const struct {
        std::array<int8_t, 5> sides;
        bool aligns;
        int32_t x, y, facing;
    } cases[] = {
        {{0, 5, 5, 5, 5}, true, minX + in, cmFixed(50), 1024},
        {{0, 0, 5, 5, 0}, true, maxX - in, py, 3072},
        {{0, 0, 0, 5, 5}, true, metres(2), minY + in, 2048},
        {{0, 0, 0, 0, 5}, true, px, maxY - in, 0},
        {{5, 3, 8, 7, 0}, false, px, py, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        useBoxes({withSides(boxOf(minX, maxX, minY, maxY, 0, metres(1), 5), c.sides)});
        standHere(px, py, metres(1), 700);
        Hero& h = hero();
        h.standingGround.kind = kHitBox;
        h.standingGround.box = worldBox(0);
        setVelocity(10, 20, 30);
        h.alignToLedge();
        EXPECT_EQ(h.physPosition.x, c.x);
        EXPECT_EQ(h.physPosition.y, c.y);
        EXPECT_EQ(h.facing, c.facing);
        EXPECT_EQ(h.targetHeading, c.facing);
        EXPECT_EQ(h.state, c.aligns ? HeroHangFaceClimbDown : HeroStand);
        EXPECT_EQ(animationNow(), c.aligns ? 26 : 1);
        EXPECT_EQ(h.velocity[0], c.aligns ? 0 : 10);
        EXPECT_EQ(h.standingNode, c.aligns ? worldBox(0) : nullptr);
    }
    // Ground that is no box leaves him as he is.
    standHere(px, py, 0, 700);
    hero().standingGround.kind = kHitTriangle;
    hero().alignToLedge();
    EXPECT_EQ(hero().state, HeroStand);
    EXPECT_EQ(hero().facing, 700);
}

// Of the ropes in reach of his hands the first of the level's rope list is
// taken, with his whole speed, however fast he falls.
TEST_F(HeroProbesTest, TheFirstRopeInReachIsGrabbed) {
    // Ten segments from 4 m up: his hands 0.9 m over his feet reach the
    // seventh. The first rope hangs 5 m away.
    const auto hang = [&](int32_t wx, int32_t wy) {
        Rope* rope = place<Rope>(kListRopes, wx, wy);
        EXPECT_EQ(rope->initHanging(wx, wy, 400, 10), 0);
        return rope;
    };
    Rope* out = hang(500, 0);
    Rope* first = hang(0, 50);
    Rope* second = hang(0, -50);
    Rope twin;
    ASSERT_EQ(twin.initHanging(0, 50, 400, 10), 0);
    enter(HeroJump, 21, false);
    face(1024);
    placeHero(0, 0, 0);
    setVelocity(metres(2), -metres(2), -metres(2));
    Hero& h = hero();
    // A rope like the first grabbed with the root of 12 square metres a
    // frame, the whole speed taken in 64 bits.
    twin.grab(&h, 7, 227023);
    EXPECT_EQ(h.tryGrabRope(), 1);
    EXPECT_EQ(first->swingAngle, twin.swingAngle);
    EXPECT_EQ(first->swingVelocity, twin.swingVelocity);
    EXPECT_NE(first->swingVelocity, 0);
    EXPECT_EQ(h.heldRope, first);
    EXPECT_EQ(first->holder, &h);
    EXPECT_EQ(first->gripIndex, 7);
    EXPECT_EQ(second->holder, nullptr);
    EXPECT_EQ(out->holder, nullptr);
    EXPECT_EQ(h.facing, (first->swingHeading + 1024) & 4095);
    EXPECT_EQ(h.targetHeading, h.facing);
    EXPECT_EQ(h.velocity[0], 0);
    EXPECT_EQ(h.velocity[2], 0);
    EXPECT_EQ(h.state, HeroOnRope);
    EXPECT_EQ(animationNow(), 153);

    // None in reach: nothing changes.
    enter(HeroJump, 21, false);
    placeHero(metres(3), metres(3), 0);
    h.heldRope = nullptr;
    setVelocity(1, 2, 3);
    EXPECT_EQ(h.tryGrabRope(), 0);
    EXPECT_EQ(h.heldRope, nullptr);
    EXPECT_EQ(h.velocity[0], 1);
    EXPECT_EQ(h.state, HeroJump);
}

// The room beyond a narrow box, per axis asked: the smaller answer of two,
// -1 for no direction.
TEST_F(HeroProbesTest, RoomBeyondANarrowBox) {
    useBoxes({boxOf(metres(1), cmFixed(140), metres(1), cmFixed(140), 0, cmFixed(50)),
              boxOf(cmFixed(240), cmFixed(300), -metres(3), metres(3), -metres(1), metres(4))});
    standHere(cmFixed(60), cmFixed(60), 0, 1536);
    Hero& h = hero();
    const CollisionBox* box = worldBox(0);
    EXPECT_EQ(h.probeBesideNarrowBox(box, 0, 0), -1);
    EXPECT_EQ(h.probeBesideNarrowBox(box, 1, 0), 1) << "the wall 1.6 m on";
    EXPECT_EQ(h.probeBesideNarrowBox(box, 0, 1), 2);
    EXPECT_EQ(h.probeBesideNarrowBox(box, 1, 1), 1);
    EXPECT_EQ(h.probeBesideNarrowBox(nullptr, 1, 1), -1);
    // A box 1.28 m deep is no narrow box.
    useBoxes({boxOf(metres(1), metres(1) + cmFixed(128), metres(1), cmFixed(140), 0, cmFixed(50))});
    EXPECT_EQ(h.probeBesideNarrowBox(worldBox(0), 1, 0), 0);
    EXPECT_EQ(h.probeBesideNarrowBox(worldBox(0), 0, 1), 2);
}

}  // namespace
