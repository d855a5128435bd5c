// What the level makes: the hero at his start point, the particle emitters
// and the effects started from them, the shadow and the checkpoint models.
#include "characters/hero/Hero.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/ParticleEmitter.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "tests/level/LevelFixture.h"

#include <set>

namespace {

// Only type and position are set; the value-initialised item leaves the other fields zero, so a
// test depends on nothing but what it passes.
LevelItem itemAt(int16_t type, int16_t x, int16_t y, int16_t z) {
    LevelItem item{};
    item.type = type;
    item.x = x;
    item.y = y;
    item.z = z;
    return item;
}

// The hero needs model files on top of the level that LevelTest prepares, so SetUp runs the base
// first and writes them afterwards. The fixture also owns the item array that the level points
// into.
class LevelCreationHeroTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        writeHeroModels();
    }
    // The level gets a bare pointer into a vector, so the vector is moved into a member first and
    // outlives this call. An empty list is passed as null with count 0.
    void useItems(std::vector<LevelItem> placed) {
        items = std::move(placed);
        level().levelData.items = items.empty() ? nullptr : items.data();
        level().levelData.itemCount = static_cast<int32_t>(items.size());
    }
    std::vector<LevelItem> items;
};

TEST_F(LevelCreationHeroTest, HeroStandsOnTheFirstStartItem) {
    // Type 6 marks the start point: the type 0 item before it is passed over, and the second type
    // 6 item at 500, 500, 500 must not win.
    useItems({itemAt(0, 10, 20, 30), itemAt(6, -33, 250, 75), itemAt(6, 500, 500, 500)});
    ASSERT_EQ(level().createHero(), 0);
    Hero* hero = level().hero;
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(level().lists[kListHero], nullptr);
    EXPECT_EQ(level().lists[kListHero][0], hero);
    EXPECT_EQ(level().listCounts[kListHero], 1);
    EXPECT_EQ(hero->x, -33);
    EXPECT_EQ(hero->y, 250);
    EXPECT_EQ(hero->z, 75);
    // The physics position is the item's coordinate times 65536 / 100: -33 gives -21626.88, kept
    // as -21626, while 250 and 75 give 163840 and 49152 exactly.
    EXPECT_EQ(hero->physPosition.x, -21626) << "truncated toward zero";
    EXPECT_EQ(hero->physPosition.y, 163840);
    EXPECT_EQ(hero->physPosition.z, 49152);
    EXPECT_EQ(hero->heading, 1024);
    EXPECT_EQ(hero->listIndex, 0);
    EXPECT_EQ(hero->listSlot, 0);
    EXPECT_EQ(hero->classMask, -1);
    EXPECT_EQ(hero->pendingFightAction, -1);
    EXPECT_EQ(hero->variant, 0);
    EXPECT_EQ(hero->firstDrawnPart, 0);
    EXPECT_EQ(hero->endDrawnPart, 1);
    // Seven slots: the bag (hidden before level 8), two empty, four swords.
    ASSERT_EQ(hero->attachmentCount, 7);
    const bool made[7] = {true, false, false, true, true, true, true};
    for (int s = 0; s < 7; s++) {
        EXPECT_EQ(hero->attachments[s] != nullptr, made[s]) << s;
        // Empty slots carry bone -1 too, so the bones are checked for all seven slots, not just
        // for the five that hold an object.
        EXPECT_EQ(hero->attachmentBones[s], -1) << s;
    }
    EXPECT_FALSE(hero->isWeaponDrawn());
    ASSERT_NE(level().footprints, nullptr);
    EXPECT_EQ(level().footprints->hero, hero);
}

