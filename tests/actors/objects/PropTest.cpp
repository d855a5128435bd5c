// Props as the spawner makes them: the set-up by kind, the own box, the idle
// behaviours, the flights and what they hit, the snake, breaking, drawing
// and the saved record.
#include "actors/objects/Prop.h"

#include "characters/hero/HeroUnits.h"
#include "core/files/ByteOrder.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionWorld.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"
#include "tests/actors/objects/PropFixture.h"

#include <algorithm>

namespace {

// Puts props into small spawned levels, sets their state by hand, calls update() a counted number
// of times and compares the outcome with a table of cases. Flights start from launch(), or from a
// placed crate whose box is unlinked before it moves. The record tests turn a prop into bytes with
// recordOf(), overwrite words at fixed offsets and read them back with loadRecord(). The level,
// the hero, the pool and gPendingSoundId are shared by the cases of a loop, so a case either
// rebuilds the level through resetLevel() and spawnLevel() or re-arms the fields it reads.
constexpr int32_t kArrowGroup = 1, kKnifeGroup = 2, kBombGroup = 3, kOneShotGroup = 5, kSlidingGroup = 7;
constexpr int32_t kCheckScript = 217;  // sets the level's wall-jump byte from its argument

// Brings no set-up of its own: a test spawns the items it needs, directly or through
// heroOnTheGroundOfNothing(), and then reaches the props with prop() in the order they were
// listed.
class PropTest : public PropFixture {
protected:
    // The level spawned and the hero standing on the ground of nothing
    // 100 m north of the floor, facing north.
    Hero& heroOnTheGroundOfNothing() {
        spawnLevel({});
        Hero& h = hero();
        h.x = 0;
        h.y = 12000;
        // With no floor below him his height is the one the level answers for missing ground,
        // -1000 in world units.
        h.z = fixedToWorld(kNoGround);
        // The three coordinates above are written directly, so the 16.16 copy has to be brought
        // along by hand. Without this line it would still hold his earlier place.
        h.physPosition = worldToFixed(Vec3{h.x, h.y, h.z});
        // A full turn is 4096 and heading 0 looks along -y, so 1024 looks along +x and 2048, half
        // a turn, looks north along +y.
        h.facing = h.heading = 2048;
        return h;
    }
    // The floor and boxes standing on it (16.16 bounds), replacing the world.
    void floorWith(const std::vector<CollisionBlock::Box>& boxes) {
        // The spawned world is released before its pointer is overwritten below.
        destroyZeroed(level().collision);
        // One cell 40 m wide whose corner lies at -20 m on both axes, so the flat floor at height
        // 0 spans -20 m to 20 m.
        CollisionBlock block = gridBlock(1, 1, metres(40), [](int, int) { return 0; }, -metres(20), -metres(20));
        block.boxes = boxes;
        // The boxes are put in order of their lower x before the block is turned into bytes, so a
        // caller may list them in any order.
        sortBoxesByMinX(block);
        level().collision = createZeroed<CollisionWorld>();
        ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    }
    // A spare of a group set flying from a point (world units) at a 16.16 velocity.
    Prop* launch(int32_t group, Entity* by, Vec3 from, Vec3 speed) {
        Prop* p = spare(group);
        p->flags |= kEntityLive;
        p->setPosition(from.x, from.y, from.z);
        p->velocity = speed;
        // No pull acts on what is launched here, so it keeps its height and its speed is the whole
        // step of a tick: worldToFixed(150) carries it 150 units. A test that wants an arc sets
        // acceleration.z itself afterwards.
        p->acceleration = Vec3{};
        p->state = kPropInFlight;
        p->owner = by;
        return p;
    }
    // Builds a script of one command that writes the value to the level's scriptFlagByte. The
    // tests give 1 and read that byte to learn whether a prop ran its script.
    static LevelDataFile::Script scriptSetting(int16_t value) {
        LevelDataFile::Script s;
        s.commands = {{kCheckScript, {value}}};
        return s;
    }
};

// ---- Set-up and the own box -------------------------------------------------------------------

TEST_F(PropTest, InitTakesTheKindsModelGroundAndBox) {
    // The crate is put in at z 300 and the jar at 40, both over the floor at 0, so the snap shows
    // in their z. The arrow put in at 50 must keep its 50.
    spawnLevel({propItem(500, 0, 300, kCrateModel, kPropCarriable), propItem(800, 0, 40, kJarModel, kPropJar),
                propItem(1100, 0, 50, 72, kPropArrow), itemAt(20, -300, 0, 0, {0, 700})});
    const struct {
        int32_t index, z, scale, state;
        bool box;
    } cases[] = {{0, 0, 256, kPropIdle, true},           // snapped to the floor, with its box
                 {1, 0, 256, kPropIdle, true},           //
                 {2, 50, 256, kPropIdle, false},         // an arrow stays where it is put
                 {3, 0, 32, kPropSnakeHidden, false}};  // the snake, small and hidden
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const Prop* p = prop(c.index);
        EXPECT_EQ(p->z, c.z);
        EXPECT_EQ(p->scale, c.scale);
        EXPECT_EQ(p->state, c.state);
        EXPECT_EQ(p->changed, 0);
        EXPECT_EQ(p->collisionBox != nullptr, c.box);
        EXPECT_EQ(p->collisionLinked, c.box ? 1 : 0);
    }
    // The second number of the snake's list in the level data becomes its heading.
    EXPECT_EQ(prop(3)->heading, 700);
    // The crate's box is its model's, 100 across and 100 high, around it.
    const Prop& crate = *prop(0);
    // The local box lists low and high bounds by axis: x, y, then z from the ground up. At x 500
    // that gives the world bound 500 - 50 = 450 checked next, kept in 16.16.
    EXPECT_EQ(std::vector<int32_t>(crate.localBox, crate.localBox + 6), (std::vector<int32_t>{-50, 50, -50, 50, 0, 100}));
    EXPECT_EQ(crate.collisionBox->minX, worldToFixed(450));
    EXPECT_EQ(crate.collisionBox->maxZ, worldToFixed(100));
    EXPECT_EQ(crate.collisionBox->kind, 1);
    EXPECT_TRUE(blocked(500, 0, 30));
    EXPECT_FALSE(blocked(620, 0, 30));
    // Two thirds of its box: the crate fits where its full box would not.
    EXPECT_EQ(crate.canStandAt(worldToFixed(500), 0, worldToFixed(1)), 0) << "its own box is in the way";
    // canStandAt() does not leave out the crate's own linked box, so the place it stands on reads
    // 0 before this call and 1 after it. Unlinking also marks the crate changed, which makes its
    // saved record the long one.
    prop(0)->unlinkCollision();
    EXPECT_EQ(crate.changed, 1);
    EXPECT_FALSE(blocked(500, 0, 30));
    EXPECT_EQ(crate.canStandAt(worldToFixed(500), 0, worldToFixed(1)), 1);
}

TEST_F(PropTest, WithoutItsNodeACrateGoesOnWithoutABox) {
    spawnLevel({});
    Prop* crate = place<Prop>(kListProps, 500, 0, 0);
    // The node is the allocation after the crate's model parts.
    setAllocationFailureAfter(0);
    crate->collisionBox = nullptr;
    // The first allocation inside init() fails, and it is the one for the collision node. init()
    // must still return 0 and leave the crate usable, only without a box.
    EXPECT_EQ(crate->init(500, 0, 0, 0, 0, 0, kPropCarriable, 0, -1), 0);
    // Failing is switched off again at once, so the calls below run with a working allocator and
    // only the missing box is on trial.
    setAllocationFailureAfter(-1);
    EXPECT_EQ(crate->collisionBox, nullptr);
    // These three calls must cope with a null box. Linking without one has to leave
    // collisionLinked at 0, or the record and later unlinking would count on a box that does not
    // exist.
    crate->linkCollision();
    crate->updateCollisionBox();
    crate->update();
    EXPECT_EQ(crate->collisionLinked, 0);
    EXPECT_FALSE(blocked(500, 0, 30));
    EXPECT_EQ(crate->canStandAt(worldToFixed(500), 0, worldToFixed(50)), 1) << "the small cube";
}

