// The characters' ground movement with collision, their jumps, falls and
// landing damage, ledges and climbing, the orders of the controllers and
// scripts, and the reactions to pushes and knock-downs.
#include "actors/controllers/CombatGroupController.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionWorld.h"
#include "tests/actors/npc/NpcFixture.h"

#include <functional>
#include <string>

namespace {

// Adds short-cuts for driving one movement step directly. step() calls moveWithCollision instead
// of update(), so a case sees the outcome of a single step without animation, controller orders or
// state timers mixed in. Local movement is in sixteenths of a unit with forward as negative y,
// which is why -256 gives 256 / 16 = 16 units ahead.
class NpcMovementTest : public NpcTest {
protected:
    // A sword guard walking +x from a point.
    Npc* walker(int32_t px, int32_t py, int32_t pz = 0) {
        Npc* npc = spawn(0, 0, px, py, pz);
        // A full turn is 4096: heading 0 looks along -y, 1024 along +x, 2048 along +y and 3072
        // along -x. spawn leaves the character idle, so the walking state has to be set after it.
        npc->heading = 1024;
        npc->state = kNpcWalk;
        return npc;
    }
    // One walking step: 16 units along the heading.
    static void step(Npc& npc) { npc.moveWithCollision(npc.heading, 0, -256); }
    // A wall 1 m thick and wide from x 0.3 m, of a height and side kind.
    static CollisionBlock::Box wall(int32_t height, int8_t sides, int32_t width = metres(1)) {
        // 19660 is 0.3 m in 16.16, or 30 units. The width serves for both the depth along x and
        // the extent along y, centred on y = 0, so a walker heading along +x from the origin meets
        // the middle of the face.
        return sidedBox(19660, 19660 + width, -width / 2, width / 2, 0, height, 0, sides);
    }
    // The metres of a height in hundredths.
    static constexpr int32_t cm(int32_t v) { return exactly(v); }
};

// Each case takes one 16-unit step towards or along the edge. From x = -5 at heading 1024 the step
// would end at 11, beyond the edge. From x = -2 at heading 1900 it would go about 3 units out and
// 15 along, so only the y part is kept and no jitter is needed. Being tied to an area silences the
// drop call but doesn't let the character over the edge.
TEST_F(NpcMovementTest, AtADropTheControllerHearsOfItUnlessTheCharacterKeepsToAnArea) {
    // A 1 m platform whose edge runs along x = 0, the floor below it.
    floorWith({boxOf(-metres(5), 0, -metres(5), metres(5), -metres(1), metres(1))});
    // The sizes reach from the centre to each side, so 3000 around the origin takes in the whole
    // platform. What matters in these cases is that there is an area, not where it ends.
    LevelItem area{};
    area.size1 = area.size2 = 3000;
    struct Case {
        bool inArea;
        int32_t heading, startX;
        size_t drops, jitters;
        int32_t x, y;
    };
    // Straight at the edge nothing moves; along it the one-axis step keeps
    // the part along the edge.
    const Case cases[] = {
        {false, 1024, -5, 1, 1, -5, 0},
        {true, 1024, -5, 0, 1, -5, 0},
        {false, 1900, -2, 1, 0, -2, 15},
        {true, 1900, -2, 0, 0, -2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inArea << " " << c.heading);
        Npc* npc = walker(c.startX, 0, 100);
        npc->heading = c.heading;
        npc->areaItem = c.inArea ? &area : nullptr;
        RecordingController rec;
        rec.join(*npc);
        step(*npc);
        // An assertion and not an expectation, because the next check reads element 0 and an empty
        // list must end the test first.
        ASSERT_EQ(rec.of("drop").size(), c.drops);
        if (c.drops) {
            // The drop is handed over in 16.16, not in units: the platform's top is at 1 m and the
            // floor at 0.
            EXPECT_EQ(rec.of("drop")[0].a, metres(1));
        }
        EXPECT_EQ(rec.of("jitter").size(), c.jitters);
        EXPECT_EQ(npc->x, c.x);
        EXPECT_EQ(npc->y, c.y);
        EXPECT_EQ(npc->z, 100);
        // The cases stand their characters on much the same spot. Clearing the live flag that
        // spawn set takes this one out of play before the next arrives; the same line ends the
        // loops further down for the same reason.
        npc->flags &= ~kEntityLive;
    }
}

// The box starts 0.1 m ahead, so a 16-unit step ends on it. A rise of 57 is taken in one step and
// 58 is refused with a jitter, unless the box is as wide as a floor, where 60 is still taken.
// Going down, the height drops by 8 a tick and stops at the ground: 20 becomes 12, but 5 becomes 0
// and not -3.
TEST_F(NpcMovementTest, ARiseOfSixtyIsGoneRoundFortyIsClimbedAndLowerGroundSinksEightATick) {
    struct Case {
        const char* what;
        int32_t rise, size, startZ;
        size_t jitters;
        int32_t x, z;
    };
    const Case cases[] = {
        {"sixty", 60, metres(1), 0, 1, 0, 0},
        {"forty", 40, metres(1), 0, 0, 16, 40},
        {"fifty-seven", 57, metres(1), 0, 0, 16, 57},
        {"fifty-eight", 58, metres(1), 0, 1, 0, 0},
        {"a hundred and forty-three", 143, metres(1), 0, 1, 0, 0},
        {"sixty onto a box as wide as a floor", 60, metres(4), 0, 0, 16, 60},
        {"lower ground", 0, 0, 20, 0, 16, 12},
        {"lower ground, close", 0, 0, 5, 0, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // cm() rounds the fixed height up so that it reads back as the same number of units. For
        // 57, plain truncation gives 37355, which reads back as 56, while 37356 reads back as 57.
        // Without this the cases at 57 and 58 would not sit on the limit.
        if (c.size) floorWith({boxOf(6553, 6553 + c.size, -c.size / 2, c.size / 2, 0, cm(c.rise))});
        else floorWith({});
        Npc* npc = walker(0, 0, c.startZ);
        RecordingController rec;
        rec.join(*npc);
        step(*npc);
        EXPECT_EQ(rec.of("jitter").size(), c.jitters);
        EXPECT_EQ(npc->x, c.x);
        EXPECT_EQ(npc->z, c.z);
        npc->flags &= ~kEntityLive;
    }
}

// The first target lies 200 units outside the area. Six steps of 16 reach 96, and a seventh would
// reach 112, past the limit of 100, so the walk ends there as if it had arrived. Rewriting the
// target to the stopping place leaves no unreachable point behind.
TEST_F(NpcMovementTest, AWalkToATargetOutsideItsAreaEndsAtTheEdge) {
    Npc* npc = spawn(0, 0, 0, 0);
    LevelItem area{};
    area.size1 = area.size2 = 100;
    npc->areaItem = &area;
    npc->walkTo(300, 0, 0);
    ASSERT_EQ(npc->state, kNpcWalk);
    think(*npc, 10);
    EXPECT_EQ(npc->x, 96) << "the last step inside";
    EXPECT_EQ(npc->moveTarget.x, 96) << "the target became where it stopped";
    EXPECT_EQ(npc->state, kNpcIdle);

    // A target inside is reached as usual.
    npc->walkTo(0, 60, 0);
    // From (96, 0) the target is about 113 units away, some seven steps of 16, so ten ticks are
    // enough. Arrival is checked loosely because a walk ends near its target, not exactly on it.
    think(*npc, 10);
    EXPECT_EQ(npc->state, kNpcIdle);
    EXPECT_LT(std::abs(npc->y - 60) + std::abs(npc->x), 30);
}

// One step is taken at a wall, and the face's side kind, the height, the width and the area decide
// which single call the controller gets. An obstacle or ledge call leaves the climb to the
// controller, while a jitter asks it to move the member elsewhere. In each of these outcomes the
// character itself stays where it was.
TEST_F(NpcMovementTest, AWallIsSteppedOverClimbedHungFromOrGoneRoundByItsFaceAndHeight) {
    LevelItem area{};
    area.size1 = area.size2 = 3000;
    struct Case {
        const char* what;
        int32_t height;
        int8_t sides;
        bool inArea;
        std::string call;  // empty: it steps on
        int32_t width = metres(1);
    };
    // Passing doesn't simply end at some height: the faces of 101580, about 1.55 m, are passed,
    // while a 1 m step of ordinary width is turned away. No-slide faces from 2 m to 4 m become
    // obstacles and 5 m is too much. A character tied to an area gets a jitter where a free one
    // would be offered the climb.
    const Case cases[] = {
        {"low face below 1.6 m", 101580, 1, false, ""},
        {"no-slide face below 1.6 m", 101580, 3, false, ""},
        {"low face of 2 m", metres(2), 1, false, "jitter"},
        {"no-slide face of 2 m", metres(2), 3, false, "obstacle"},
        {"no-slide face of 3 m", metres(3), 3, false, "obstacle"},
        {"no-slide face of 4 m", metres(4), 3, false, "obstacle"},
        {"no-slide face of 5 m", metres(5), 3, false, "jitter"},
        {"no-slide face of 3 m in an area", metres(3), 3, true, "jitter"},
        {"hanging face of 3 m", metres(3), 5, false, "ledge"},
        {"hanging face of 3 m in an area", metres(3), 5, true, "jitter"},
        {"closed face", metres(3), 7, false, "jitter"},
        {"climbable wall", metres(3), 8, false, "jitter"},
        {"a step of 1 m", metres(1), 3, false, "jitter"},
        {"a floor-wide step of 1 m", metres(1), 3, false, "", metres(4)},
        {"a face too high to find its top", metres(12), 3, false, "jitter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        floorWith({wall(c.height, c.sides, c.width)});
        Npc* npc = walker(0, 0);
        npc->areaItem = c.inArea ? &area : nullptr;
        RecordingController rec;
        rec.join(*npc);
        step(*npc);
        if (c.call.empty()) {
            EXPECT_TRUE(rec.calls.empty());
            EXPECT_EQ(npc->x, 16);
        } else {
            // Exactly one call is allowed, so a wall reported as an obstacle must not cause a
            // jitter in the same step as well.
            ASSERT_EQ(rec.calls.size(), 1u);
            // The recorded name is a plain character pointer. The comparison is by text only
            // because the expected call is a std::string; two pointers would be compared by
            // address.
            EXPECT_EQ(rec.calls[0].what, c.call);
            // A jitter records a position in this field, so only obstacle and ledge calls carry a
            // heading here.
            if (c.call != "jitter") {
                EXPECT_EQ(rec.calls[0].a, 1024) << "the heading that faces the wall";
            }
            EXPECT_EQ(npc->x, 0);
        }
        npc->flags &= ~kEntityLive;
    }
}

// The same wall is reported as an obstacle when a controller is there. With none joined, the step
// has nobody to tell and must still stop at the face.
TEST_F(NpcMovementTest, WithoutAControllerAWallHoldsTheCharacter) {
    floorWith({wall(metres(3), 3)});
    Npc* npc = walker(0, 0);
    step(*npc);
    EXPECT_EQ(npc->x, 0);
}

// The step has no length, so any change of position comes from the search for a free spot. The
// offsets are 50 units long, starting straight ahead for heading 0 and turning by 60 degrees: 50
// times the sine of 60 degrees gives 43, and the cosine gives 25. The first free one wins, and if
// all six are taken the character stays put.
TEST_F(NpcMovementTest, ACharacterInsideTheGeometryTriesSixOffsetsTurnedBySixtyDegrees) {
    // Thin pillars from 0.5 m to 2.5 m: one where it stands and one at each
    // offset tried before the free one.
    const int32_t offsets[6][2] = {{0, -50}, {43, -25}, {43, 25}, {0, 50}, {-43, 25}, {-43, -25}};
    // 1310 is 0.02 m, so a pillar is 4 units across. Neighbouring spots are at least 43 units
    // apart along one axis, which lets a pillar block its own spot without spoiling the next.
    const auto pillar = [](int32_t px, int32_t py) {
        const int32_t fx = worldToFixed(px), fy = worldToFixed(py);
        return boxOf(fx - 1310, fx + 1310, fy - 1310, fy + 1310, metres(1) / 2, metres(5) / 2);
    };
    // The index names the first offset left open. With 2, pillars stand at the origin and at
    // offsets 0 and 1, so the character must end at (43, 25). With 6 nothing is left open.
    for (int32_t free = 0; free <= 6; free++) {
        SCOPED_TRACE(free);
        std::vector<CollisionBlock::Box> boxes{pillar(0, 0)};
        for (int32_t k = 0; k < free; k++) boxes.push_back(pillar(offsets[k][0], offsets[k][1]));
        floorWith(boxes);
        Npc* npc = spawn(0, 0, 0, 0);
        npc->moveWithCollision(0, 0, 0);
        EXPECT_EQ(npc->x, free < 6 ? offsets[free][0] : 0);
        EXPECT_EQ(npc->y, free < 6 ? offsets[free][1] : 0);
        npc->flags &= ~kEntityLive;
    }
}

// Somebody 90 units ahead stops the step and is reported. Somebody already beside the walker is
// reported too but doesn't hold it, since the step leads past and not into them. A dying character
// reports nobody and doesn't move either. Whoever plays no part in a case is put at -3000, out of
// reach.
TEST_F(NpcMovementTest, TheHeroAndOtherCharactersInTheWayAreToldToTheController) {
    struct Case {
        const char* what;
        int32_t heroX, otherX, otherY;
        bool quiet, blockingOff;
        size_t towards;
        int32_t towardX, x;
    };
    const Case cases[] = {
        {"the hero ahead", 90, -3000, 0, false, false, 1, 90, 0},
        {"another ahead", -3000, 90, 0, false, false, 1, 90, 0},
        {"another beside it already", -3000, 0, 60, false, false, 1, 0, 16},
        {"another ahead while blocking is off", -3000, 90, 0, false, true, 0, 0, 16},
        {"the hero ahead of a dying one", 90, -3000, 0, true, false, 0, 0, 0},
        {"another beside a dying one", -3000, 0, 60, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeHero(c.heroX, 0);
        Npc* other = spawn(2, 0, c.otherX, c.otherY);
        Npc* npc = walker(0, 0);
        if (c.quiet) npc->state = kNpcDying;
        // This flag belongs to the level and not to a character, so clearing live flags doesn't
        // undo it. Each case writes it, and it is put back to 0 after the loop.
        level().secondScriptFlagByte = c.blockingOff ? 1 : 0;
        RecordingController rec;
        rec.join(*npc);
        step(*npc);
        ASSERT_EQ(rec.of("toward").size(), c.towards);
        if (c.towards) {
            // The recorder keeps the coordinates of the character it was told about, which shows
            // whether the hero or the other one was meant.
            EXPECT_EQ(rec.of("toward")[0].a, c.towardX);
        }
        EXPECT_EQ(npc->x, c.x);
        npc->flags &= ~kEntityLive;
        // The second character has to go as well. Left at x = 90, it would block the walker of the
        // following case.
        other->flags &= ~kEntityLive;
    }
    level().secondScriptFlagByte = 0;
}

// This is the wall that a walking character reports as an obstacle. A sliding body can't act on
// orders, so the meeting only ends the slide and the controller hears nothing.
TEST_F(NpcMovementTest, AKnockedDownCharacterStopsSlidingAtWhatItMeets) {
    floorWith({wall(metres(3), 3)});
    Npc* npc = walker(0, 0);
    npc->state = kNpcKnockedDown;
    npc->knockSpeed = 512;
    RecordingController rec;
    rec.join(*npc);
    step(*npc);
    EXPECT_EQ(npc->knockSpeed, 0);
    EXPECT_TRUE(rec.calls.empty());
}

// Damage grows in steps, and each limit must be exceeded: from 100 health, 200 units cost nothing,
// 250 cost 25, 301 cost 50, 401 cost 75 and 601 cost everything. A cutscene suspends the damage,
// and a landing above the starting height costs nothing. Arriving with no health leads to dying
// after a plain fall but straight to dead after a ledge fall.
TEST_F(NpcMovementTest, FallDamageGoesByTheDropAndALandingWithoutHealthKills) {
    struct Case {
        const char* what;
        int32_t state, drop, health;
        bool cutscene;
        int32_t healthAfter, stateAfter;
    };
    const Case cases[] = {
        {"2.5 m", kNpcFall, 250, 100, false, 75, kNpcLanding},
        {"exactly 2 m", kNpcFall, 200, 100, false, 100, kNpcLanding},
        {"3.01 m", kNpcFall, 301, 100, false, 50, kNpcLanding},
        {"4.01 m", kNpcFall, 401, 100, false, 25, kNpcLanding},
        {"6.01 m", kNpcFall, 601, 100, false, 0, kNpcDead},
        {"7 m in a cutscene", kNpcFall, 700, 100, true, 100, kNpcLanding},
        {"a climb back down", kNpcFall, -50, 100, false, 100, kNpcLanding},
        {"off a ledge, 2.5 m", kNpcLedgeFall, 250, 100, false, 75, kNpcLedgeLanding},
        {"off a ledge, 1 m", kNpcLedgeFall, 100, 100, false, 100, kNpcLedgeLanding},
        {"without health", kNpcFall, 0, 0, false, 0, kNpcDying},
        {"off a ledge without health", kNpcLedgeFall, 0, 0, false, 0, kNpcDead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn(0, 0, 0, 0);
        npc->state = c.state;
        npc->health = c.health;
        // The drop is the starting height minus the present one. The character stands at z = 0, so
        // the starting height is the drop itself, and a negative value means it came down higher
        // than it began.
        npc->fallStartZ = c.drop;
        level().cutscenePlayer.running = c.cutscene ? 1 : 0;
        npc->applyFallDamage();
        EXPECT_EQ(npc->health, c.healthAfter);
        EXPECT_EQ(npc->state, c.stateAfter);
        if (c.stateAfter == kNpcLanding) {
            EXPECT_EQ(npc->currentAnimationId(), 22);
        }
        npc->flags &= ~kEntityLive;
    }
    level().cutscenePlayer.running = 0;
}

// Follows a whole ledge fall, from the backward push through the dropped pickup to the landing.
// The level has no prop pool until propPool() makes one, so that call has to come before the fall
// for a pickup to appear.
TEST_F(NpcMovementTest, ALedgeFallDropsAHealthPickupAndLandsInItsOwnState) {
    PropPool& pool = propPool();
    Npc* npc = spawn(0, 0, 0, 0, 300);
    npc->state = kNpcWalk;
    // The seed is set directly before the call so that the same draws can be repeated below.
    // Another random draw at the start of fallOffLedge would shift them and break the comparison.
    gGame->randomSeed = 77;
    npc->fallOffLedge();
    EXPECT_EQ(npc->state, kNpcLedgeFall);
    EXPECT_EQ(npc->currentAnimationId(), 207);
    // Forward is negative y in the character's own frame, so a positive speed carries it back from
    // the ledge. 10485 is about 0.16 m, or 16 units a tick.
    EXPECT_EQ(npc->velocity.y, 10485) << "backwards";
    EXPECT_EQ(npc->velocity.z, 10485) << "and up";
    EXPECT_EQ(npc->fallStartZ, 300);

    // The pickup's offsets are the next three draws: z, then y, then x.
    gGame->randomSeed = 77;
    // Declarators in one declaration are evaluated from left to right, so z really is drawn first.
    // Passing the three draws as arguments of one call would leave their order open.
    const int32_t dz = gGame->random(-30, 30), dy = gGame->random(-30, 30), dx = gGame->random(-30, 30);
    ASSERT_EQ(liveHealthPickups(pool), 1);
    EXPECT_EQ(pool.props[0].x, dx);
    EXPECT_EQ(pool.props[0].y, dy);
    EXPECT_EQ(pool.props[0].z, 300 + dz);
    EXPECT_EQ(pool.props[0].variant, 0) << "the smallest size";

    int32_t ticks = 0;
    // The bound of 100 ticks turns a fall that never lands into a failed check below instead of an
    // endless loop.
    while (npc->state == kNpcLedgeFall && ticks < 100) {
        think(*npc);
        ticks++;
    }
    EXPECT_EQ(npc->state, kNpcLedgeLanding);
    EXPECT_EQ(npc->z, 0);
    EXPECT_EQ(npc->velocity.z, 0);
    // The fall is measured from the 300 stored at the start down to 0. Exactly 300 is not over the
    // 3 m limit, so it costs 25 and not 50.
    EXPECT_EQ(npc->health, 75) << "a quarter for a fall of over 2 m";
}

// The wall stops the jump in all three cases, but only the 3 m no-slide face is offered to the
// controller. A face of 5 m is too high, and a low face isn't offered even at 3 m.
TEST_F(NpcMovementTest, AJumpIntoAClimbableWallIsToldToTheController) {
    struct Case {
        int32_t height;
        int8_t sides;
        bool told;
    };
    for (const Case c : {Case{metres(3), 3, true}, Case{metres(5), 3, false}, Case{metres(3), 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.height << " " << int32_t{c.sides});
        floorWith({wall(c.height, c.sides)});
        Npc* npc = walker(0, 0);
        npc->state = kNpcJump;
        // The forward speed of a running jump, about 48 units in one tick. That is more than the
        // 30 units to the wall, so the first update already meets it.
        npc->velocity = Vec3{0, -31456, 0};
        RecordingController rec;
        rec.join(*npc);
        npc->updateFall();
        EXPECT_EQ(npc->x, 0);
        EXPECT_EQ(npc->velocity.y, 0) << "the wall stops it";
        EXPECT_EQ(rec.of("obstacle").size(), c.told ? 1u : 0u);
        npc->flags &= ~kEntityLive;
    }
}

// The hero blocks only the horizontal part: 48 units forward are refused, while 5242, or 8 units,
// still come off the height and turn 50 into 42. The speeds are set by hand because startFall
// would also set an acceleration, and the downward speed could then not be compared unchanged.
TEST_F(NpcMovementTest, AFallerComesDownWhereItIsOverTheHero) {
    Npc* npc = walker(0, 0, 50);
    npc->state = kNpcFall;
    npc->velocity = Vec3{0, -31456, -5242};
    placeHero(90, 0);
    npc->updateFall();
    EXPECT_EQ(npc->x, 0);
    EXPECT_EQ(npc->z, 42);
    EXPECT_EQ(npc->velocity.y, 0);
    EXPECT_EQ(npc->velocity.z, -5242) << "it still falls";
}

// A character saved falling by the edge of the world with the fastest
// speed its record holds falls on against the edge and stays on it.
TEST_F(NpcMovementTest, AFallerByTheEdgeOfTheWorldStaysOnIt) {
    // Starting 100 units short lets the speed carry the character to the limit. The later ticks
    // then begin at the edge with the record's fastest speed behind them, and every position is
    // checked, not only the last.
    const int32_t edge = static_cast<int32_t>(kSafeWorldExtent);
    Npc* npc = walker(edge - 100, 0, 1000);
    npc->state = kNpcFall;
    npc->velocity = Vec3{0, -kFastestSpeed, 0};
    for (int32_t t = 0; t < 3; t++) {
        npc->updateFall();
        EXPECT_LE(npc->x, edge) << "tick " << t;
    }
    EXPECT_EQ(npc->x, edge);
}

// The face is at x = 25. The climb starts 35 units in front of it, at -10, and rises 31 units a
// tick, so two ticks give 62. On the third the edge comes into reach and the character is placed
// for hanging: 300 - 189 = 111 in height and 25 - 8 = 17 in x.
TEST_F(NpcMovementTest, AClimbUpANodeHangsAtTheLedgeOnceItIsInReach) {
    floorWith({sidedBox(16384, 16384 + metres(1), -metres(1), metres(1), 0, metres(3), kBoxKindLedge, 0)});
    Npc* npc = walker(0, 0);
    CollisionHit hit{};
    hit.kind = kHitBox;
    // The hit is built by hand in place of a collision query. The box is the only one in the
    // world, so the head of the list is the one being climbed.
    hit.box = level().collision->head;
    npc->climbUpNode(hit, 1024);
    EXPECT_EQ(npc->state, kNpcClimbNode);
    EXPECT_EQ(npc->x, -10) << "0.35 m in front of the face";
    EXPECT_EQ(npc->climbTopZ, 200);
    think(*npc, 2);
    EXPECT_EQ(npc->state, kNpcClimbNode) << "the top is not in reach yet";
    EXPECT_EQ(npc->z, 62);
    think(*npc);
    EXPECT_EQ(npc->state, kNpcPullUpLedge);
    EXPECT_EQ(npc->currentAnimationId(), 31);
    EXPECT_EQ(npc->z, 111) << "189 below the face";
    EXPECT_EQ(npc->x, 17) << "8 units back from it";
    EXPECT_EQ(npc->heading, 1024);
    // The box is remembered for the pull-up, which continues from the same ledge.
    EXPECT_EQ(npc->ledgeProbeBox, level().collision->head);
}

// The kind of the box makes it something to hang from, but a closed side kind on the face
// overrules that. Hanging needs free space for the body too. Success moves the character at once
// to 200 - 189 = 11, while a refusal returns 0 and leaves it on the ground.
TEST_F(NpcMovementTest, ALedgeIsHungFromOnlyWithItsFaceTowardTheClimberAndRoomBelow) {
    struct Case {
        const char* what;
        int8_t kind, sides;
        bool ceiling;
        bool hangs;
    };
    const Case cases[] = {
        {"a ledge", kBoxKindLedge, 0, false, true},
        {"a beam", kBoxKindBeam, 0, false, true},
        {"a plain box", 0, 0, false, false},
        {"a ledge with a closed face", kBoxKindLedge, kSideKindClosed, false, false},
        {"a ledge under a low ceiling", kBoxKindLedge, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CollisionBlock::Box> boxes{
            sidedBox(16384, 16384 + metres(1), -metres(1), metres(1), 0, metres(2), c.kind, c.sides)};
        // A thin slab 1 m up, over the climber's place. It ends at 16000, short of the ledge's
        // face at 16384, so it takes away the room for the body without covering the ledge itself.
        if (c.ceiling) boxes.push_back(boxOf(-metres(1), 16000, -metres(1), metres(1), metres(1), metres(1) + 1000));
        floorWith(boxes);
        Npc* npc = walker(0, 0);
        EXPECT_EQ(npc->tryClimbStep(), c.hangs ? 1 : 0);
        EXPECT_EQ(npc->z, c.hangs ? 11 : 0);
        npc->flags &= ~kEntityLive;
    }
}

// The side is the heading that looks at the face, so the character ends on the near side of it:
// for 1024 that is the low x side, 100 - 50 = 50, and for 3072 the high x side, 200 + 50 = 250. A
// heading between the quarters, such as 512, picks no face and moves nothing.
TEST_F(NpcMovementTest, SnapToEdgePutsItOutsideTheFaceItFaces) {
    floorWith({boxOf(metres(1), metres(2), metres(3), metres(4), 0, metres(1))});
    const CollisionBox& box = *level().collision->head;
    struct Case {
        int32_t side, x, y;
    };
    // The other coordinate goes through 16.16 and back: 7 comes back as 6.
    const Case cases[] = {{0, 25, 450}, {1024, 50, 25}, {2048, 25, 250}, {3072, 250, 25}, {512, 25, 25}};
    for (const Case& c : cases) {
        Npc* npc = spawn(0, 0, 25, 25);
        npc->snapToEdge(box, c.side, metres(1) / 2);
        EXPECT_EQ(npc->x, c.x) << c.side;
        EXPECT_EQ(npc->y, c.y) << c.side;
        npc->flags &= ~kEntityLive;
    }
    // 7 units become 4587 in 16.16 after truncation, which reads back as 6. The 25 used above is
    // exactly 16384 and survives the round trip, so it can't show this.
    Npc* npc = spawn(0, 0, 7, 7);
    npc->snapToEdge(box, 1024, 0);
    EXPECT_EQ(npc->y, 6);
}

// The limit has to be exceeded: 101 twice makes 202 and knocks down, 100 twice makes exactly 200
// and only staggers again. Resistance doesn't prevent it, since 700 of the 1000 are still left
// when the second push comes. Going down sets it to 0.
TEST_F(NpcMovementTest, TwoQuickPushesOverTwoHundredKnockDownEvenAtFullResistance) {
    // The first push counts once as its distance and once as its knock-back.
    struct Case {
        int32_t first, second;
        bool down;
    };
    for (const Case c : {Case{101, 101, true}, Case{100, 100, false}, Case{60, 60, false}}) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        Npc* npc = spawn(0, 0, 0, 0);
        RecordingController rec;
        rec.join(*npc);
        ASSERT_EQ(npc->pushResistance, 1000);
        EXPECT_EQ(npc->onPushed(0, 1024, c.first, 0, 0), 1);
        EXPECT_EQ(npc->state, kNpcStaggered);
        EXPECT_EQ(npc->x, c.first) << "pushed back along the push";
        EXPECT_EQ(npc->pushResistance, 700);
        EXPECT_EQ(npc->onPushed(0, 1024, c.second, 0, 0), 1);
        EXPECT_EQ(npc->state, c.down ? kNpcKnockedDown : kNpcStaggered);
        EXPECT_EQ(npc->currentAnimationId(), c.down ? 52 : 46);
        if (c.down) {
            EXPECT_EQ(npc->pushResistance, 0);
        }
        npc->flags &= ~kEntityLive;
    }
}

// Look and outcome together choose the cry: the male look uses sound 22 for both, while the female
// look has 24 for a knock-down and none for a stagger.
TEST_F(NpcMovementTest, AFemaleLookStaggeredMakesNoCryButCriesWhenKnockedDown) {
    struct Case {
        int32_t variant, force, state;
        SoundId cry;
    };
    // Civilian variant 1 has the female look 4, variant 0 the male look 3.
    const Case cases[] = {{1, 0, kNpcStaggered, -1}, {1, 1, kNpcKnockedDown, 24}, {0, 0, kNpcStaggered, 22},
                          {0, 1, kNpcKnockedDown, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " " << c.force);
        Npc* npc = spawn(2, c.variant, 0, 0);
        RecordingController rec;
        rec.join(*npc);
        // There is a single pending sound for the whole game and -1 means none. A value left by
        // the previous case would pass for a cry, so it is emptied before each push.
        gPendingSoundId.store(-1);
        EXPECT_EQ(npc->onPushed(2048, 1024, 30, c.force, 0), 1);
        EXPECT_EQ(npc->state, c.state);
        EXPECT_EQ(gPendingSoundId.load(), c.cry);
        if (c.force) {
            // The two headings passed in have different uses. A knock-down turns the character
            // opposite to the first, 2048 + 2048, which wraps to 0. A stagger turns it opposite to
            // the second, as the shove below shows.
            EXPECT_EQ(npc->heading, 0) << "facing away from the knock";
            EXPECT_EQ(npc->x, 60) << "a knock-down goes 60 back";
            EXPECT_EQ(npc->pushResistance, 0);
        }
        npc->flags &= ~kEntityLive;
    }
}

// After the join, each case puts a single obstacle in the way, and a refused push must return 0
// and leave the state as it was. The controller is asked through acceptsTakedown, so setting the
// recorder's takedowns to 0 stands for a group that refuses.
TEST_F(NpcMovementTest, PushesReachOnlyWhatItsControllerLetsThrough) {
    struct Case {
        const char* what;
        std::function<void(Npc&, RecordingController&)> set;
        int32_t answer, state;
    };
    const Case cases[] = {
        {"a patrol's member", [](Npc&, RecordingController&) {}, 1, kNpcStaggered},
        {"a controller that refuses", [](Npc&, RecordingController& r) { r.takedowns = 0; }, 0, kNpcIdle},
        {"no controller", [](Npc& n, RecordingController& r) { r.removeCharacter(&n); }, 0, kNpcIdle},
        {"the unique character", [](Npc& n, RecordingController&) { n.classMask = kNpcUniqueCharacter; }, 0, kNpcIdle},
        {"never knocked down", [](Npc& n, RecordingController&) { n.flags |= kEntityUnshakeable; }, 0, kNpcIdle},
        {"invulnerable", [](Npc& n, RecordingController&) { n.flags |= kEntityInvulnerable; }, 0, kNpcIdle},
        {"lying", [](Npc& n, RecordingController&) { n.knockPhase = 3; }, 0, kNpcIdle},
        {"in a scripted wait",
         [](Npc& n, RecordingController&) {
             // A wait counts as running while its ticks are below its length, so 0 of 5 is a wait
             // that has just begun.
             n.state = kNpcScriptedWait;
             n.waitTicks = 0;
             n.waitLength = 5;
         },
         0, kNpcScriptedWait},
        {"knocked down", [](Npc& n, RecordingController&) { n.state = kNpcKnockedDown; }, 0, kNpcKnockedDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn(0, 0, 0, 0);
        RecordingController rec;
        rec.join(*npc);
        // This runs after the join so that the case without a controller can take the membership
        // away again.
        c.set(*npc, rec);
        EXPECT_EQ(npc->onPushed(0, 1024, 30, 0, 0), c.answer);
        EXPECT_EQ(npc->state, c.state);
        npc->flags &= ~kEntityLive;
    }
}

// A push of no distance still counts: it returns 1, staggers, cries and turns the character to
// face the push, 1024 + 2048 = 3072. Only the position stays the same.
TEST_F(NpcMovementTest, AShoveStaggersItWhereItStands) {
    Npc* npc = spawn(0, 0, 0, 0);
    RecordingController rec;
    rec.join(*npc);
    gPendingSoundId.store(-1);
    EXPECT_EQ(npc->onPushed(0, 1024, 0, 0, 0), 1);
    EXPECT_EQ(npc->state, kNpcStaggered);
    EXPECT_EQ(npc->currentAnimationId(), 46);
    EXPECT_EQ(npc->heading, 3072);
    EXPECT_EQ(npc->pushHeading, 1024);
    EXPECT_EQ(npc->pushTicks, 5);
    EXPECT_EQ(npc->x, 0);
    EXPECT_EQ(gPendingSoundId.load(), 22);
}

// The wall at 0.3 m leaves no room for a 40-unit knock-back, so the character doesn't move at all.
// The answer then depends on the force: a blocked stagger returns 0, though an unblocked one
// returns 1, while a knock-down returns 1 even against the wall.
TEST_F(NpcMovementTest, AKnockBackIntoAWallLeavesItAndAnswersWhetherItWentDown) {
    floorWith({wall(metres(3), 0)});
    for (const int32_t force : {0, 1}) {
        Npc* npc = spawn(0, 0, 0, 0);
        RecordingController rec;
        rec.join(*npc);
        EXPECT_EQ(npc->onPushed(0, 1024, 40, force, 0), force);
        EXPECT_EQ(npc->x, 0) << force;
        npc->flags &= ~kEntityLive;
    }
}

// Contrasts the plain knock-down, which leaves the body without a slide, with the provoking one,
// which makes it slide at 512 and turns the character into a fighter against the hero. An
// unshakeable character ignores both.
TEST_F(NpcMovementTest, KnockDownsFaceAwayAndAProvokedGuardTurnsOnTheHero) {
    Npc* guard = spawn(0, 0, 0, 0);
    gPendingSoundId.store(-1);
    guard->knockDown(1024);
    EXPECT_EQ(guard->state, kNpcKnockedDown);
    EXPECT_EQ(guard->currentAnimationId(), 52);
    EXPECT_EQ(guard->heading, 3072);
    EXPECT_EQ(guard->knockSlide, 0);
    EXPECT_EQ(gPendingSoundId.load(), 22);
    // A second knock-down from heading 0 would turn it to 2048. The unchanged 3072 shows that a
    // character already down ignores the call.
    guard->knockDown(0);
    EXPECT_EQ(guard->heading, 3072) << "already down";

    Npc* steady = spawn(0, 0, 300, 0);
    steady->flags |= kEntityUnshakeable;
    steady->knockDown(1024);
    steady->knockDownAndProvoke(1024);
    EXPECT_EQ(steady->state, kNpcIdle);

    // An archer shows the most changes: besides going down it becomes a sword guard, is flagged as
    // provoked, hides its bow and joins a combat group without any controller having been given to
    // it here.
    Npc* archer = spawn(12, 0, 600, 0);
    archer->state = kNpcStaggered;
    gPendingSoundId.store(-1);
    archer->knockDownAndProvoke(2048);
    EXPECT_EQ(archer->state, kNpcKnockedDown);
    EXPECT_EQ(archer->knockSlide, 1);
    EXPECT_EQ(archer->knockSpeed, 512);
    EXPECT_EQ(archer->heading, 0);
    EXPECT_EQ(archer->classMask, kNpcSwordGuard);
    EXPECT_TRUE(archer->flags & kEntityProvoked);
    EXPECT_EQ(archer->attachmentBones[0], kHiddenBone) << "the bow put away";
    ASSERT_NE(archer->controller, nullptr);
    EXPECT_EQ(archer->controller->kind(), kControllerCombatGroup);
    EXPECT_EQ(gPendingSoundId.load(), -1) << "a staggered one does not cry again";
}

// Each order is given twice, once with 4 of 5 ticks waited and once with 5 of 5. The first must
// have no effect at all, and the second must end the wait. An order that starts something new
// needs the same check, or it would cut a script short.
TEST_F(NpcMovementTest, EveryOrderWaitsForARunningScriptedWait) {
    CollisionHit hit{};
    const std::pair<const char*, std::function<void(Npc&)>> orders[] = {
        {"returnToIdle", [](Npc& n) { n.returnToIdle(1); }},
        {"walkTo", [](Npc& n) { n.walkTo(500, 0, 0); }},
        {"runTo", [](Npc& n) { n.runTo(500, 0, 0); }},
        {"faceToward", [](Npc& n) { n.faceToward(500, 0); }},
        {"climbUpNode", [&](Npc& n) { n.climbUpNode(hit, 1024); }},
        {"playScriptedAnimation", [](Npc& n) { n.playScriptedAnimation(70, kPlayForward); }},
        {"startScream", [](Npc& n) { n.startScream(); }},
    };
    for (const auto& [what, order] : orders) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->state = kNpcScriptedWait;
        npc->waitTicks = 4;
        npc->waitLength = 5;
        order(*npc);
        EXPECT_EQ(npc->state, kNpcScriptedWait) << what;
        // The unmoved target shows that a refused walk or run isn't stored for later either.
        EXPECT_EQ(npc->moveTarget.x, 0) << what;
        // Once the wait has run out the order is taken.
        npc->waitTicks = 5;
        order(*npc);
        EXPECT_NE(npc->state, kNpcScriptedWait) << what;
        npc->flags &= ~kEntityLive;
    }
}

// Without force, a stagger and a scream are left to finish; force breaks into a stagger. Unarmed
// characters go to animation 1. Armed ones go to 101 from the walk 301, the run 224 or 101 itself,
// and to 105 from 225, a landing or a forced stagger.
TEST_F(NpcMovementTest, ReturnToIdleStandsByTheStateAndTheWeapon) {
    struct Case {
        int32_t state, animation;
        uint8_t armed;
        int32_t force;
        int32_t stateAfter, animationAfter;
    };
    const Case cases[] = {
        {kNpcWalk, 305, 0, 0, kNpcIdle, 1},          {kNpcStaggered, 46, 0, 0, kNpcStaggered, 46},
        {kNpcStaggered, 46, 0, 1, kNpcIdle, 1},      {kNpcLanding, 22, 0, 0, kNpcIdle, 1},
        {kNpcWalk, 301, 1, 0, kNpcIdle, 101},        {kNpcRun, 224, 1, 0, kNpcIdle, 101},
        {kNpcFacing, 101, 1, 0, kNpcIdle, 101},      {kNpcFacing, 225, 1, 0, kNpcIdle, 105},
        {kNpcLanding, 22, 1, 0, kNpcIdle, 105},      {kNpcStaggered, 46, 1, 1, kNpcIdle, 105},
        {kNpcScream, 56, 0, 0, kNpcScream, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.animation << " " << int32_t{c.armed});
        Npc* npc = spawn(0, 0, 0, 0);
        npc->weaponDrawn = c.armed;
        npc->state = c.state;
        npc->setAnimation(c.animation, kPlayLoopForward);
        // The stand chosen depends on the animation that is playing, so the case means nothing
        // unless that animation was really set.
        ASSERT_EQ(npc->currentAnimationId(), c.animation);
        npc->returnToIdle(c.force);
        EXPECT_EQ(npc->state, c.stateAfter);
        EXPECT_EQ(npc->currentAnimationId(), c.animationAfter);
        npc->flags &= ~kEntityLive;
    }
}

// The kind picks the gait and a beam overrides it: walking and running both become the beam walk.
// The levelled fighter has no run. A distance of 29 is too short to start walking.
TEST_F(NpcMovementTest, WalkAndRunOrdersByKindBeamAndHold) {
    struct Case {
        const char* what;
        int32_t kind;
        uint8_t beam, held;
        bool run;
        int32_t tx;
        int32_t state, animation;
    };
    const Case cases[] = {
        {"a walk", kNpcSwordGuard, 0, 0, false, 500, kNpcWalk, 305},
        {"a run", kNpcSwordGuard, 0, 0, true, 500, kNpcRun, 5},
        {"a walk onto a beam", kNpcSwordGuard, 1, 0, false, 500, kNpcBeamWalk, 89},
        {"a run onto a beam", kNpcSwordGuard, 1, 0, true, 500, kNpcBeamWalk, 89},
        {"a strong fighter's walk", kNpcStrongFighter, 0, 0, false, 500, kNpcWalk, 316},
        {"a levelled fighter only walks", kNpcLevelledFighter, 0, 0, true, 500, kNpcWalk, 389},
        {"a walk of less than 30", kNpcSwordGuard, 0, 0, false, 29, kNpcIdle, 1},
        {"a walk while an order is held", kNpcSwordGuard, 0, 1, false, 500, kNpcIdle, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn(0, 0, 0, 0);
        npc->setAnimation(1, kPlayLoopForward);
        // The kind is replaced after the setup, so all cases share one body and differ only in
        // what the order looks at.
        npc->classMask = c.kind;
        npc->onBeam = c.beam;
        npc->orderHeld = c.held;
        if (c.run) npc->runTo(c.tx, 0, 7);
        else npc->walkTo(c.tx, 0, 7);
        EXPECT_EQ(npc->state, c.state);
        EXPECT_EQ(npc->currentAnimationId(), c.animation);
        // A walk that is too short still stores its target, whereas a held order leaves the target
        // at 0.
        EXPECT_EQ(npc->moveTarget.x, c.held ? 0 : c.tx);
        npc->flags &= ~kEntityLive;
    }

    Npc* npc = spawn(0, 0, 0, 0);
    npc->walkTo(500, 0, 0);
    npc->startRunning();
    EXPECT_EQ(npc->state, kNpcRun);
    EXPECT_EQ(npc->currentAnimationId(), 5);
    npc->stopRunning();
    EXPECT_EQ(npc->state, kNpcWalk);
    EXPECT_EQ(npc->currentAnimationId(), 305);
    npc->classMask = kNpcLevelledFighter;
    // The running state is forced by hand, since runTo gives this kind a walk. startRunning must
    // bring it back to a walk even from there.
    npc->state = kNpcRun;
    npc->startRunning();
    EXPECT_EQ(npc->state, kNpcWalk) << "a levelled fighter's run is a walk";
}

// Speeds are 16.16 metres a tick, forward being negative: a walking or standing jump has 0.28 m
// forward and 0.36 m up, a running one 0.48 m and 0.44 m. A fall from a climb gets a positive
// speed, away from the wall, and needs a height strictly above the climb's top: 210 over 200
// falls, 200 does not.
TEST_F(NpcMovementTest, JumpsAndFallsStartWithTheirSpeedsFromTheStatesThatAllowThem) {
    struct Case {
        const char* what;
        bool jump;
        int32_t state, z, climbTop;
        int32_t stateAfter, animation, forward, up;
    };
    const Case cases[] = {
        {"a walking jump", true, kNpcWalk, 0, 0, kNpcJump, 8, -18349, 23592},
        {"a standing jump", true, kNpcIdle, 0, 0, kNpcJump, 8, -18349, 23592},
        {"a running jump", true, kNpcRun, 0, 0, kNpcJump, 15, -31456, 28835},
        {"no jump while looking round", true, kNpcLookAround, 0, 0, kNpcLookAround, 1, 0, 0},
        {"a fall from a walk", false, kNpcWalk, 0, 0, kNpcFall, 19, -6990, 0},
        {"a fall from standing", false, kNpcIdle, 0, 0, kNpcFall, 19, 0, 0},
        {"a fall from a climb past its top", false, kNpcClimbNode, 210, 200, kNpcFall, 19, 6990, 0},
        {"no fall from a climb below its top", false, kNpcClimbNode, 200, 200, kNpcClimbNode, 1, 0, 0},
        {"a fall from a knock-back keeps its animation", false, 68, 0, 0, kNpcFall, 1, 0, 0},
        {"no fall while knocked down", false, kNpcKnockedDown, 0, 0, kNpcKnockedDown, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn(0, 0, 0, 0, c.z);
        npc->setAnimation(1, kPlayLoopForward);
        npc->state = c.state;
        npc->climbTopZ = c.climbTop;
        if (c.jump) npc->startJump();
        else npc->startFall();
        EXPECT_EQ(npc->state, c.stateAfter);
        EXPECT_EQ(npc->currentAnimationId(), c.animation);
        EXPECT_EQ(npc->velocity.y, c.forward);
        EXPECT_EQ(npc->velocity.z, c.up);
        if (c.stateAfter != c.state) {
            // About 0.08 m, or 8 units, of speed lost each tick. It is checked only where the
            // state changed, because a refused order starts no motion.
            EXPECT_EQ(npc->acceleration.z, -5242);
            if (!c.jump) {
                // The landing damage is worked out from this height, so a fall has to record it at
                // its start.
                EXPECT_EQ(npc->fallStartZ, c.z);
            }
        }
        npc->flags &= ~kEntityLive;
    }
}

// A first alert switches to looking round and remembers the state it came from. A calm watcher
// alerted again only has its icon's countdown set to 75.
TEST_F(NpcMovementTest, AlertsScreamsAndCriesByLook) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->becomeAlerted();
    EXPECT_EQ(npc->state, kNpcLookAround);
    EXPECT_EQ(npc->previousState, kNpcIdle);
    EXPECT_EQ(npc->currentAnimationId(), 221);
    EXPECT_EQ(npc->overheadIcon, 0) << "the level has no alert icon";

    npc->flags |= kEntityWatching;
    npc->calm = 1;
    npc->becomeAlerted();
    EXPECT_EQ(npc->iconCountdown, 75) << "a calm watcher only keeps its icon up";

    for (const int32_t variant : {0, 1}) {
        Npc* civilian = spawn(2, variant, 300, 0);
        gPendingSoundId.store(-1);
        civilian->startScream();
        EXPECT_EQ(civilian->state, kNpcScream);
        // Either of two scream animations may be chosen, so both are accepted.
        EXPECT_TRUE(civilian->currentAnimationId() == 56 || civilian->currentAnimationId() == 57);
        EXPECT_EQ(gPendingSoundId.load(), variant == 0 ? 25 : -1) << "only the male voice screams";
        // Emptied once more so that the scream's sound can't be taken for the fall cry. The female
        // look has no scream but does have a fall cry, 24.
        gPendingSoundId.store(-1);
        civilian->playFallCry();
        EXPECT_EQ(gPendingSoundId.load(), variant == 0 ? 22 : 24);
        civilian->flags &= ~kEntityLive;
    }
}

// An armed character that is already in 101 or 225 keeps the animation and its count of 9. Any
// other animation is replaced, 301 by 101 and 1 by 225, and the count restarts at 0. returnToIdle
// differs here, as it changes 225 to 105.
TEST_F(NpcMovementTest, StandAnimationsKeepTheArmedStandsAndCountFromTheirStart) {
    struct Case {
        int32_t animation, after;
    };
    for (const Case c : {Case{301, 101}, Case{101, 101}, Case{225, 225}, Case{1, 225}}) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->weaponDrawn = 1;
        npc->setAnimation(c.animation, kPlayLoopForward);
        npc->armedIdleTicks = 9;
        npc->playStandAnimation();
        EXPECT_EQ(npc->currentAnimationId(), c.after) << c.animation;
        EXPECT_EQ(npc->armedIdleTicks, c.after == c.animation ? 9 : 0) << c.animation;
        npc->flags &= ~kEntityLive;
    }
}

// The root sample is in sixteenths, so -160 is 10 units forward, and the pair offset of -6 adds 6
// whole units: 16 along +x. In the ready stand 105 neither moves the character. The offset is used
// up in both cases, so it can't be applied again on the next tick.
TEST_F(NpcMovementTest, RootMotionAndThePairedSpacingMoveItUnlessItStandsReady) {
    for (const int32_t animation : {1, 105}) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->heading = 1024;
        npc->setAnimation(animation, kPlayLoopForward);
        npc->rootSample = Vec3{0, -160, 0};
        npc->pairOffset[1] = -6;
        npc->applyRootMotion();
        EXPECT_EQ(npc->x, animation == 105 ? 0 : 16) << animation;
        EXPECT_EQ(npc->pairOffset[1], 0);
        npc->flags &= ~kEntityLive;
    }
}

// Four questions are asked of one character in each condition. They look at different things: a
// death animation counts as dying even while the state is idle, and one killed by a fall can still
// be bumped while a dying one can't. The recorder allows takedowns, so a refusal inside the loop
// comes from the character itself.
TEST_F(NpcMovementTest, WhatOthersAskOfIt) {
    Npc* npc = spawn(0, 0, 0, 0);
    RecordingController rec;
    rec.join(*npc);
    struct Case {
        const char* what;
        std::function<void(Npc&)> set;
        bool idle, dying, takedown, bumped;
    };
    const Case cases[] = {
        {"standing", [](Npc&) {}, true, false, true, true},
        {"facing a point", [](Npc& n) { n.state = kNpcFacing; }, true, false, true, true},
        {"walking", [](Npc& n) { n.state = kNpcWalk; }, false, false, true, true},
        {"held by its controller", [](Npc& n) { n.orderHeld = 1; }, false, false, true, true},
        {"without health", [](Npc& n) { n.health = 0; }, false, false, true, true},
        {"in a death animation", [](Npc& n) { n.setAnimation(208, kPlayForward); }, true, true, true, true},
        {"swept down", [](Npc& n) { n.state = 64; }, false, true, true, true},
        {"dying", [](Npc& n) { n.state = kNpcDying; }, false, false, true, false},
        {"removed", [](Npc& n) { n.state = kNpcRemoved; }, false, false, true, false},
        {"dead by a fall", [](Npc& n) { n.state = kNpcDead; }, false, false, true, true},
        {"knocked down", [](Npc& n) { n.state = kNpcKnockedDown; }, false, false, true, false},
        {"lying", [](Npc& n) { n.knockPhase = 2; }, true, false, false, true},
        {"never knocked down", [](Npc& n) { n.flags |= kEntityUnshakeable; }, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same character serves all cases, so everything a case may change is put back first.
        // A new case that touches another field needs its reset here too, or it will colour the
        // cases after it.
        npc->state = kNpcIdle;
        npc->health = 100;
        npc->orderHeld = 0;
        npc->knockPhase = 0;
        npc->flags &= ~kEntityUnshakeable;
        npc->setAnimation(1, kPlayLoopForward);
        c.set(*npc);
        EXPECT_EQ(npc->isIdleForEngage(), c.idle);
        EXPECT_EQ(npc->isInDyingAnimation(), c.dying);
        EXPECT_EQ(npc->acceptsTakedown(0, 0), c.takedown ? 1 : 0);
        EXPECT_EQ(npc->canBeBumped(), c.bumped ? 1 : 0);
    }
    EXPECT_FALSE(npc->isInCombatMode());
    // The recorder is of another kind, so it doesn't count as combat. The new group takes its
    // place, and from then on the group answers the takedown question.
    EXPECT_EQ(npc->setController(kControllerCombatGroup), 1);
    EXPECT_TRUE(npc->isInCombatMode());
    EXPECT_EQ(npc->acceptsTakedown(0, 0), 0) << "the combat group lets no takedown through";
}

TEST_F(NpcMovementTest, ItStandsWhereItsStandingBoxMeetsNothing) {
    floorWith({boxOf(metres(1), metres(2), -metres(1), metres(1), 0, metres(1))});
    Npc* npc = spawn(0, 0, 0, 0);
    EXPECT_EQ(npc->canStandAt(0, 0, 0), 1);
    EXPECT_EQ(npc->canStandAt(metres(1) - 16385, 0, 0), 1) << "just beside the box";
    EXPECT_EQ(npc->canStandAt(metres(1) - 16384, 0, 0), 0);
    EXPECT_EQ(npc->canStandAt(metres(3) / 2, 0, metres(1) - 31457), 0);
    EXPECT_EQ(npc->canStandAt(metres(3) / 2, 0, metres(1) - 31456), 1) << "on top of it";
    // The area spans 100 plus or minus 50 in x and 0 plus or minus 20 in y, with its borders
    // inside: the corner (150, 20) belongs to it, while 151 in x or -21 in y does not.
    LevelItem area{};
    area.x = 100;
    area.size1 = 50;
    area.size2 = 20;
    npc->areaItem = &area;
    EXPECT_FALSE(npc->isOutsideNode(150, 20));
    EXPECT_TRUE(npc->isOutsideNode(151, 0));
    EXPECT_TRUE(npc->isOutsideNode(100, -21));
}

}  // namespace
