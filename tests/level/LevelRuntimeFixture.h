// A level loaded from a whole level archive step by step, as the loading
// screen loads it, over libraries that hold the models and textures a
// level load asks for; with helpers that place items and scripts.
#pragma once

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/files/BoundedReader.h"
#include "core/files/SaveBuffer.h"
#include "core/sound/SoundPlayer.h"
#include "tests/level/LevelFixture.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/TextureWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using Item = LevelDataFile::Item;
using Command = LevelDataFile::Command;
using Script = LevelDataFile::Script;

class LevelRuntimeTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        for (int i = 0; i < kLevelCount; i++)
            std::snprintf(gGame->levelFileNames[i], sizeof gGame->levelFileNames[i], "level%02d.bar", i);
        writeLibrary(levelLoadModels());
        TextureImage image = solidTexture(8, 8, 0, {0, 0x7FFF}, 1);
        ASSERT_TRUE(writeFileBytes(folder.file("textureslib.bar"), writeTextureLibrary({{82, writeTexture(image)}})));
        ASSERT_EQ(level().textureLibrary.open(), 0);
        gGame->saveBuffer = createZeroed<SaveBuffer>();
        ASSERT_NE(gGame->saveBuffer, nullptr);
        ASSERT_EQ(gGame->saveBuffer->init(), 0);
        gGame->progress->healthLevel = 5;
        gGame->progress->difficulty = 1;
        gGame->currentLevel = 3;
        gGame->currentMission = 0;
        gSoundEnabled = 1;
    }
    void TearDown() override {
        level().clear(false);
        destroyZeroed(gGame->saveBuffer);
        gGame->saveBuffer = nullptr;
        gPendingSoundId.store(-1);
        LevelTest::TearDown();
    }

    // The level-load models and these, in the ascending order of their ids.
    void writeLevelModels(std::vector<ObjectLibraryItem> extra) {
        std::vector<ObjectLibraryItem> items = levelLoadModels();
        items.insert(items.end(), extra.begin(), extra.end());
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        writeLibrary(items);
    }
    void putLevel(int number, const LevelFileLayout& layout) {
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.bar", number);
        ASSERT_TRUE(writeFileBytes(folder.file(name), levelArchiveFile(layout)));
    }
    // The loading screen's sequence: the archive, the clear, the five load
    // steps and the five stages, stopping at the first negative result.
    int32_t loadSteps() {
        const int32_t opened = gGame->openLevelArchive(gGame->currentLevel);
        if (opened < 0) return opened;
        level().clear(false);
        for (int32_t step = 0; step < 5; step++)
            if (const int32_t code = level().loadStep(gGame->currentMission, step); code < 0) {
                failedAt = step;
                return code;
            }
        for (int32_t stage = 0; stage < 5; stage++)
            if (const int32_t code = level().loadStage(stage); code < 0) {
                failedAt = 5 + stage;
                return code;
            }
        failedAt = -1;
        return 0;
    }
    // A mission whose collision is a floor 40 m across at height 0, open on
    // every side, around the origin.
    static MissionContent floorMission() {
        MissionContent mission;
        const int32_t e = 20 * 65536;
        mission.collision.addTriangle({-e, -e, 0}, {e, -e, 0}, {e, e, 0});
        mission.collision.addTriangle({-e, -e, 0}, {e, e, 0}, {-e, e, 0});
        return mission;
    }
    // A level of one mission holding this level data, loaded whole.
    int32_t loadLevel(const LevelDataFile& data) {
        MissionContent mission;
        mission.data = data;
        putLevel(gGame->currentLevel, wholeLevelLayout({mission}));
        return loadSteps();
    }
    void loadItems(const std::vector<Item>& items, const std::vector<Script>& scripts = {}) {
        LevelDataFile data;
        data.items = items;
        data.scripts = scripts;
        ASSERT_EQ(loadLevel(data), 0);
    }

    Hero& hero() { return *level().hero; }
    // The step (0..4) or 5 + the stage that failed last, -1 none.
    int32_t failedAt = -1;
    LevelItem& item(int i) { return level().levelData.items[i]; }
    template <class T>
    T* entry(int list, int i) {
        return static_cast<T*>(level().lists[list][i]);
    }
    int32_t count(int list) { return level().listCounts[list]; }

    static Item itemOf(int16_t type, int16_t x = 0, int16_t y = 0, int16_t z = 0) {
        Item item;
        item.type = type;
        item.x = x;
        item.y = y;
        item.z = z;
        return item;
    }
    // A trigger zone: a box of half sizes (w, d) at (x, y, z) with a height.
    static Item zone(int16_t flags, int16_t x, int16_t y, int16_t z, int16_t w, int16_t d, int16_t height,
                     int16_t script = 0) {
        Item item = itemOf(4, x, y, z);
        item.flags = flags;
        item.shape = 2;
        item.size1 = w;
        item.size2 = d;
        item.listA = {0, 0, height};
        item.script = script;
        return item;
    }
    static Script scriptOf(std::vector<Command> commands) {
        Script s;
        s.commands = std::move(commands);
        return s;
    }
};