// ---- Idle behaviours --------------------------------------------------------------------------

TEST_F(PropTest, ACrateNearTheGroundStaysAndFurtherUpItFalls) {
    // The threshold is inclusive: at z 30 the crate keeps its place and stays at 30 without being
    // snapped down, while at 31 it lets go and ends at 0.
    spawnLevel({propItem(500, 0, 0, kCrateModel, kPropFallingCrate)});
    Prop& crate = *prop(0);
    const struct {
        int32_t z;
        bool stays;
    } cases[] = {{0, true}, {29, true}, {30, true}, {31, false}, {300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        crate.state = kPropIdle;
        crate.z = c.z;
        crate.update();
        EXPECT_EQ(crate.state, c.stays ? kPropIdle : kPropInFlight);
        // The box leaves the world in the same tick the fall begins, so the falling crate is not
        // held up by itself. It is linked again on landing, as the last check of the loop shows.
        EXPECT_EQ(crate.collisionLinked, c.stays ? 1 : 0);
        // Sixty ticks bound the fall, so a crate that never lands fails the next check instead of
        // hanging the run.
        for (int32_t t = 0; t < 60 && crate.state != kPropIdle; t++) crate.update();
        EXPECT_EQ(crate.state, kPropIdle) << "it has landed";
        EXPECT_EQ(crate.z, c.stays ? c.z : 0);
        EXPECT_EQ(crate.collisionLinked, 1);
    }
}

TEST_F(PropTest, AJarBreaksUnderTheHeroOnFootOrFalling) {
    const struct {
        int32_t heroState;
        bool breaks;
    } cases[] = {{HeroStand, true}, {HeroWalk, true}, {HeroRun, true}, {HeroFall, true}, {HeroFightStand, false},
                 {HeroCrouch, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heroState);
        // A jar that has broken is out for good, so each case gets a freshly spawned level and
        // drops it at the end.
        spawnLevel({propItem(500, 0, 0, kJarModel, kPropJar)});
        Prop& jar = *prop(0);
        hero().state = c.heroState;
        // The hero stands 40 from the jar's middle, near enough in all six cases, so his state
        // alone decides whether it breaks.
        placeHero(460, 0);
        // The pending sound is shared with earlier cases. Setting it to -1 makes the later check
        // see only what this update asked for.
        gPendingSoundId.store(-1);
        jar.update();
        EXPECT_EQ(jar.state, c.breaks ? kPropPlayToEnd : kPropIdle);
        EXPECT_EQ((jar.flags & kEntityTakenOut) != 0, c.breaks);
        EXPECT_EQ(jar.brokenPart, c.breaks ? 1 : 0);
        EXPECT_EQ(jar.collisionLinked, c.breaks ? 0 : 1);
        EXPECT_EQ(pool().props[0].isLive(), c.breaks) << "its loot";
        EXPECT_EQ(gPendingSoundId.load(), c.breaks ? 15 : -1);
        resetLevel();
    }
}

TEST_F(PropTest, ABrokenJarPlaysOutFadesAndLeavesPlay) {
    spawnLevel({propItem(500, 0, 0, kJarModel, kPropJar)});
    Prop& jar = *prop(0);
    jar.breakApart();
    int32_t ticks = 0;
    // breakApart() only starts the breaking: the jar stays live while its animation plays and its
    // debris fades, and update() is what finally takes it out of play. The bound of 100 keeps a
    // jar that never ends from looping forever.
    while (jar.isLive() && ticks < 100) {
        jar.update();
        ticks++;
    }
    EXPECT_FALSE(jar.isLive());
    EXPECT_EQ(jar.fadeLevel, kFadeOpaque) << "ready to come back";
    EXPECT_EQ(jar.fadeStep, 0);
    EXPECT_GE(ticks, 16) << "its debris fades for sixteen ticks";
    EXPECT_FALSE(blocked(500, 0, 10));
}

TEST_F(PropTest, ABombBlastsWhenItsFuseRunsOutOrNinetyNineTicksAfterAFuseOfZero) {
    spawnLevel({});
    // The cases fit a timer that drops by one a tick and blasts on reaching 0, or once it is at
    // -99 or below. A fuse of 1 reaches 0 in one tick, 0 needs 99 ticks to reach -99, -50 needs
    // 49, and -99 goes to -100 on its first tick.
    const struct {
        int32_t fuse, ticks;
    } cases[] = {{0, 99}, {1, 1}, {30, 30}, {-50, 49}, {-99, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuse);
        Prop& bomb = *spare(kBombGroup);
        Prop& blast = *spare(kOneShotGroup);
        // The spare may still be playing the blast of the case before. It is taken out first so
        // that its being live at the end can only come from this bomb.
        blast.leavePlay();
        bomb.flags |= kEntityLive;
        bomb.state = kPropIdle;
        bomb.timer = c.fuse;
        bomb.owner = nullptr;
        // Runs one tick fewer than the fuse needs, so the bomb can be checked as still waiting
        // before the single update that must set it off.
        for (int32_t t = 1; t < c.ticks; t++) bomb.update();
        EXPECT_TRUE(bomb.isLive());
        EXPECT_FALSE(blast.isLive());
        bomb.update();
        EXPECT_FALSE(bomb.isLive());
        EXPECT_TRUE(blast.isLive()) << "the one-shot animation plays the blast";
    }
}

TEST_F(PropTest, ACheckpointMarkerFadesAndRunsItsScriptInItsBand) {
    LevelDataFile::Item marker = propItem(0, 0, 100, 0, kPropCheckpoint);
    marker.shape = 2;
    marker.size1 = 100;
    marker.size2 = 100;
    marker.script = 0;
    // The marker lies at z 100. A height of 150 makes a band from 100 to 250 whose top is
    // exclusive. The hero reaches from his feet to 180 above them: at -80 his head only touches
    // 100 and nothing happens, at -79 it is at 101 and the marker fires. A height of -150 turns
    // the band to -50 up to 100.
    const struct {
        const char* name;
        int16_t height;
        int32_t heroX, heroZ;
        uint32_t flags;
        bool fires;
    } cases[] = {
        {"in the band", 150, 0, 150, 0, true},
        {"at its top", 150, 0, 250, 0, false},
        {"his head below it", 150, 0, -80, 0, false},
        {"his head in it", 150, 0, -79, 0, true},
        {"a band downward", -150, 0, -40, 0, true},
        {"beside it", 150, 150, 150, 0, false},
        {"flagged off", 150, 0, 150, kEntityScriptFlag, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The third number of the item's list is the height of the band, and it has to be in place
        // before the spawn below reads the item.
        marker.listA[2] = c.height;
        spawnLevel({marker}, {scriptSetting(1)});
        Prop& p = *prop(0);
        EXPECT_EQ(p.meshCount, 0) << "drawn with the level's marker models";
        p.flags |= c.flags;
        // Cleared after the spawn, so a 1 found later was written by the marker's own script.
        level().scriptFlagByte = 0;
        placeHero(c.heroX, 0, c.heroZ);
        gPendingSoundId.store(-1);
        p.update();
        EXPECT_EQ(p.state, c.fires ? kPropFadeOut : kPropIdle);
        EXPECT_EQ(level().scriptFlagByte, c.fires ? 1 : 0);
        EXPECT_EQ(gPendingSoundId.load(), c.fires ? 0 : -1);
        resetLevel();
    }
}

TEST_F(PropTest, ATargetGoesWhenAThrownKnifeComesNear) {
    LevelDataFile::Item target = propItem(500, 0, 100, 0, kPropTarget);
    target.script = 0;
    spawnLevel({target}, {scriptSetting(1)});
    Prop& t = *prop(0);
    // The fourth knife of the group is used rather than the first, so the target has to look
    // through the group and not just at its first slot.
    Prop& knife = *spare(kKnifeGroup, 3);
    // The reach is exclusive: a live knife 100 away does nothing, one 99 away hits, and a knife
    // out of play at 99 is ignored. The three cases share one target, so the hit has to come last.
    const struct {
        int32_t dx;
        bool live, hits;
    } cases[] = {{100, true, false}, {99, false, false}, {99, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        knife.flags = c.live ? knife.flags | kEntityLive : knife.flags & ~kEntityLive;
        knife.x = 500 + c.dx;
        knife.y = 0;
        knife.z = 100;
        t.update();
        EXPECT_EQ(t.isLive(), !c.hits);
        EXPECT_EQ(level().scriptFlagByte, c.hits ? 1 : 0);
    }
    // The hit target is no longer live although its state is the one that plays an animation to
    // its end.
    EXPECT_EQ(t.state, kPropPlayToEnd);
}

// ---- Flights ----------------------------------------------------------------------------------

TEST_F(PropTest, AThrownCrateBelowTenMetresLeavesPlay) {
    spawnLevel({propItem(500, 0, 0, kCrateModel, kPropCarriable)});
    Prop& crate = *prop(0);
    // The crate's own box is taken out before the flight, since a linked box would stand in its
    // way.
    crate.unlinkCollision();
    const struct {
        int32_t z;
        bool stays;
    // At -10 m it lands on the ground the level answers where it has none.
    } cases[] = {{-900, true}, {-1000, true}, {-1001, false}, {-2000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        // A case that let the crate drop out of the world cleared this flag, so it is set again
        // before the next one.
        crate.flags |= kEntityLive;
        // Off the floor: nothing below.
        crate.setPosition(5000, 0, c.z);
        crate.velocity = Vec3{};
        crate.state = kPropInFlight;
        crate.update();
        EXPECT_EQ(crate.isLive(), c.stays);
        // Starting from rest 1 m above the missing ground, the crate must already be lower after
        // one tick. At -1000 it has nowhere further to go, so the check is limited to this case.
        if (c.z == -900) {
            EXPECT_LT(crate.physPosition.z, worldToFixed(c.z)) << "it falls on";
        }
    }
}

TEST_F(PropTest, AThrownCrateBreaksJarsAndSnakesAndCrushesACharacter) {
    spawnLevel({propItem(0, 0, 0, kCrateModel, kPropCarriable), propItem(90, 0, 0, kJarModel, kPropJar),
                itemAt(20, 0, 90, 0, {0, 0}), propItem(200, 0, 0, kJarModel, kPropJar)});
    // Everything is judged from the crate at the origin: a jar and a snake 90 away and a guard 100
    // away are within its reach, and the second jar at 200 is not.
    Npc* guard = spawn(0, 0, 0, -100);
    const int32_t before = guard->health;
    ASSERT_GT(before, 0);
    Prop& crate = *prop(0);
    crate.unlinkCollision();
    crate.setPosition(0, 0, 50);
    // The crate has no speed of its own, so what breaks does so by being near a crate in flight
    // and not by being run through.
    crate.velocity = Vec3{0, 0, 0};
    crate.state = kPropInFlight;
    crate.update();
    EXPECT_TRUE(prop(1)->flags & kEntityTakenOut);
    EXPECT_EQ(prop(2)->state, kPropPlayThenLeave) << "the snake dies";
    EXPECT_FALSE(prop(3)->flags & kEntityTakenOut) << "out of reach";
    // Crushing takes whatever health he has, not a fixed amount, which is why the test only asks
    // that he had some before.
    EXPECT_EQ(guard->health, 0);
    EXPECT_EQ(guard->state, kNpcDying);
    EXPECT_EQ(guard->currentAnimationId(), 103) << "crushed";
}

TEST_F(PropTest, AThrownCrateSlowsThenStopsAtAWall) {
    spawnLevel({propItem(0, 0, 0, kCrateModel, kPropCarriable)});
    floorWith({boxOf(metres(3), metres(4), -metres(2), metres(2), 0, metres(3))});
    Prop& crate = *prop(0);
    crate.unlinkCollision();
    crate.setPosition(0, 0, 100);
    crate.velocity = Vec3{16 * 1024, 0, 0};
    crate.state = kPropInFlight;
    crate.update();
    // The step is taken at the old speed and the slowing comes after it: 16384 is a quarter of a
    // metre in 16.16, so x becomes 25, and only then is the speed cut to 15360.
    EXPECT_EQ(crate.velocity.x, 15 * 1024) << "15/16 of its speed";
    EXPECT_EQ(crate.x, 25);
    // One below -16384 tells the two roundings apart: 15/16 of -16385 is about -15360.9, which a
    // division cuts to -15360 and an arithmetic shift would take down to -15361.
    crate.velocity.x = -16 * 1024 - 1;
    crate.update();
    EXPECT_EQ(crate.velocity.x, -15360) << "rounded toward zero";
    crate.velocity.x = 8 * 4096;
    for (int32_t t = 0; t < 200 && crate.state != kPropIdle; t++) crate.update();
    EXPECT_EQ(crate.state, kPropIdle) << "it stopped at the wall and fell";
    // The crate meets the world with two thirds of its box, so its half width of 50 counts as 33.
    // Its middle therefore has to stay below 267 to keep that edge out of the wall at 300.
    EXPECT_LT(crate.x + crate.localBox[1] * 2 / 3, 300);
    EXPECT_EQ(crate.collisionLinked, 1);
}

// On its way a prop may be saved anywhere with any speed: whatever it is
// given, its flight ends at the edge of the world, every tick inside 32
// bits (the sanitizer build sees any overflow on the way).
TEST_F(PropTest, AFlightOfAnySpeedStopsAtTheEdgeOfTheWorld) {
    spawnLevel({propItem(0, 0, 0, kCrateModel, kPropCarriable)});
    Prop& crate = *prop(0);
    crate.unlinkCollision();
    // The edge is in 16.16 and the starting place in world units, 100 short of the same limit, so
    // the first tick already has to be stopped there.
    const int32_t edge = static_cast<int32_t>(kSafeExtent);
    const int32_t near = static_cast<int32_t>(kSafeWorldExtent) - 100;
    crate.setPosition(near, -near, near);
    // Added to a place this near the edge, such speeds would leave the 32-bit range in one tick,
    // so the sum must be limited before it is stored in 32 bits.
    crate.velocity = Vec3{INT32_MAX, INT32_MIN, INT32_MAX};
    crate.state = kPropInFlight;
    // Further ticks go on pushing against the edge. The place must stay there and neither wrap
    // round nor creep past it.
    for (int32_t t = 0; t < 4 && !HasFatalFailure(); t++) {
        crate.update();
        for (int32_t w : {crate.physPosition.x, crate.physPosition.y, crate.physPosition.z})
            ASSERT_TRUE(LevelBounds::safe(w)) << "tick " << t;
    }
    EXPECT_EQ(crate.physPosition.x, edge);
    EXPECT_EQ(crate.physPosition.y, -edge);
    EXPECT_EQ(crate.physPosition.z, edge);
    EXPECT_EQ(crate.x, fixedToWorld(edge));
}

TEST_F(PropTest, ASlidingObjectBreaksABreakableOrSetsOffATrap) {
    LevelDataFile::Item trapItem = itemAt(19, 1000, 0, 0, {kTrapBaseModel, kTrapMechanismModel});
    trapItem.shape = 1;
    trapItem.size1 = 100;
    const struct {
        const char* name;
        int32_t fromX;
        bool breaks, setsOff;
    } cases[] = {{"beside the breakable", 440, true, false},
                 {"into the breakable's box", 400, true, false},
                 {"into the trap's area", 950, false, true},
                 {"on open ground", -500, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spawnLevel({propItem(500, 0, 0, kJarModel, kPropBreakable), trapItem});
        // The trap is armed by hand, so the test does not depend on the state the spawner leaves
        // it in.
        level().shootableTraps[0]->state = kTrapArmed;
        Prop& slider = *launch(kSlidingGroup, &hero(), Vec3{c.fromX, 0, 20}, Vec3{worldToFixed(100), 0, 0});
        slider.update();
        EXPECT_EQ((prop(0)->flags & kEntityTakenOut) != 0, c.breaks);
        EXPECT_EQ(level().shootableTraps[0]->state, c.setsOff ? kTrapSetOff : kTrapArmed);
        // The slider is used up by whatever it meets and stays live only where it met nothing.
        EXPECT_EQ(slider.isLive(), !c.breaks && !c.setsOff);
        resetLevel();
    }
}

TEST_F(PropTest, AGuardsArrowThatMeetsAWallCanStillHitTheHeroBeforeIt) {
    spawnLevel({});
    // A wall from 0.5 m to 2 m along x.
    floorWith({boxOf(metres(1) / 2, metres(2), -metres(2), metres(2), 0, metres(3))});
    // The guard stands 6 m to the side, off the arrow's line along y 0, so as its owner he plays
    // no part in the flight itself.
    Npc* guard = spawn(0, 0, -600, 0);
    const struct {
        const char* name;
        int32_t heroX, heroState, heroFacing;
        bool ownGuard, hurt;
    } cases[] = {
        {"before the wall", 0, HeroStand, 1024, true, true},
        {"behind the wall", 300, HeroStand, 1024, true, false},
        {"the hero's own arrow", 0, HeroStand, 1024, false, false},
        {"blocked while aiming", 0, HeroRangedAim, 3072, true, false},
        {"aiming the other way", 0, HeroRangedAim, 1024, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placeHero(c.heroX, 0);
        hero().state = c.heroState;
        hero().facing = c.heroFacing;
        hero().setHealth(hero().maxHealth());
        gPendingSoundId.store(-1);
        // One tick would carry the arrow from -200 to 100, past the hero at 0 and into the wall at
        // 50. The part of the step before the wall must still be searched for the hero, while one
        // standing at 300 behind it goes unhurt.
        Prop& arrow = *launch(kArrowGroup, c.ownGuard ? static_cast<Entity*>(guard) : &hero(), Vec3{-200, 0, 100},
                              Vec3{3 * 65536, 0, 0});
        arrow.heading = 1024;
        arrow.update();
        EXPECT_FALSE(arrow.isLive());
        EXPECT_EQ(hero().health, hero().maxHealth() - (c.hurt ? 25 : 0));
        // The arrow flies at heading 1024, along +x. A hero aiming at 3072 looks straight at it
        // and turns it away; aiming at 1024 he has his back to it and takes the 25.
        if (c.heroState == HeroRangedAim && !c.hurt) {
            EXPECT_EQ(gPendingSoundId.load(), 31) << "deflected";
        }
        if (!c.hurt && c.heroState == HeroStand) {
            EXPECT_NEAR(arrow.x, 50, 1) << "it stops at the wall";
        }
    }
}

TEST_F(PropTest, ProjectilesFlyAsFarAsTheirRange) {
    spawnLevel({});
    Npc* guard = spawn(0, 0, 0, 1500);
    Npc* unique = spawn(22, 0, 0, 1800);
    ASSERT_EQ(level().uniqueNpc, unique);
    // The range is how far the prop is from its owner, and the limit itself still counts as
    // inside. A knife reaches 600 for the guard and 2500 for the unique character, an arrow 2500
    // and a bomb 1300.
    const struct {
        int32_t group;
        Npc* by;
        int32_t distance;
        bool flies;
    } cases[] = {{kKnifeGroup, guard, 600, true},  {kKnifeGroup, guard, 601, false}, {kKnifeGroup, unique, 2500, true},
                 {kKnifeGroup, unique, 2501, false}, {kArrowGroup, guard, 2500, true},  {kArrowGroup, guard, 2501, false},
                 {kBombGroup, guard, 1300, true},  {kBombGroup, guard, 1301, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << " " << c.distance);
        spare(kOneShotGroup)->leavePlay();
        // The prop is set down at its distance with no speed, so the first tick judges the range
        // alone. It hangs 600 up, yet the knife at 600 flies on although the slanted distance is
        // about 849: height does not count.
        Prop& p = *launch(c.group, c.by, Vec3{c.by->x + c.distance, c.by->y, 600}, Vec3{0, 0, 0});
        p.update();
        EXPECT_EQ(p.isLive(), c.flies);
        if (c.group == kBombGroup) {
            EXPECT_EQ(spare(kOneShotGroup)->isLive(), !c.flies) << "a bomb blasts at its range";
        }
        p.leavePlay();
    }
}

TEST_F(PropTest, WhatAnArrowOrAKnifeDoesToACharacter) {
    spawnLevel({});
    Npc* thrower = spawn(0, 0, -300, 300);
    Npc* unique = spawn(22, 0, -2000, 500);
    placeHero(-300, 0);
    const struct {
        const char* name;
        int32_t group;
        Npc* by;  // null: the hero
        uint32_t flags;
        int32_t damage;
        bool marked, noise, stops;
    } cases[] = {
        {"the hero's arrow", kArrowGroup, nullptr, 0, -1, true, false, true},
        {"the hero's knife", kKnifeGroup, nullptr, 0, 40, false, true, true},
        {"a guard's knife flies past", kKnifeGroup, thrower, 0, 0, false, false, false},
        {"the unique character's knife", kKnifeGroup, unique, 0, 1000, true, true, true},
        {"an arrow on the blast-immune", kArrowGroup, nullptr, kEntityBlastImmune, 0, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case shoots at a new guard, because the one before may be dead, hurt or marked.
        Npc* target = spawn(0, 0, 0, 0);
        target->flags |= c.flags;
        target->heading = 1024;
        target->noisy = 1;
        level().alarm->count = 0;
        const int32_t health = target->health;
        Entity* by = c.by ? static_cast<Entity*>(c.by) : &hero();
        // The step goes from -100 to 50 and so crosses the target at 0 within the single update. A
        // knife he is not open to must come out on the other side still live.
        Prop& p = *launch(c.group, by, Vec3{-100, 0, 100}, Vec3{worldToFixed(150), 0, 0});
        p.update();
        EXPECT_EQ(p.isLive(), !c.stops);
        p.leavePlay();
        // A damage of -1 in the table stands for all the health he has, so the arrow's case holds
        // whatever the guard starts with.
        const int32_t taken = c.damage < 0 ? health : c.damage;
        EXPECT_EQ(target->health, std::max(0, health - taken));
        EXPECT_EQ((target->flags & kEntityProjectileHit) != 0, c.marked);
        ASSERT_EQ(level().alarm->count, c.noise ? 1 : 0);
        if (c.noise) {
            // 50 in front of him: (0, -50) turned by his heading.
            EXPECT_EQ(level().alarm->noises[0].kind, 4);
            // His heading of 1024 is a quarter turn, which takes (0, -50) to (50, 0).
            EXPECT_EQ(level().alarm->noises[0].x, 50);
            EXPECT_EQ(level().alarm->noises[0].y, 0);
        }
        // The target is taken out of play by hand. Left live at the origin, it could catch the
        // shot meant for the next case's guard.
        target->flags &= ~kEntityLive;
    }
}

TEST_F(PropTest, TheHerosArrowPastTheAimedCharacterHitsHimAndClearsTheAim) {
    spawnLevel({});
    Npc* aimed = spawn(0, 0, 1000, 0);
    placeHero(0, 0);
    level().lockedTarget = aimed;
    Prop& arrow = *launch(kArrowGroup, &hero(), Vec3{700, 0, 100}, Vec3{worldToFixed(200), 0, 0});
    arrow.update();
    EXPECT_TRUE(arrow.isLive()) << "still short of him";
    // The first step of 200 ends at 900, short of the aimed character at 1000. The second ends at
    // 1100, beyond him, and passing him has to count as the hit.
    EXPECT_EQ(arrow.x, 900);
    EXPECT_EQ(level().lockedTarget, aimed);
    arrow.update();
    EXPECT_FALSE(arrow.isLive());
    // The aim must be let go with the hit, since the character it points to is now dead.
    EXPECT_EQ(level().lockedTarget, nullptr);
    EXPECT_EQ(aimed->health, 0);
    EXPECT_TRUE(aimed->flags & kEntityProjectileHit);
}

// ---- The snake --------------------------------------------------------------------------------

TEST_F(PropTest, ASnakeRisesForAHeroWhoIsNotCalmWithin500) {
    spawnLevel({itemAt(20, 0, 0, 0, {0, 1024})});
    Prop& snake = *prop(0);
    // The distance is exclusive, so 499 wakes the snake and 500 does not. Moving is not enough by
    // itself: with the walk mode set, neither walking nor running at 400 rouses it, and a hero who
    // stands is left alone even at 100.
    const struct {
        int32_t heroState;
        uint32_t modes;
        int32_t distance;
        bool rises;
    } cases[] = {{HeroWalk, kHeroWalkMode, 400, false}, {HeroWalk, 0, 400, true},  {HeroRun, kHeroWalkMode, 400, false},
                 {HeroRun, 0, 499, true},               {HeroWalk, 0, 500, false}, {HeroStand, 0, 100, false},
                 {HeroFightStand, 0, 100, false},       {HeroJump, 0, 300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heroState << " " << c.modes << " " << c.distance);
        // The state is put back so that each case asks whether a hidden snake rises, not whether a
        // raised one stays up.
        snake.state = kPropSnakeHidden;
        hero().state = c.heroState;
        hero().modeFlags = c.modes;
        placeHero(-c.distance, 0);
        snake.update();
        EXPECT_EQ(snake.state, c.rises ? kPropSnakeRaised : kPropSnakeHidden);
    }
    // Beyond 2000 a raised snake hides at once.
    placeHero(-2001, 0);
    // The last case of the table left the snake raised, which is the state this check needs.
    snake.update();
    EXPECT_EQ(snake.state, kPropSnakeHidden);
    EXPECT_EQ(snake.animation->animationId, 3);
}

TEST_F(PropTest, ASnakeThatBitAGuardKeepsHimAsItsTarget) {
    // Facing along +x: its heading less a quarter turn.
    spawnLevel({itemAt(20, 0, 0, 0, {0, 1024})});
    Prop& snake = *prop(0);
    Npc* guard = spawn(0, 0, 60, 0);
    guard->weaponDrawn = 1;
    // The hero is kept 10 m behind and standing still, so the guard 60 in front is the one the
    // snake strikes at.
    placeHero(-1000, 0);
    hero().state = HeroStand;
    for (int32_t t = 0; t < 60 && guard->health > 0; t++) snake.update();
    ASSERT_EQ(guard->health, 0);
    // The snake keeps its target in owner, the field that names the thrower on other props. It
    // stays set after the guard's death, and the second half of the test rests on that.
    EXPECT_EQ(snake.owner, guard);
    EXPECT_EQ(guard->weaponDrawn, 0);
    EXPECT_EQ(guard->state, kNpcDying);
    EXPECT_EQ(guard->currentAnimationId(), 64) << "the plain death";

    // The hero steps in front of it: its strikes still go to the guard.
    for (int32_t t = 0; t < 60 && snake.state != kPropSnakeRaised; t++) snake.update();
    placeHero(50, 10);
    hero().setHealth(hero().maxHealth());
    // The guard gets his health back so that a second bite can be seen in it. His earlier death
    // does not free the snake from its target.
    guard->setHealth(guard->maxHealth());
    int32_t striking = 0;
    for (int32_t t = 0; t < 40; t++) {
        // The state is read before the update because the update may end the strike. The count is
        // then the number of ticks that began in the striking state, which are the ones that drain
        // the hero.
        if (snake.state == kPropSnakeStriking) striking++;
        snake.update();
    }
    EXPECT_GT(striking, 0);
    EXPECT_EQ(guard->health, 0) << "bitten again";
    EXPECT_EQ(snake.owner, guard);
    // Only the drain of each striking tick, never the bite of 50.
    EXPECT_EQ(hero().health, std::max(0, hero().maxHealth() - 10 * striking));
}

TEST_F(PropTest, WithoutATargetTheSnakeBitesTheHero) {
    spawnLevel({itemAt(20, 0, 0, 0, {0, 1024})});
    Prop& snake = *prop(0);
    placeHero(50, 10);
    hero().state = HeroWalk;
    hero().setHealth(hero().maxHealth());
    for (int32_t t = 0; t < 10 && snake.state != kPropSnakeStriking; t++) snake.update();
    ASSERT_EQ(snake.state, kPropSnakeStriking);
    // One strike: one bite of 50, and 10 every tick it lasts.
    int32_t striking = 0;
    // Counts the ticks of this one strike so the sum can follow its length: a strike of three
    // ticks, say, costs 50 + 30 = 80. The limit of 20 only guards against a strike that never
    // ends.
    while (snake.state == kPropSnakeStriking && striking < 20) {
        striking++;
        snake.update();
    }
    EXPECT_EQ(hero().health, hero().maxHealth() - 50 - 10 * striking);
}

TEST_F(PropTest, ABrokenSnakeDiesAndLeavesPlay) {
    spawnLevel({itemAt(20, 0, 0, 0, {0, 1024})});
    Prop& snake = *prop(0);
    gPendingSoundId.store(-1);
    snake.breakApart();
    EXPECT_EQ(snake.state, kPropPlayThenLeave);
    EXPECT_EQ(snake.animation->animationId, 5);
    EXPECT_EQ(gPendingSoundId.load(), 33);
    // Nothing else takes the snake out: its dying animation has to run to the end under update()
    // before it leaves play.
    for (int32_t t = 0; t < 40 && snake.isLive(); t++) snake.update();
    EXPECT_FALSE(snake.isLive());
}

// ---- Drawing ----------------------------------------------------------------------------------

TEST_F(PropTest, EachKindDrawsItsParts) {
    // A pickup of size n draws parts 2n and 2n + 1, so size 2 gives 4 and 5, and a size past 4 is
    // drawn with 8 and 9. Jars and the plain kinds keep brokenPart after the draw, but the crate's
    // extra part is shown for one draw and its mark goes back to 0.
    const struct {
        const char* name;
        int32_t kind, variant, brokenPart;
        std::vector<int32_t> parts;
        int32_t brokenAfter;
    } cases[] = {
        {"a health pickup of size 2", kPropHealth, 2, 0, {4, 5}, 0},
        {"a size past 4 drawn as 4", kPropHealth, 9, 0, {8, 9}, 0},
        {"an intact jar", kPropJar, 0, 0, {0}, 0},
        {"a broken jar", kPropJar, 0, 1, {1, 2, 3}, 1},
        {"a crate with its extra part", kPropCarriable, 0, 2, {0, 2}, 0},
        {"a crate", kPropFallingCrate, 0, 0, {0}, 0},
        {"anything else", kPropSliding, 0, 1, {0, 1, 2, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spawnLevel({});
        Prop* p = place<Prop>(kListProps, 0, 0, 0);
        p->classMask = c.kind;
        p->variant = c.variant;
        p->brokenPart = c.brokenPart;
        p->scale = 256;
        p->fadeLevel = 20 << 8;
        std::vector<int32_t> drawn;
        p->meshes = allocZeroedArray<MeshInstance*>(10);
        // Ten parts cover the five pickup sizes at two apiece; the other kinds here need four.
        p->meshCount = c.kind == kPropHealth ? 10 : 4;
        for (int16_t i = 0; i < (c.kind == kPropHealth ? 10 : 4); i++)
            p->meshes[i] = createZeroed<RecordingPart>(i, &drawn);
        p->render(*renderer);
        EXPECT_EQ(drawn, c.parts);
        EXPECT_EQ(p->brokenPart, c.brokenAfter);
        // The fade level holds its whole part above eight bits, so 20 << 8 reads as 20. The part
        // gets the distance from 31, here 11, shifted to bit 12 of its drawing word.
        EXPECT_EQ(static_cast<RecordingPart*>(p->meshes[c.parts[0]])->lastWord, (31u - 20) << 12 | 0x2000000);
        resetLevel();
    }
}

// ---- The saved record -------------------------------------------------------------------------

TEST_F(PropTest, AnUnchangedRecordIsShortAndLoadsBackAsItWas) {
    spawnLevel({propItem(500, 0, 0, kJarModel, kPropJar)});
    // Gathers the fields a load may touch into one list so a single comparison covers them. The
    // order matters: entry 11 is collisionLinked, which is changed by position below.
    const auto snapshot = [](const Prop& p) {
        return std::vector<int64_t>{p.state,           p.timer,           static_cast<int64_t>(p.flags),
                                    p.x,               p.y,               p.z,
                                    p.heading,         p.physPosition.x,  p.physPosition.z,
                                    p.scale,           p.variant,         p.collisionLinked,
                                    p.changed,         p.hiddenByScript,  reinterpret_cast<intptr_t>(p.owner)};
    };
    const struct {
        const char* name;
        bool owned, outOfPlay;
        // An owner adds 4 bytes for his slot, and a prop out of play writes 5 bytes and nothing
        // more. That case comes last because the jar is not put back into play afterwards.
        size_t size;
    } cases[] = {{"live", false, false, 15}, {"with an owner", true, false, 19}, {"out of play", false, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prop& jar = *prop(0);
        jar.owner = c.owned ? static_cast<Entity*>(&hero()) : nullptr;
        if (c.outOfPlay) jar.leavePlay();
        std::vector<int64_t> before = snapshot(jar);
        // Out of play, its box leaves the world.
        if (c.outOfPlay) before[11] = 0;
        const std::vector<uint8_t> record = recordOf(jar);
        EXPECT_EQ(record.size(), c.size);
        loadRecord(jar, record);
        EXPECT_EQ(snapshot(jar), before);
        EXPECT_EQ(blocked(500, 0, 10), !c.outOfPlay);
    }
}

TEST_F(PropTest, ABrokenJarComesBackGoneAndBlocksNothing) {
    spawnLevel({propItem(500, 0, 0, kJarModel, kPropJar), propItem(-500, 0, 0, kJarModel, kPropJar)});
    Prop& broken = *prop(0);
    broken.breakApart();
    for (int32_t t = 0; t < 100 && broken.isLive(); t++) broken.update();
    ASSERT_FALSE(broken.isLive());
    // The other jar stands in for the same jar of a freshly loaded level.
    Prop& fresh = *prop(1);
    ASSERT_TRUE(blocked(-500, 0, 10));
    // The short record of a prop out of play says nothing about a box, so the load itself has to
    // take the standing jar's box out of the world.
    loadRecord(fresh, recordOf(broken));
    EXPECT_FALSE(fresh.isLive());
    EXPECT_EQ(fresh.collisionLinked, 0);
    EXPECT_FALSE(blocked(-500, 0, 10));
}

TEST_F(PropTest, AChangedRecordCarriesTheFlightAndTheBox) {
    spawnLevel({propItem(500, 0, 0, kCrateModel, kPropCarriable), propItem(-500, 0, 0, kCrateModel, kPropCarriable)});
    Prop& moved = *prop(0);
    // Unlinking marks the crate changed, and this is what makes recordOf() write the long form
    // with place and flight.
    moved.unlinkCollision();
    moved.setPosition(700, 20, 300);
    moved.heading = 1500;
    moved.velocity = Vec3{1, -2, 3};
    moved.state = kPropInFlight;
    moved.timer = 77;
    moved.scale = 32;
    const std::vector<uint8_t> record = recordOf(moved);
    // The 15 common bytes are followed by the timer and the scale (8), then place, velocity and
    // acceleration in 16.16 (36), then x, y, z and the heading (16). The last byte is one that a
    // bomb's record does not have.
    EXPECT_EQ(record.size(), 15u + 8 + 36 + 16 + 1);
    Prop& other = *prop(1);
    loadRecord(other, record);
    EXPECT_EQ(other.x, 700);
    EXPECT_EQ(other.heading, 1500);
    EXPECT_EQ(other.velocity.z, 3);
    EXPECT_EQ(other.timer, 77);
    EXPECT_EQ(other.scale, 32);
    EXPECT_EQ(other.state, kPropInFlight);
    EXPECT_EQ(other.collisionLinked, 0);
    EXPECT_FALSE(blocked(-500, 0, 10));
    // Saved while linked, it links again at its new place.
    other.setPosition(-500, 0, 0);
    other.linkCollision();
    loadRecord(moved, recordOf(other));
    EXPECT_EQ(moved.collisionLinked, 1);
    EXPECT_TRUE(blocked(-500, 0, 10));
}

TEST_F(PropTest, EveryFrameOfABombThrownFromTheGroundOfNothingLoadsAndSavesAgain) {
    // The floor spans -20 m to 20 m; the hero stands on the ground of
    // nothing 100 m north of it, far beyond a prop's reach, and throws a
    // bomb north from his hand 1.5 m over his feet.
    Hero& h = heroOnTheGroundOfNothing();
    Prop& bomb = *spare(kBombGroup);
    bomb.flags |= kEntityLive;
    bomb.state = kPropIdle;
    bomb.owner = &h;
    bomb.timer = 0;
    h.carriedObject = h.heldObject = &bomb;
    h.boneVector = Vec3{};
    h.handPosition = Vec3{0, 0, 150};
    // Forward is -y before the turn by the hero's heading, so the speed goes in negative and his
    // half turn sends the bomb north.
    h.releaseCarriedObject(-h.itemThrowSpeed(), kItemThrowLift, 0);
    ASSERT_EQ(bomb.state, kPropInFlight);

    std::vector<std::vector<uint8_t>> records;
    int32_t top = bomb.physPosition.z;
    while (bomb.isLive() && bomb.state == kPropInFlight && records.size() < 100) {
        // Taken before the update, so the list starts with the very first frame of the throw.
        records.push_back(recordOf(bomb));
        top = std::max(top, bomb.physPosition.z);
        bomb.update();
    }
    EXPECT_GT(records.size(), 20u);
    // A prop at rest out here may lie no higher than a body's height over the missing ground. The
    // arc has to rise above that, or the frames would not show that a prop in flight has wider
    // limits.
    EXPECT_GT(top, kNoGround + kHeroHeight) << "the top of its arc lies over a body's height";
    EXPECT_GT(bomb.physPosition.y, worldToFixed(12000)) << "it flew north";
    for (size_t i = 0; i < records.size(); i++) {
        SCOPED_TRACE(i);
        // The records go back into the bomb after its flight is over, so each one must restore the
        // frame in full without leaning on what the bomb last held.
        ASSERT_TRUE(loadRecord(bomb, records[i]));
        EXPECT_EQ(recordOf(bomb), records[i]);
    }
}

TEST_F(PropTest, ABombOrFireballTakenUpWhereItsFlightEndedFarBelowLoadsAndSavesAgain) {
    // From the ground of nothing 100 m north of the floor the hero throws
    // north: the flight ends at its range far below, a fireball's blast
    // plays there, and the spare he takes into his hand next still lies
    // there. Their records load back to the same bytes.
    constexpr int32_t kFireballGroup = 4, kFireballBlastGroup = 6;
    Hero& h = heroOnTheGroundOfNothing();
    h.state = HeroStand;
    for (const auto& [item, group] : {std::pair{3, kBombGroup}, std::pair{4, kFireballGroup}}) {
        SCOPED_TRACE(item == 3 ? "a bomb" : "a fireball");
        Prop& thrown = *launch(group, &h, Vec3{h.x, h.y, h.z + 150}, Vec3{0, 23592, 28835});
        // launch() leaves the thrown object without a pull, so gravity is added here to give it
        // the falling arc of a real throw.
        thrown.acceleration.z = kPropGravity;
        for (int t = 0; t < 200 && thrown.isLive(); t++) thrown.update();
        ASSERT_FALSE(thrown.isLive()) << "it blasted at its range";
        // The ground of nothing is at -1000, so it ends below -3400, deeper than the -2400 at
        // which a crate at rest is still accepted.
        EXPECT_LT(thrown.z, fixedToWorld(kNoGround) - 2400) << "more than a prop's reach below the ground of nothing";
        Prop& blast = *spare(kFireballBlastGroup);
        if (group == kFireballGroup) {
            ASSERT_TRUE(blast.isLive());
            ASSERT_EQ(blast.state, kPropPlayToEnd);
            EXPECT_EQ(blast.z, thrown.z) << "it plays where the flight ended";
            const std::vector<uint8_t> record = recordOf(blast);
            ASSERT_TRUE(loadRecord(blast, record));
            EXPECT_EQ(recordOf(blast), record);
        }
        // Another throw waits for the blasts to play out.
        blast.leavePlay();
        spare(kOneShotGroup)->leavePlay();
        h.itemCounts[item] = 1;
        h.selectWeapon(item, 1);
        ASSERT_TRUE(h.startItemThrow(HeroPlaceItem, 345));
        // The spare that has just blasted is free again and is handed out a second time, still
        // holding the place where its flight ended.
        ASSERT_EQ(h.carriedObject, &thrown);
        EXPECT_EQ(thrown.state, kPropIdle);
        const std::vector<uint8_t> record = recordOf(thrown);
        ASSERT_TRUE(loadRecord(thrown, record));
        EXPECT_EQ(recordOf(thrown), record);
        // The object is put out of his hands before it leaves play, so he starts the next round of
        // the loop with nothing carried.
        h.releaseCarriedObject(0, 0, 1);
        thrown.leavePlay();
        h.state = HeroStand;
    }
}

TEST_F(PropTest, AChangedRecordOutOfTheLevelIsRefused) {
    // The floor spans -20 m to 20 m across at height 0: a prop at rest may
    // lie 14 m past it, down to 14 m under the ground of nothing (-10 m);
    // from 14 m under the ground of nothing to 1.8 m over it, anywhere across.
    // On its way it may be anywhere short of the 32-bit edge.
    spawnLevel({propItem(500, 0, 0, kCrateModel, kPropCarriable), propItem(-500, 0, 0, kCrateModel, kPropCarriable)});
    Prop& crate = *prop(0);
    crate.setPosition(700, 20, 300);
    crate.heading = 1500;
    const std::vector<uint8_t> record = recordOf(crate);
    ASSERT_EQ(record.size(), 76u);
    // Offsets into the long record: the state byte, the 16.16 place at 23 to 34 and the world
    // place from 59. The two places are separate words, and either one out of bounds has the
    // record refused.
    constexpr size_t kState = 5, kPhysX = 23, kPhysZ = 31, kX = 59, kZ = 67;
    // The state is always written, idle unless given, because it selects the limits: a prop at
    // rest is held near the floor or the ground of nothing, one in flight or launched is not.
    const auto patched = [&](std::initializer_list<std::pair<size_t, int32_t>> words, uint8_t state = kPropIdle) {
        std::vector<uint8_t> b = record;
        for (const auto& [at, v] : words) storeU32(b.data() + at, static_cast<uint32_t>(v));
        b[kState] = state;
        return b;
    };
    // The limits at rest come from 1400 of reach: 2000 + 1400 = 3400 across, -1000 - 1400 = -2400
    // down and 1400 up, with one unit more refused. Far out the top is -1000 + 180 = -820, so -819
    // is refused.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool fits;
    } cases[] = {
        {"as saved", record, true},
        {"14 m past the floor's edge", patched({{kX, 3400}}), true},
        {"past that, 10 m up", patched({{kX, 3401}, {kZ, 1000}, {kPhysZ, worldToFixed(1000)}}), false},
        {"its 16.16 copy far out", patched({{kPhysX, INT32_MAX}}), false},
        {"at rest 24 m down", patched({{kZ, -2400}, {kPhysZ, worldToFixed(-2400)}}), true},
        {"at rest deeper", patched({{kZ, -2401}}), false},
        {"at rest 14 m over the top", patched({{kZ, 1401}}), false},
        {"falling deep", patched({{kZ, -200000}, {kPhysZ, worldToFixed(-200000)}}, kPropInFlight), true},
        {"falling 10 m up, past the edge", patched({{kX, -3401}, {kZ, 1000}, {kPhysZ, worldToFixed(1000)}}, kPropInFlight),
         true},
        {"falling at the 32-bit edge", patched({{kPhysX, INT32_MAX}}, kPropInFlight), false},
        {"at rest far out on the ground of nothing", patched({{kX, 90000}, {kPhysX, worldToFixed(90000)}, {kZ, -1000},
                                                              {kPhysZ, worldToFixed(-1000)}}),
         true},
        {"far out 1.81 m over it", patched({{kX, 90000}, {kPhysX, worldToFixed(90000)}, {kZ, -819},
                                            {kPhysZ, worldToFixed(-819)}}),
         false},
        {"falling far out below it", patched({{kX, 90000}, {kPhysX, worldToFixed(90000)}, {kZ, -50000},
                                              {kPhysZ, worldToFixed(-50000)}},
                                             kPropInFlight),
         true},
        {"thrown high", patched({{kZ, 30000}, {kPhysZ, worldToFixed(30000)}}, kPropLaunched), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prop& other = *prop(1);
        // An accepted record moves this crate, so it is put back with its box before each case.
        // The checks after a refusal depend on this known place.
        other.setPosition(-500, 0, 0);
        other.linkCollision();
        other.updateCollisionBox();
        EXPECT_EQ(loadRecord(other, c.bytes), c.fits);
        // A refused record must leave the prop wholly as it was, its box included, and not half
        // overwritten with the values read so far.
        if (c.fits) continue;
        // Refused, it stands where the level put it.
        EXPECT_EQ(other.x, -500);
        EXPECT_EQ(other.z, 0);
        EXPECT_EQ(other.physPosition.x, worldToFixed(-500));
        EXPECT_TRUE(blocked(-500, 0, 10));
    }
}

TEST_F(PropTest, APropShownOrRestartedBeforeItMovedSavesWhereItStands) {
    // A floor from 30 m to 50 m along x and 40 m to 60 m along y: the origin
    // lies more than a prop's reach from it. A one-shot animation restarted
    // by a script, a crate hidden and shown again before its first tick and
    // a bomb restarted: each is marked changed where it was placed.
    destroyZeroed(level().collision);
    level().collision = createZeroed<CollisionWorld>();
    ASSERT_NE(level().collision, nullptr);
    // One cell 20 m wide with its corner at 30 m and 40 m. A prop saved with a place still at the
    // origin would lie too far from this floor to load again.
    const CollisionBlock floor = gridBlock(1, 1, metres(20), [](int, int) { return 0; }, metres(30), metres(40));
    ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(floor)), 0);
    placeHero(4000, 5000);
    spawnLevel({propItem(3500, 4500, 0, 66, kPropOneShotEven), propItem(4500, 5500, 0, kCrateModel, kPropCarriable),
                propItem(3600, 5600, 0, 61, kPropBomb)});
    const struct {
        const char* what;
        int32_t item;
        int32_t op;
    } cases[] = {
        {"a one-shot animation restarted", 0, kOpRestartProps},
        {"a crate shown again", 1, kOpShowProp},
        {"a bomb restarted", 2, kOpRestartProps},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prop& p = *prop(c.item);
        ASSERT_EQ(p.itemIndex, c.item);
        // The crate is first hidden with 0 and then shown with the 1 given below, so it is the
        // showing of a hidden prop that gets tested.
        if (c.op == kOpShowProp) {
            int16_t hide[2] = {static_cast<int16_t>(c.item), 0};
            ScriptCommand hidden{kOpShowProp, 2, hide};
            ASSERT_TRUE(runObjectCommand(level(), kOpShowProp, ScriptArgs{&hidden}));
        }
        int16_t args[2] = {static_cast<int16_t>(c.item), 1};
        ScriptCommand command{static_cast<int16_t>(c.op), 2, args};
        ASSERT_TRUE(runObjectCommand(level(), c.op, ScriptArgs{&command}));
        ASSERT_EQ(p.changed, 1);
        // A prop marked changed saves its 16.16 place as well. If that copy were not filled in
        // before the first tick, the record would hold the origin and be refused.
        EXPECT_EQ(p.physPosition, worldToFixed(Vec3{p.x, p.y, p.z}));
        const std::vector<uint8_t> record = recordOf(p);
        EXPECT_TRUE(loadRecord(p, record));
        EXPECT_EQ(recordOf(p), record);
    }
}

TEST_F(PropTest, AChangedRecordsNumbersAreHeldToWhatThePropCanHave) {
    spawnLevel({propItem(500, 0, 0, kCrateModel, kPropCarriable)});
    Prop& crate = *prop(0);
    crate.setPosition(700, 20, 0);
    const std::vector<uint8_t> crateRecord = recordOf(crate);
    ASSERT_EQ(crateRecord.size(), 76u);
    // A bomb lying on its fuse, a health pickup flying into the hero and a
    // collectible flying out of a chest, each changed.
    Prop& bomb = *spare(kBombGroup);
    bomb.flags |= kEntityLive;
    bomb.setPosition(100, 0, 0);
    // 505 is the longest fuse a record may carry, so the unpatched record already lies on the
    // limit tested below.
    bomb.timer = 505;
    const std::vector<uint8_t> bombRecord = recordOf(bomb);
    ASSERT_EQ(bombRecord.size(), 75u);
    ASSERT_EQ(pool().spawnHealth(200, 0, 0, 2, 0, 1), 0);
    Prop& health = pool().props[kPoolHealthFirst];
    health.state = kPropFlyToHero;
    health.timer = 10;
    const std::vector<uint8_t> healthRecord = recordOf(health);
    ASSERT_EQ(healthRecord.size(), 76u);
    ASSERT_EQ(pool().spawnFlyingCollectible(0, 0, 0, 100, 0, 0), 0);
    Prop& coin = pool().props[kPoolCollectibleFirst];
    const std::vector<uint8_t> coinRecord = recordOf(coin);

    const auto patched = [](std::vector<uint8_t> b, size_t at, int32_t v) {
        storeU32(b.data() + at, static_cast<uint32_t>(v));
        return b;
    };
    const auto patchedByte = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    // Both words come before the pickups' size byte, so they serve for all four records. That byte
    // at 23 moves what follows it by one, which is why the acceleration and heading offsets fit
    // only the crate and the bomb.
    constexpr size_t kTimer = 15, kScale = 19;
    // The crate's (and the bomb's) acceleration and heading; the pickups
    // carry their size byte first.
    constexpr size_t kAccX = 47, kAccZ = 55, kHeading = 71, kSize = 23;
    // Loads the patched record and hands back one field. A number out of range must not refuse the
    // record, only be brought to the nearest one the prop can have.
    const auto got = [](Prop& p, const std::vector<uint8_t>& b, int32_t Prop::*field) {
        EXPECT_TRUE(loadRecord(p, b));
        return p.*field;
    };
    const auto acceleration = [](Prop& p, const std::vector<uint8_t>& b) {
        EXPECT_TRUE(loadRecord(p, b));
        return p.acceleration;
    };
    // The loads happen while this table is built, in the order of its lines, and the loop after it
    // only compares. Each line loads a whole record, so what an earlier line left in the prop does
    // not matter.
    const struct {
        const char* name;
        int32_t value, expected;
    } cases[] = {
        {"heading of a turn and more", got(crate, patched(crateRecord, kHeading, 5000), &Prop::heading), 5000 - 4096},
        {"negative heading", got(crate, patched(crateRecord, kHeading, -1), &Prop::heading), 4095},
        {"a scale past 1.0", got(crate, patched(crateRecord, kScale, 100000), &Prop::scale), 256},
        {"a scale below the snake's", got(crate, patched(crateRecord, kScale, -5), &Prop::scale), 32},
        {"a crate's timer stands", got(crate, patched(crateRecord, kTimer, -123456), &Prop::timer), -123456},
        {"a fuse past the longest", got(bomb, patched(bombRecord, kTimer, 100000), &Prop::timer), 505},
        {"a fuse past the last count", got(bomb, patched(bombRecord, kTimer, INT32_MIN), &Prop::timer), -99},
        {"a flight to the hero past ten ticks", got(health, patched(healthRecord, kTimer, 5000), &Prop::timer), 10},
        {"a spent flight to the hero", got(health, patched(healthRecord, kTimer, -7), &Prop::timer), 1},
        {"a flight to a point past ten ticks", got(coin, patched(coinRecord, kTimer, 11), &Prop::timer), 10},
        {"a spent flight to a point", got(coin, patched(coinRecord, kTimer, -7), &Prop::timer), 0},
        {"a size past the largest", got(health, patchedByte(healthRecord, kSize, 200), &Prop::variant), 4},
        {"a sideways pull", acceleration(crate, patched(crateRecord, kAccX, 777)).x, 0},
        {"a stronger pull than gravity", acceleration(crate, patched(crateRecord, kAccZ, -100000)).z, kPropGravity},
        {"an upward pull", acceleration(crate, patched(crateRecord, kAccZ, 50)).z, 0},
        {"a straight shot", acceleration(crate, patched(crateRecord, kAccZ, 0)).z, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    // Records the game writes read back the same.
    for (Prop* p : {&crate, &bomb, &health, &coin}) {
        const std::vector<uint8_t> before = recordOf(*p);
        EXPECT_TRUE(loadRecord(*p, before));
        EXPECT_EQ(recordOf(*p), before);
    }
}

TEST_F(PropTest, AnOwnerIsOnlyACharacter) {
    spawnLevel({propItem(500, 0, 0, kJarModel, kPropJar)});
    Npc* guard = spawn(0, 0, 0, 0);
    // A record's owner is a list and a slot. The hero and a live character are taken; a prop, an
    // empty slot and a list that does not exist all give a null owner instead of a failed load.
    const struct {
        int32_t list, slot;
        Entity* owner;
    } cases[] = {{kListHero, 0, &hero()}, {kListNpcs, 0, guard}, {kListProps, 0, nullptr}, {kListNpcs, 5, nullptr},
                 {-2, 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " " << c.slot);
        Prop& jar = *prop(0);
        // The jar is given an owner before saving because only then does the record hold the slot
        // word, which makes it 19 bytes and not 15. The list is the word at 10 and the slot the
        // one at 14.
        jar.owner = guard;
        std::vector<uint8_t> record = recordOf(jar);
        ASSERT_EQ(record.size(), 19u);
        storeU32(record.data() + 10, static_cast<uint32_t>(c.list));
        storeU32(record.data() + 14, static_cast<uint32_t>(c.slot));
        loadRecord(jar, record);
        EXPECT_EQ(jar.owner, c.owner);
    }
}

}  // namespace
