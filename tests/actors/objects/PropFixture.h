// A level spawned from its items as the loader spawns it, over a floor at
// height 0 with the hero standing on it, the prop pool and the models of
// the props, the pickups, the stashes and the traps in the library.
#pragma once

#include "actors/objects/PropPool.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/StaticObstacle.h"
#include "core/files/MemoryStream.h"
#include "graphics/meshes/MeshInstance.h"
#include "platform/Headless.h"
#include "tests/actors/npc/NpcFixture.h"

#include <vector>

namespace hl = platform::headless;

// Model ids of the fixture's props besides those the level gives them.
constexpr uint16_t kJarModel = 200;
constexpr uint16_t kCrateModel = 201;
constexpr uint16_t kTrapBaseModel = 202;
constexpr uint16_t kTrapMechanismModel = 203;

// Records which parts a prop drew and with which word.
struct RecordingPart : MeshInstance {
    explicit RecordingPart(int16_t part, std::vector<int32_t>* drawn) : MeshInstance(part), drawn(drawn) {}
    int32_t draw(Renderer&, uint32_t word, int32_t, int32_t) override {
        drawn->push_back(partIndex);
        lastWord = word;
        return 1;
    }
    std::vector<int32_t>* drawn;
    uint32_t lastWord = 0;
};

class PropFixture : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        hl::reset();
        gGame->randomSeed = 5000;
        gGame->frameCounter = 0;
        gGame->progress->collectedTotal = 0;
        gGame->progress->currency = 0;
        gGame->progress->levelSpawnCount = 0;
        hero().setHealth(hero().maxHealth());
    }

    std::vector<ObjectLibraryItem> moreModels() const override {
        std::vector<ObjectLibraryItem> items;
        items.push_back({16, boxPartsModel(1, 6, 6, 20, 40)});    // the snake: sway, strike, sink, hidden, rise, death
        items.push_back({57, boxPartsModel(1, 2, 3, 20, 40)});    // a trap's effect
        items.push_back({92, boxPartsModel(1, 1, 2, 20, 40)});    // the collectible
        items.push_back({94, boxPartsModel(10, 1, 2, 20, 40)});   // the health pickup: two parts a size
        items.push_back({151, boxPartsModel(1, 1, 3, 20, 40)});   // the pickup effects
        items.push_back({152, boxPartsModel(1, 1, 3, 20, 40)});
        for (uint16_t id : {38, 43, 47, 48, 61, 62, 66}) items.push_back({id, boxPartsModel(2, 1, 3, 20, 40)});
        for (uint16_t id = 72; id <= 77; id++) items.push_back({id, boxPartsModel(1, 1, 1, 50, 120)});
        items.push_back({kJarModel, boxPartsModel(3, 1, 4, 20, 60)});
        items.push_back({kCrateModel, boxPartsModel(2, 1, 1, 50, 100)});
        items.push_back({kTrapBaseModel, boxPartsModel(1, 2, 3, 20, 40)});
        items.push_back({kTrapMechanismModel, boxPartsModel(1, 2, 3, 20, 40)});
        return items;
    }

    static LevelDataFile::Item itemAt(int16_t type, int16_t x, int16_t y, int16_t z, std::vector<int16_t> values = {}) {
        return placedItem(type, x, y, z, std::move(values));
    }

    // The level of these items and scripts, spawned with its pool and spares.
    void spawnLevel(const std::vector<LevelDataFile::Item>& items, const std::vector<LevelDataFile::Script>& scripts = {}) {
        LevelDataFile file;
        file.items = items;
        file.scripts = scripts;
        useLevelData(file);
        level().propPool = createZeroed<PropPool>();
        ASSERT_NE(level().propPool, nullptr);
        ASSERT_EQ(level().spawnObjects(), 0);
    }

    // The level emptied and made again as SetUp leaves it, for the next spawnLevel.
    void resetLevel() {
        level().clear(false);
        standOnFloor(level(), 0);
        ASSERT_EQ(level().createHero(), 0);
        level().alarm = createZeroed<AlarmState>();
        placeHero(-1000, 0);
        hero().setHealth(hero().maxHealth());
    }

    PropPool& pool() { return *level().propPool; }
    Prop* prop(int32_t i) { return static_cast<Prop*>(level().lists[kListProps][i]); }
    // Spare k of group g (Level::spareProps).
    Prop* spare(int32_t g, int32_t k = 0) { return prop(level().spareProps[g].first + k); }

    // The game's generator set so that its next draw of 0..100 gives r.
    void nextRollIs(int32_t r) {
        for (uint32_t seed = 0;; seed++) {
            if (((seed * 1664525u + 1013904223u) >> 16) % 101 == static_cast<uint32_t>(r)) {
                gGame->randomSeed = seed;
                return;
            }
        }
    }

    // Whether a 16.16 box around a point (world units) meets the world.
    bool blocked(int32_t px, int32_t py, int32_t pz, int32_t half = 10) {
        const AxisBox box{worldToFixed(px - half), worldToFixed(px + half), worldToFixed(py - half),
                          worldToFixed(py + half), worldToFixed(pz + 1),   worldToFixed(pz + 2 * half)};
        return level().collision->collideBox(box) != 0;
    }

    static std::vector<uint8_t> recordOf(Prop& p) {
        std::vector<uint8_t> bytes(256);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        p.save(out);
        bytes.resize(static_cast<size_t>(out.tell()));
        return bytes;
    }
    // False when the prop refused the record.
    static bool loadRecord(Prop& p, std::vector<uint8_t> bytes) {
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        return p.load(in);
    }

    void tickPool(int32_t n = 1) {
        for (int32_t i = 0; i < n; i++) pool().update();
    }
};
