// A small level put together as the loader leaves it: level data from the
// writer, the hero and the camera controller, the alarm, a few entities in
// the lists that the checkpoint saves, scenery props and the save buffer.
#pragma once

#include "actors/npc/Npc.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/TriggerVolume.h"
#include "characters/hero/Hero.h"
#include "core/files/BoundedReader.h"
#include "core/files/SaveBuffer.h"
#include "graphics/scene/ModelObject.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"
#include "tests/level/LevelFixture.h"
#include "tools/formats/LevelDataWriter.h"

#include <vector>

class SmallLevelTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        gGame->saveBuffer = createZeroed<SaveBuffer>();
        ASSERT_NE(gGame->saveBuffer, nullptr);
        ASSERT_EQ(gGame->saveBuffer->init(), 0);
        writeHeroModels();
        ASSERT_EQ(level().loadStage(0), 0);
    }
    void TearDown() override {
        level().clear(false);
        destroyZeroed(gGame->saveBuffer);
        gGame->saveBuffer = nullptr;
        LevelTest::TearDown();
    }

    // Item 0 the start point, item 1 the checkpoint, items 2 and 3 places
    // of the actors (item 3 with two waypoints), item 4 a trigger zone.
    static LevelDataFile smallLevelData() {
        LevelDataFile f;
        const auto item = [](int16_t type, int16_t x, int16_t y, int16_t z) {
            LevelDataFile::Item it;
            it.type = type;
            it.x = x;
            it.y = y;
            it.z = z;
            return it;
        };
        f.items = {item(6, 100, 200, 0), item(5, 1500, -300, 40), item(1, 400, 400, 10), item(1, -600, 900, 20),
                   item(4, 0, 0, 0)};
        f.items[3].waypoints = {{0, 50, -50, 0}, {0, 100, 0, 0}};
        for (int s = 0; s < 3; s++) f.scripts.push_back({static_cast<int16_t>(s), 0, 0, -1, {{217, {1}}}});
        return f;
    }

    // Reads the level data and makes what stage 1 makes.
    void build(const LevelDataFile& file) {
        dataBytes = levelDataBytes(file);
        BoundedReader in(dataBytes.data(), dataBytes.size());
        ASSERT_EQ(level().levelData.read(in), 0);
        ASSERT_EQ(level().loadStage(1), 0);
        level().alarm = createZeroed<AlarmState>();
        ASSERT_NE(level().alarm, nullptr);
    }

    // n entities of type T in list k, each placed from item `firstItem + i`.
    template <class T>
    std::vector<T*> fillList(int32_t list, int32_t n, int32_t firstItem = 2) {
        std::vector<T*> made;
        level().lists[list] = allocZeroedArray<Entity*>(n);
        level().listCounts[list] = n;
        for (int32_t i = 0; i < n; i++) {
            T* e = createZeroed<T>();
            e->listIndex = list;
            e->listSlot = i;
            e->itemIndex = firstItem + i;
            e->x = 10 * i + list;
            level().lists[list][i] = e;
            made.push_back(e);
        }
        return made;
    }

    // Scenery props of the given ids.
    void makeLevelProps(const std::vector<uint16_t>& ids) {
        const int32_t n = static_cast<int32_t>(ids.size());
        level().levelProps = allocZeroedArray<ModelObject*>(n);
        level().levelPropCount = n;
        for (int32_t i = 0; i < n; i++) level().levelProps[i] = createZeroed<ModelObject>(ids[i], i);
    }

    // A level with two characters, a prop, a platform, a pendulum, a
    // trigger volume and two scenery props.
    void buildPopulated() {
        build(smallLevelData());
        npcs = fillList<Npc>(kListNpcs, 2);
        // Bound to the items they stand on, as the spawner leaves them.
        for (Npc* npc : npcs) {
            npc->navItem = npc->navNextItem = npc->itemIndex;
            npc->navWaypoint = -1;
        }
        props = fillList<Prop>(kListProps, 1);
        fillList<MovingPlatform>(kListPlatforms, 1);
        fillList<Pendulum>(kListPendulums, 1);
        volumes = fillList<TriggerVolume>(kListTriggerVolumes, 1);
        makeLevelProps({7, 7});
    }

    Hero& hero() { return *level().hero; }
    SaveBuffer& buffer() { return *gGame->saveBuffer; }
    const uint8_t* body() { return buffer().record + kSaveRecordHeadSize; }
    Bytes committedBody() { return Bytes(body(), body() + buffer().blockLength()); }

    Bytes dataBytes;
    std::vector<Npc*> npcs;
    std::vector<Prop*> props;
    std::vector<TriggerVolume*> volumes;
};