TEST_F(LevelCreationHeroTest, StartPointWithoutAStartItem) {
    // Without a type 6 item the first item in the array places the hero whatever its type, here
    // type 2 and not the type 3 item after it. An empty array puts him at the origin.
    const struct {
        const char* name;
        std::vector<LevelItem> items;
        int32_t x, y, z;
    } cases[] = {
        {"item 0", {itemAt(2, 40, -60, 80), itemAt(3, 1, 2, 3)}, 40, -60, 80},
        {"no items at all", {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useItems(c.items);
        ASSERT_EQ(level().createHero(), 0);
        EXPECT_EQ(level().hero->x, c.x);
        EXPECT_EQ(level().hero->y, c.y);
        EXPECT_EQ(level().hero->z, c.z);
        level().clear(false);
    }
}

TEST_F(LevelCreationHeroTest, LateLevelFlag) {
    // The flag follows level and mission together: clear on level 6, set on 7 and 15, while level
    // 9 clears it for missions 2 and 3 but sets it for 1 and 4. Both numbers must be in gGame
    // before createHero runs.
    const struct {
        int32_t level, mission;
        uint8_t flag;
    } cases[] = {{6, 4, 0}, {7, 0, 1}, {9, 1, 1}, {9, 2, 0}, {9, 3, 0}, {9, 4, 1}, {15, 0, 1}};
    for (const auto& c : cases) {
        gGame->currentLevel = c.level;
        gGame->currentMission = c.mission;
        useItems({});
        ASSERT_EQ(level().createHero(), 0);
        EXPECT_EQ(level().hero->areaFlag, c.flag) << c.level << " " << c.mission;
        level().clear(false);
    }
}

TEST_F(LevelCreationHeroTest, EachAllocationHasItsCode) {
    // The list, then the hero; his slots, body and attachments fail the
    // creation; the footprints come last.
    std::vector<int32_t> results;
    // Each round moves the single failure one allocation further. When the failure is still
    // pending after createHero, the creation needed no more than failAfter allocations, so it went
    // through and the loop ends.
    for (int failAfter = 0;; failAfter++) {
        useItems({});
        setAllocationFailureAfter(failAfter);
        const int32_t result = level().createHero();
        // Asked before the next line disarms the counter, which would lose the answer.
        const bool failed = !allocationFailurePending();
        setAllocationFailureAfter(-1);
        level().clear(false);
        if (!failed) {
            EXPECT_EQ(result, 0);
            break;
        }
        results.push_back(result);
        // Bounds the search, so a creation that keeps failing ends the test instead of looping for
        // ever.
        ASSERT_LT(failAfter, 10000);
    }
    ASSERT_GE(results.size(), 4u);
    EXPECT_EQ(results[0], -9);
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(results.back(), -111);
    for (int32_t r : results) EXPECT_LT(r, 0);
}

// The fixture under this file's name, which a filter by it finds.
class LevelCreationTest : public LevelTest {};

TEST_F(LevelCreationTest, EmittersAreMadeKindMajor) {
    ASSERT_EQ(level().createEmitters(), 0);
    // Holds the addresses seen: 42 different ones, six for each of seven kinds, show that no
    // emitter is stored in two places, which the checks on single slots would miss.
    std::set<ParticleEmitter*> distinct;
    for (int32_t k = 0; k < kEmitterKindCount; k++)
        for (int32_t i = 0; i < kEmittersPerKind; i++) {
            ParticleEmitter* e = level().emitters[k][i];
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->kind, k);
            EXPECT_EQ(e->enabled, 0);
            distinct.insert(e);
        }
    EXPECT_EQ(distinct.size(), 42u);
    // Made again, the set is fresh and nothing leaks.
    ASSERT_EQ(level().createEmitters(), 0);

    setAllocationFailureAfter(0);
    EXPECT_EQ(level().createEmitters(), -1);
    // One allocation passes and the second fails, so the first emitter exists but is not
    // completed. That gives -2, where a failure of the very first allocation gives -1.
    setAllocationFailureAfter(1);
    EXPECT_EQ(level().createEmitters(), -2);
    setAllocationFailureAfter(-1);
    EXPECT_NE(level().emitters[0][0], nullptr) << "the emitter that failed stays stored";
}

TEST_F(LevelCreationTest, SpawnEffectFillsTheFirstFreeSlot) {
    EXPECT_EQ(level().spawnEffect(1, 2, 3), -1) << "no emitters yet";
    ASSERT_EQ(level().createEmitters(), 0);
    level().effectTexture = 160;
    for (int32_t s = 0; s < kEmittersPerKind; s++) {
        // In an empty level the returned slot and the emitter's index within its kind run in step,
        // both counting up from 0.
        ASSERT_EQ(level().spawnEffect(10 * s, 20, -5), s);
        ParticleEmitter* e = level().activeEffects[s];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e, level().emitters[kEffectEmitterKind][s]);
        EXPECT_EQ(e->enabled, 1);
        EXPECT_EQ(e->state, kEmitterRunning) << "the first update spawned the particles";
        EXPECT_EQ(e->transform.m[0], 4096);
        // Positions are multiplied by 16 on their way into the transform: x of 10 * s gives 160 *
        // s, 20 gives 320 and -5 gives -80.
        EXPECT_EQ(e->transform.m[9], 160 * s);
        EXPECT_EQ(e->transform.m[10], 320);
        EXPECT_EQ(e->transform.m[11], -80);
        EXPECT_EQ(e->textureSlot, nullptr) << "texture 160 is not in the library";
        int32_t live = 0;
        for (int32_t i = 0; i < e->particlesUsed; i++) live += e->lives[i] != 0;
        EXPECT_EQ(live, 10);
    }
    // All six busy: nothing changes.
    ParticleEmitter* before[kActiveEffectCount];
    std::copy(level().activeEffects, level().activeEffects + kActiveEffectCount, before);
    EXPECT_EQ(level().spawnEffect(0, 0, 0), -1);
    for (int32_t s = 0; s < kActiveEffectCount; s++) EXPECT_EQ(level().activeEffects[s], before[s]);
    // A finished effect frees its emitter and its slot.
    level().activeEffects[2]->enabled = 0;
    level().activeEffects[2] = nullptr;
    // Slots 0 and 1 are still busy, so 2 is the lowest free one.
    EXPECT_EQ(level().spawnEffect(0, 0, 0), 2);
}

class LevelCreationMarkerModelTest : public LevelTest {
protected:
    // The shadow and the checkpoint models but the one left out.
    void libraryWithout(uint16_t missing) {
        // Passing 0 matches none of the five ids and leaves the library complete. Id 36 gets an
        // animated model because the checkpoint test reads the animation players of its instances.
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : {22, 36, 167, 168, 169})
            if (id != missing) items.push_back({id, id == 36 ? animatedModel(20) : stillModel()});
        writeLibrary(items);
    }
};

