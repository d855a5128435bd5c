// A level with a floor at height 0, the hero standing on it and the models
// of the ropes' shadow, the pendulums' bobs, the bombs and the chests in
// the library, into which a test puts its level items, boxes and objects.
#pragma once

#include "actors/objects/FallingBomb.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/TreasureChest.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "tests/actors/npc/NpcFixture.h"
#include "tools/formats/LevelArchiveWriter.h"

#include <vector>

using Item = LevelDataFile::Item;

class LevelObjectTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        gGame->randomSeed = 5000;
        gGame->progress->collectedTotal = 0;
        gGame->progress->levelSpawnCount = 0;
        hero().setHealth(hero().maxHealth());
        gPendingSoundId.store(-1);
    }

    // The shadow, the bobs, the bomb and its blast, the chest and its marker;
    // the chest's lid has animations 0 to 2, the others one of a few frames.
    std::vector<ObjectLibraryItem> moreModels() const override {
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : {uint16_t{22}, uint16_t{kBombBlastModel}, uint16_t{kHarmlessBobModel},
                            uint16_t{kFallingBombModel}, uint16_t{kLethalBobModel}, uint16_t{kChestModel},
                            uint16_t{kChestMarkerModel}}) {
            if (std::find(missingModels.begin(), missingModels.end(), id) != missingModels.end()) continue;
            items.push_back({id, keyframeModelStream(4, id == kChestModel ? 3 : 1)});
        }
        return items;
    }

    // The floor with these boxes on it, as the level's collision world.
    void useWorld(std::vector<CollisionBlock::Box> boxes) {
        destroyZeroed(level().collision);
        level().collision = createZeroed<CollisionWorld>();
        ASSERT_NE(level().collision, nullptr);
        CollisionBlock block = gridBlock(1, 1, metres(40), [](int, int) { return 0; }, -metres(20), -metres(20));
        block.boxes = std::move(boxes);
        sortBoxesByMinX(block);
        ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    }

    // The level's items (and scripts) from the writer.
    void useItems(const std::vector<Item>& items, const std::vector<LevelDataFile::Script>& scripts = {}) {
        LevelDataFile file;
        file.items = items;
        file.scripts = scripts;
        useLevelData(file);
    }
    static Item itemOf(int16_t type, int16_t px, int16_t py, int16_t pz, std::vector<int16_t> values = {},
                       std::vector<int16_t> links = {}) {
        Item it;
        it.type = type;
        it.x = px;
        it.y = py;
        it.z = pz;
        it.listA = std::move(values);
        it.listB = std::move(links);
        return it;
    }

    // A guard standing at a point, idle.
    Npc* guardAt(int32_t px, int32_t py, int32_t pz = 0) { return spawn(0, 0, px, py, pz); }

    // The game's generator set so that its next draw of 0..100 gives r.
    static void nextRollIs(int32_t r) {
        for (uint32_t seed = 0;; seed++) {
            if (((seed * 1664525u + 1013904223u) >> 16) % 101 == static_cast<uint32_t>(r)) {
                gGame->randomSeed = seed;
                return;
            }
        }
    }

    // The shadow model the level draws its marks with.
    ModelObject& shadow() {
        if (!level().shadowModel) {
            EXPECT_EQ(level().createShadowModel(), 0);
        }
        return *level().shadowModel;
    }

    std::vector<uint16_t> missingModels;
};
