// A level with a renderer and an object library, into whose entity lists
// a test puts its own objects, and whose level data comes from the writer.
#pragma once

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/Character.h"
#include "core/files/BoundedReader.h"
#include "tests/level/LevelFixture.h"
#include "tools/formats/LevelDataWriter.h"

#include <vector>

class CharacterTest : public LevelTest {
protected:
    // Makes an object of type T standing at a point as the next entry of
    // list k; the level owns it.
    template <class T>
    T* place(int32_t k, int32_t x, int32_t y, int32_t z = 0) {
        T* object = createZeroed<T>();
        EXPECT_NE(object, nullptr);
        object->x = x;
        object->y = y;
        object->z = z;
        object->listIndex = k;
        object->listSlot = level().listCounts[k];
        Entity** grown = allocZeroedArray<Entity*>(level().listCounts[k] + 1);
        for (int32_t i = 0; i < level().listCounts[k]; i++) grown[i] = level().lists[k][i];
        grown[level().listCounts[k]] = object;
        freeBlock(level().lists[k]);
        level().lists[k] = grown;
        level().listCounts[k]++;
        return object;
    }
    // Reads the file into the level's data.
    void useLevelData(const LevelDataFile& file) {
        const Bytes bytes = levelDataBytes(file);
        BoundedReader in(bytes.data(), bytes.size());
        ASSERT_EQ(level().levelData.read(in), 0);
    }
    static LevelDataFile::Item item(int16_t type, std::vector<int16_t> links = {}, int16_t flags = 0) {
        LevelDataFile::Item it;
        it.type = type;
        it.flags = flags;
        it.listB = std::move(links);
        return it;
    }
    LevelItem& itemAt(int32_t i) { return level().levelData.items[i]; }
};
