// A level with a floor, the hero, the alarm and the character models in the
// object library, into whose lists a test puts characters set up as the
// spawner sets them up.
#pragma once

#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/level/CollisionFixture.h"
#include "tools/formats/ModelWriter.h"

#include <algorithm>
#include <vector>

// A controller that keeps what its members tell it and answers as it is
// told; it is no pool's, and its last member leaving only clears it.
struct RecordingController : BehaviourController {
    struct Call {
        const char* what;
        int32_t index, a, b;
    };
    explicit RecordingController(int32_t k = kControllerTrail) : answer(k) {}
    ~RecordingController() override { clear(); }
    int32_t kind() const override { return answer; }
    void jitterMember(int32_t index, int32_t x, int32_t y) override { calls.push_back({"jitter", index, x, y}); }
    void moveMemberToward(int32_t index, const Character& c) override {
        calls.push_back({"toward", index, c.x, c.y});
    }
    void onObstacle(int32_t index, const CollisionHit&, int32_t side) override {
        calls.push_back({"obstacle", index, side, 0});
    }
    void onLedge(int32_t index, const CollisionHit&, int32_t side) override { calls.push_back({"ledge", index, side, 0}); }
    void onDrop(int32_t index, int32_t drop) override { calls.push_back({"drop", index, drop, 0}); }
    void onScriptCommand13(const ScriptCommand&) override { calls.push_back({"command13", -1, 0, 0}); }
    void onScriptCommand14(const ScriptCommand&) override { calls.push_back({"command14", -1, 0, 0}); }
    void onMemberLeaving(int32_t index) override { calls.push_back({"leaving", index, 0, 0}); }
    int32_t acceptsTakedown(int32_t) override { return takedowns; }

    // Takes the character as its member.
    void join(Npc& npc) {
        ASSERT_EQ(addMember(&npc), 1);
        npc.controller = this;
    }
    // The calls of one kind, in order.
    std::vector<Call> of(const char* what) const {
        std::vector<Call> found;
        for (const Call& c : calls)
            if (std::string(c.what) == what) found.push_back(c);
        return found;
    }

    int32_t answer;
    int32_t takedowns = 1;
    std::vector<Call> calls;
};

class NpcTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        gGame->progress->difficulty = 0;
        gGame->progress->healthLevel = 5;
        gSoundEnabled.store(1);
        gPendingSoundId.store(-1);
        writeCharacterModels();
        standOnFloor(level(), 0);
        ASSERT_EQ(level().createHero(), 0);
        ASSERT_NE(level().hero, nullptr);
        level().alarm = createZeroed<AlarmState>();
        ASSERT_NE(level().alarm, nullptr);
        placeHero(-1000, 0);
    }
    void TearDown() override {
        level().clear(false);
        gPendingSoundId.store(-1);
        gSoundEnabled.store(0);
        CharacterTest::TearDown();
    }

    // Frames of the body's animations: the knock-down (52) is long enough
    // to lie down in, the throw (93) to release at frame 8; the rest have
    // eight.
    static int32_t framesOf(int32_t id) { return id == 52 || id == 93 ? 12 : 8; }
    static constexpr int32_t kAnimations = 460;
    // The body every character shares (model 0), and still models for the
    // hero's and the characters' attachments.
    void writeCharacterModels(std::vector<uint16_t> missing = {}) {
        KeyframeModelLayout body;
        body.parts.push_back(trianglePart());
        for (int32_t a = 0; a < kAnimations; a++) {
            KeyframeAnimationLayout anim;
            for (int32_t f = 0; f < framesOf(a); f++)
                anim.frames.push_back(keyframeFrame({0, 0, 0}, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
            body.animations.push_back(anim);
        }
        std::vector<ObjectLibraryItem> items{{0, writeKeyframeModel(body)}};
        std::vector<uint16_t> ids = heroModelIds();
        for (uint16_t id : {17, 42, 60, 71, 79})
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (uint16_t id : ids)
            if (id != 0 && std::find(missing.begin(), missing.end(), id) == missing.end())
                items.push_back({id, stillKeyframeModel()});
        for (ObjectLibraryItem& item : moreModels()) items.push_back(std::move(item));
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        writeLibrary(items);
    }
    // Models a derived fixture adds to the library (ids the characters do not use).
    virtual std::vector<ObjectLibraryItem> moreModels() const { return {}; }

    // The fixture's floor at height 0 with boxes standing on it.
    void floorWith(std::vector<CollisionBlock::Box> boxes) {
        CollisionBlock block = gridBlock(1, 1, metres(40), [](int, int) { return 0; }, -metres(20), -metres(20));
        block.boxes = std::move(boxes);
        sortBoxesByMinX(block);
        destroyZeroed(level().collision);
        level().collision = createZeroed<CollisionWorld>();
        ASSERT_NE(level().collision, nullptr);
        ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    }
    // A box with the side kinds of its faces (-x, +x, -y, +y).
    static CollisionBlock::Box sidedBox(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, int32_t minZ,
                                        int32_t maxZ, int8_t kind, int8_t sides) {
        CollisionBlock::Box b = boxOf(minX, maxX, minY, maxY, minZ, maxZ, kind);
        b.sides = {0, sides, sides, sides, sides};
        return b;
    }
    // The 16.16 height whose world units are exactly v (v >= 0).
    static constexpr int32_t exactly(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) * 65536 + 99) / 100); }

    Hero& hero() { return *level().hero; }
    void placeHero(int32_t px, int32_t py, int32_t pz = 0) {
        hero().x = px;
        hero().y = py;
        hero().z = pz;
        hero().physPosition = worldToFixed(Vec3{px, py, pz});
    }

    // A character of a type set up at a point, near the hero and idle, as
    // the spawner leaves it.
    Npc* spawn(int32_t type, int32_t spawnVariant, int32_t px, int32_t py, int32_t pz = 0) {
        Npc* npc = place<Npc>(kListNpcs, px, py, pz);
        npc->navItem = npc->navNextItem = npc->navWaypoint = npc->itemIndex = -1;
        EXPECT_EQ(npc->setup(type, spawnVariant), 0);
        npc->flags |= kEntityLive;
        npc->nearHero = 1;
        npc->state = kNpcIdle;
        return npc;
    }
    void think(Npc& npc, int32_t ticks = 1) {
        for (int32_t t = 0; t < ticks; t++) npc.update();
    }
    static int32_t animationTime(const Npc& npc) { return npc.animation ? npc.animation->time : -1; }

    // The level's pool, made and set up on first use.
    PropPool& propPool() {
        if (!level().propPool) {
            level().propPool = createZeroed<PropPool>();
            EXPECT_NE(level().propPool, nullptr);
            level().propPool->init();
        }
        return *level().propPool;
    }
    // Live collectibles (slots 15 to 34) of the pool at or above a height.
    static int32_t liveCollectibles(const PropPool& pool, int32_t minZ) {
        int32_t n = 0;
        for (int32_t i = kPoolCollectibleFirst; i < kPoolCollectibleFirst + kPoolCollectibleCount; i++)
            n += pool.props[i].isLive() && pool.props[i].z >= minZ ? 1 : 0;
        return n;
    }
    static int32_t liveHealthPickups(const PropPool& pool) {
        int32_t n = 0;
        for (int32_t i = kPoolHealthFirst; i < kPoolHealthFirst + kPoolHealthCount; i++) n += pool.props[i].isLive() ? 1 : 0;
        return n;
    }
};