TEST_F(LevelCreationMarkerModelTest, ShadowModel) {
    libraryWithout(0);
    ASSERT_EQ(level().createShadowModel(), 0);
    const ModelObject& shadow = *level().shadowModel;
    // The diagonal holds 3072 where 4096 is full size, so the shadow is drawn at three quarters.
    EXPECT_EQ(shadow.transform.m[0], 3072);
    EXPECT_EQ(shadow.transform.m[4], 3072);
    EXPECT_EQ(shadow.transform.m[8], 3072);
    EXPECT_EQ(shadow.transform.m[11], 160);
    EXPECT_NE(shadow.flags & kSceneDirty, 0u);
    level().clear(false);
    EXPECT_EQ(level().shadowModel, nullptr);

    libraryWithout(22);
    // -2 means the object was made but its model was not found; -1 below means the first
    // allocation already failed.
    EXPECT_EQ(level().createShadowModel(), -2);
    EXPECT_NE(level().shadowModel, nullptr) << "left for the next clear";
    level().clear(false);
    setAllocationFailureAfter(0);
    EXPECT_EQ(level().createShadowModel(), -1);
    setAllocationFailureAfter(-1);
}

TEST_F(LevelCreationMarkerModelTest, CheckpointModelsAndTheirFailures) {
    // One row for each missing model, with 0 for a complete library. The code alone does not tell
    // which model is absent, as 168 and 169 both give -2.
    const struct {
        uint16_t missing;
        int32_t result;
    } cases[] = {{0, 0}, {168, -2}, {36, -4}, {167, -6}, {169, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        libraryWithout(c.missing);
        EXPECT_EQ(level().createCheckpointMarkers(), c.result);
        level().clear(false);
    }
    // The last case left 169 out, so the library is written whole again before the allocation
    // failure and the successful creation are tried.
    libraryWithout(0);
    setAllocationFailureAfter(0);
    EXPECT_EQ(level().createCheckpointMarkers(), -1);
    setAllocationFailureAfter(-1);
    level().clear(false);

    ASSERT_EQ(level().createCheckpointMarkers(), 0);
    const uint16_t models[] = {168, 36, 167, 36, 36, 169};
    for (int i = 0; i < kCheckpointModelCount; i++) EXPECT_EQ(level().checkpointModels[i]->idWord & 0xFFFF, models[i]);
    // The three instances of model 36 start 8 * 1024 apart, at 0, 8192 and 16384, so they play the
    // same animation out of step.
    EXPECT_EQ(level().checkpointModels[1]->player->time, 0);
    EXPECT_EQ(level().checkpointModels[3]->player->time, 8 * 1024);
    EXPECT_EQ(level().checkpointModels[4]->player->time, 16 * 1024);
}

TEST_F(LevelCreationMarkerModelTest, CheckpointMarkerDrawsAllSixAtThePoint) {
    libraryWithout(0);
    ASSERT_EQ(level().createCheckpointMarkers(), 0);
    renderer->currentMatrix() = Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -3200}};
    // Emptied by hand so that the entries counted below come from this one marker.
    level().transparentQueue.count = 0;
    level().drawCheckpointMarker(Vec3{5, -5, 2}, 20);
    ModelObject* const* m = level().checkpointModels;
    for (int i = 0; i < kCheckpointModelCount; i++) {
        EXPECT_EQ(m[i]->alpha, 20) << i;
        EXPECT_EQ(m[i]->transform.m[9], 80) << i;
        EXPECT_EQ(m[i]->transform.m[10], -80) << i;
        EXPECT_EQ(m[i]->transform.m[11], 32) << i;
    }
    EXPECT_EQ(m[0]->flags & kSceneDirty, 0u);
    EXPECT_EQ(m[5]->flags & kSceneDirty, 0u);
    EXPECT_EQ(m[1]->heading, 0);
    // A full turn is 4096, so 1536 is 135 degrees, 512 is 45 and 2048 is half round.
    EXPECT_EQ(m[3]->heading, 1536);
    EXPECT_EQ(m[4]->heading, 512);
    EXPECT_EQ(m[2]->heading, 2048);
    EXPECT_EQ(m[2]->scale, 192);
    // Translucent at alpha 20: each draw queues the model's one part.
    const TransparentQueue& q = level().transparentQueue;
    // Model 2 is drawn twice, which makes seven entries from six models. Its two entries share one
    // part and differ in the matrix: 4096 * 192 / 256 = 3072, then the same negated by the half
    // turn.
    const int order[] = {0, 5, 1, 3, 4, 2, 2};
    ASSERT_EQ(q.count, 7);
    for (int k = 0; k < 7; k++) EXPECT_EQ(q.objects[k], m[order[k]]->parts[0]) << k;
    EXPECT_EQ(q.matrices[5].m[0], 3072) << "the third model at scale 192";
    EXPECT_EQ(q.matrices[6].m[0], -3072) << "and turned half round";
}

}  // namespace
