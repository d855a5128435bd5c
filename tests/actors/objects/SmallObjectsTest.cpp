// The small level objects: the stashes' models, ground and box, the
// shootable traps from their build to their set-off area, and the hook
// anchors' cooldown.
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/StaticObstacle.h"
#include "actors/objects/TimedEntity.h"
#include "actors/objects/TriggerVolume.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "tests/actors/objects/PropFixture.h"

namespace {

using SmallObjectsTest = PropFixture;

// Index into the level's scripts that trapItem() gives its item. Tests that pass wallJumpScript()
// as the only script put it at index 0, so a trap going off runs it.
constexpr int16_t kTrapScript = 0;

// A trap item with a circle of radius 100 around it.
LevelDataFile::Item trapItem(int16_t x, int16_t y, int16_t base, int16_t mechanism) {
    LevelDataFile::Item it;
    it.type = 19;
    it.x = x;
    it.y = y;
    it.shape = 1;
    it.size1 = 100;
    it.script = kTrapScript;
    // The first entry becomes the trap's base model and the second its mechanism. A 0 in either
    // place means there is no such model.
    it.listA = {base, mechanism};
    return it;
}

// One command, 217 with the argument 1. The tests see that it ran by level().scriptFlagByte going
// from 0 to 1.
LevelDataFile::Script wallJumpScript() {
    LevelDataFile::Script s;
    s.commands = {{217, {1}}};
    return s;
}

// Records which parts the trap drew.
class RecordingPartObject : public ModelObject {
public:
    RecordingPartObject(int32_t id, std::vector<int32_t>* drawn) : ModelObject(static_cast<uint16_t>(id), 0), id(id), drawn(drawn) {}
    void draw(Renderer&, uint32_t word, int32_t, int32_t) override {
        drawn->push_back(id);
        lastWord = word;
    }
    int32_t id;
    // Not owned. The three parts of a trap share one vector, so it holds the order of their draws
    // as well as which of them drew.
    std::vector<int32_t>* drawn;
    uint32_t lastWord = 0;
};

// 0x1000, 32 and 0 all give 72, so an empty stash and two of the variants look the same.
TEST_F(SmallObjectsTest, AStashShowsWhatItHolds) {
    const struct {
        int32_t variant, model;
    } cases[] = {{8, 77}, {16, 76}, {0x800, 73}, {0x2000, 74}, {0x4000, 75}, {0x1000, 72}, {32, 72}, {0, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        EXPECT_EQ(obstacleModel(c.variant), c.model);
    }
    // The item's list gives the variant first (32) and the value second (3).
    spawnLevel({itemAt(17, 300, 0, 50, {32, 3})});
    const StaticObstacle& stash = *static_cast<StaticObstacle*>(level().lists[kListStaticObstacles][0]);
    const Mesh* meshes = level().objectLibrary.findMeshes(72);
    ASSERT_NE(meshes, nullptr);
    ASSERT_GT(stash.meshCount, 0);
    // Comparing addresses shows that the stash points at the library's own mesh and not at a copy.
    EXPECT_EQ(stash.meshes[0]->mesh, &meshes[0]) << "variant 32 uses model 72";
    EXPECT_EQ(stash.variant, 32);
    EXPECT_EQ(stash.value, 3);
    EXPECT_EQ(stash.listIndex, kListStaticObstacles);
}

TEST_F(SmallObjectsTest, AStashStandsOnTheGroundBelowItsItemWithItsOwnBox) {
    // The search starts at z + 100. From -100 it starts at 0 and still finds the floor there; from
    // -101 it starts at -1, already under the floor, and the stash ends at -1000.
    const struct {
        int16_t z;
        int32_t standsAt;
    } cases[] = {{50, 0}, {-100, 0}, {-101, -1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        // Each case reads entry 0 of the list, so the stash of the case before must be gone first.
        resetLevel();
        spawnLevel({itemAt(17, 300, 0, c.z, {0x800, -1})});
        StaticObstacle& stash = *static_cast<StaticObstacle*>(level().lists[kListStaticObstacles][0]);
        // The ground is looked for from 100 above the item.
        EXPECT_EQ(stash.z, c.standsAt);
        ASSERT_NE(stash.collisionBox, nullptr);
        EXPECT_EQ(stash.collisionBox->kind, 1);
        EXPECT_EQ(stash.collisionBox->minX, worldToFixed(250));
        EXPECT_EQ(stash.collisionBox->maxZ, worldToFixed(c.standsAt + 120));
        EXPECT_EQ(blocked(300, 0, c.standsAt + 10), true);
        EXPECT_FALSE(blocked(370, 0, c.standsAt + 10));
    }
    // Cleared with the level, its box leaves no trace in the next one.
    resetLevel();
    // The same spot is probed in a level without items, so a box left over from the last case
    // would show as a block.
    spawnLevel({});
    EXPECT_FALSE(blocked(300, 0, 10));
}

TEST_F(SmallObjectsTest, ATrapOpensThenWaitsArmed) {
    spawnLevel({trapItem(500, 0, kTrapBaseModel, kTrapMechanismModel)});
    ShootableTrap& trap = *level().shootableTraps[0];
    ASSERT_NE(trap.base, nullptr);
    ASSERT_NE(trap.mechanism, nullptr);
    ASSERT_NE(trap.effect, nullptr);
    EXPECT_EQ(trap.z, 5) << "on the ground plus 5";
    // 20 above the trap's own z of 5, held in sixteenths of a unit.
    EXPECT_EQ(trap.effect->transform.m[11], 25 * 16);
    EXPECT_EQ(trap.effect->scale, 307);
    EXPECT_TRUE(trap.effect->flags & kSceneTurnToCamera);
    EXPECT_EQ(trap.state, kTrapOpening);
    EXPECT_EQ(trap.armed, 0);
    // Bounded, so a trap that never finishes opening fails the next check instead of hanging the
    // test.
    for (int32_t t = 0; t < 10 && trap.state == kTrapOpening; t++) trap.update();
    EXPECT_EQ(trap.state, kTrapArmed);
    EXPECT_EQ(trap.armed, 1);
    EXPECT_EQ(trap.base->player->animationId, 1);
}

TEST_F(SmallObjectsTest, ABuildNamesThePartThatFailed) {
    // The parts are made in the order base, mechanism, effect, and the build ends at the first one
    // it can't complete. A model number of 0 ends it early with code 0, while a number the library
    // lacks gives a negative code. The part whose model is lacking has been created by then: 999
    // as base leaves a base but no mechanism.
    const struct {
        int16_t base, mechanism;
        int32_t code;
        bool parts[3];
    } cases[] = {{0, kTrapMechanismModel, 0, {false, false, false}},
                 {kTrapBaseModel, 0, 0, {true, false, false}},
                 {kTrapBaseModel, kTrapMechanismModel, 0, {true, true, true}},
                 {999, kTrapMechanismModel, -2, {true, false, false}},
                 {kTrapBaseModel, 998, -4, {true, true, false}}};
    spawnLevel({});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.mechanism);
        ShootableTrap trap;
        // This trap is not spawned from an item, so the level and both model numbers are filled in
        // by hand before build().
        trap.level = &level();
        trap.baseModel = c.base;
        trap.mechanismModel = c.mechanism;
        EXPECT_EQ(trap.build(), c.code);
        EXPECT_EQ(trap.base != nullptr, c.parts[0]);
        EXPECT_EQ(trap.mechanism != nullptr, c.parts[1]);
        EXPECT_EQ(trap.effect != nullptr, c.parts[2]);
    }
}

TEST_F(SmallObjectsTest, ATrapWithoutASecondModelNeverSetsOff) {
    // The script is supplied so that a flag of 0 at the end shows that trigger() did not run it,
    // not that there was none to run.
    spawnLevel({trapItem(500, 0, kTrapBaseModel, 0)}, {wallJumpScript()});
    ShootableTrap& trap = *level().shootableTraps[0];
    for (int32_t t = 0; t < 10 && trap.state == kTrapOpening; t++) trap.update();
    ASSERT_EQ(trap.state, kTrapArmed);
    trap.trigger();
    EXPECT_EQ(trap.state, kTrapArmed);
    EXPECT_EQ(trap.armed, 1);
    EXPECT_EQ(level().scriptFlagByte, 0);
}

TEST_F(SmallObjectsTest, ASetOffTrapHurtsBy2ATickAlsoThoseWhoComeLater) {
    spawnLevel({trapItem(500, 0, kTrapBaseModel, kTrapMechanismModel)}, {wallJumpScript()});
    ShootableTrap& trap = *level().shootableTraps[0];
    // 20 and 30 off the trap's centre is about 36, well within the radius of 100. The second
    // character stands at the centre, so height alone keeps it out, and the third is 300 away.
    Npc* inside = spawn(0, 0, 520, 30, 40);
    Npc* above = spawn(0, 0, 500, 0, 65);
    Npc* later = spawn(0, 0, 800, 0);
    const int32_t health = inside->health;
    // Called before any update, so a trap can be set off without having reached the armed state.
    trap.trigger();
    EXPECT_EQ(trap.state, kTrapSetOff);
    EXPECT_EQ(level().scriptFlagByte, 1) << "its item's script runs";
    EXPECT_EQ(trap.mechanism->player->animationId, 0);
    for (int32_t t = 0; t < 3; t++) trap.update();
    EXPECT_EQ(inside->health, health - 6);
    EXPECT_EQ(above->health, health) << "60 above the trap is out of it";
    EXPECT_EQ(later->health, health);
    // Now 50 from the centre. Who stands in the area is looked up anew each tick, so two ticks
    // cost this one 4, though it was outside when the trap went off.
    later->x = 450;
    for (int32_t t = 0; t < 2; t++) trap.update();
    EXPECT_EQ(later->health, health - 4);
    // Once set off it stays so.
    level().scriptFlagByte = 0;
    // The flag was cleared just before, so a second run of the script would set it again.
    trap.trigger();
    EXPECT_EQ(level().scriptFlagByte, 0);
    for (int32_t t = 0; t < 10; t++) trap.update();
    EXPECT_EQ(trap.mechanism->player->animationId, 1) << "the mechanism loops its second animation";
}

TEST_F(SmallObjectsTest, ATrapShowsItsBaseUntilItIsSetOff) {
    spawnLevel({trapItem(500, 0, kTrapBaseModel, kTrapMechanismModel)});
    ShootableTrap& trap = *level().shootableTraps[0];
    std::vector<int32_t> drawn;
    destroyZeroed(trap.base);
    destroyZeroed(trap.mechanism);
    destroyZeroed(trap.effect);
    trap.base = createZeroed<RecordingPartObject>(1, &drawn);
    trap.mechanism = createZeroed<RecordingPartObject>(2, &drawn);
    trap.effect = createZeroed<RecordingPartObject>(3, &drawn);
    const struct {
        uint8_t state;
        std::vector<int32_t> parts;
    } cases[] = {{kTrapBuilding, {}}, {kTrapOpening, {1}}, {kTrapArmed, {1}}, {kTrapSetOff, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        drawn.clear();
        // Written directly, without trigger() or update(), so what is drawn depends on the state
        // alone.
        trap.state = c.state;
        trap.draw(*renderer);
        EXPECT_EQ(drawn, c.parts);
    }
    // The word comes from the last case, the trap that was set off.
    EXPECT_EQ(static_cast<RecordingPartObject*>(trap.base)->lastWord, kDrawCullBackFaces);
}

// Only an arrow an archer shot at what the hero carries (its mark 1) sets a
// trap off, three times in four; the timer, which no shot sets, has no say.
TEST_F(SmallObjectsTest, AMarkedArrowSetsATrapOffThreeTimesInFour) {
    spawnLevel({trapItem(500, 0, kTrapBaseModel, kTrapMechanismModel)});
    ShootableTrap& trap = *level().shootableTraps[0];
    const struct {
        uint8_t mark;
        int32_t timer;
        bool setsOff;
    } cases[] = {{1, 0, true}, {1, 1, true}, {0, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mark) << " " << c.timer);
        int32_t setOff = 0;
        const int32_t shots = 400;
        for (int32_t k = 0; k < shots; k++) {
            // A trap that went off stays so; without arming it again each round, one success would
            // count for all later shots.
            trap.state = kTrapArmed;
            Prop& arrow = *spare(1);
            arrow.flags |= kEntityLive;
            // Right above the trap, which stands at z 5. With velocity and acceleration zeroed
            // each shot meets the trap at the same place, and only the roll differs.
            arrow.setPosition(500, 0, 20);
            arrow.velocity = Vec3{};
            arrow.acceleration = Vec3{};
            arrow.owner = &hero();
            arrow.markByte = c.mark;
            arrow.timer = c.timer;
            arrow.state = kPropInFlight;
            placeHero(400, 0);
            arrow.update();
            if (c.setsOff) {
                EXPECT_FALSE(arrow.isLive()) << "it stops either way";
            }
            if (trap.state == kTrapSetOff) setOff++;
        }
        if (c.setsOff) {
            // 300 of 400 are expected and the limits are 260 and 340. The standard deviation is
            // about 8.7, so chance alone very rarely fails this.
            EXPECT_GT(setOff, shots * 65 / 100);
            EXPECT_LT(setOff, shots * 85 / 100);
        } else {
            // Exactly zero: without the mark there is no chance at all, even with the timer at 1.
            EXPECT_EQ(setOff, 0);
        }
    }
}

TEST_F(SmallObjectsTest, AHookAnchorCoolsDownToZero) {
    spawnLevel({itemAt(9, 100, 0, 300, {0})});
    TimedEntity& anchor = *static_cast<TimedEntity*>(level().lists[kListTimedEntities][0]);
    EXPECT_EQ(anchor.timer, 0);
    // Three updates from 2 give 1, 0 and 0 again. Only a positive timer counts down, so the -4
    // below is left as it is.
    anchor.timer = 2;
    anchor.update();
    EXPECT_EQ(anchor.timer, 1);
    anchor.update();
    anchor.update();
    EXPECT_EQ(anchor.timer, 0);
    anchor.timer = -4;
    anchor.update();
    EXPECT_EQ(anchor.timer, -4) << "used at once";
}

TEST_F(SmallObjectsTest, AVolumeDrawsItsBoxWithoutHarm) {
    spawnLevel({itemAt(11, 0, 0, 50, {101, 40, 100, 10, 1024, 3})});
    TriggerVolume& volume = *static_cast<TriggerVolume*>(level().lists[kListTriggerVolumes][0]);
    // Half of 101 rounds down to 50 on the negative side, and the other side takes the remaining
    // 51.
    EXPECT_EQ(volume.minX, worldToFixed(-50));
    EXPECT_EQ(volume.maxX, worldToFixed(51)) << "an odd size reaches one further on the positive side";
    // Nothing is checked after this; the test passes if the drawing returns.
    volume.debugDraw(*renderer);
}

}  // namespace
