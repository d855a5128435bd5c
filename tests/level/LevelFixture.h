// A bare game with a renderer, a progress record and the level bound to
// them, an object library over a fresh folder, and a trace of the blocks
// the level frees.
#pragma once

#include "core/files/Archive.h"
#include "core/files/LevelArchive.h"
#include "frontend/Progress.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class LevelTest : public ModelDrawTest {
protected:
    void SetUp() override {
        ModelDrawTest::SetUp();
        gGame->renderer = renderer;
        gGame->progress = createZeroed<Progress>();
        ASSERT_NE(gGame->progress, nullptr);
        ASSERT_EQ(level().bindGame(gGame), 0);
        std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
        gGame->currentLevel = 3;
        gGame->currentMission = 1;
    }
    void TearDown() override {
        destroyZeroed(gGame->level);
        gGame->level = nullptr;
        destroyZeroed(gGame->progress);
        gGame->progress = nullptr;
        gGame->renderer = nullptr;
        for (LevelArchive*& a : gGame->levelArchives) destroyZeroed(a), a = nullptr;
        Archive::freeSharedBuffers();
        ModelDrawTest::TearDown();
    }
    // "objectslib.bar" with the given models, its directory read.
    void writeLibrary(const std::vector<ObjectLibraryItem>& items) {
        ASSERT_TRUE(writeFileBytes(folder.file("objectslib.bar"), writeObjectLibrary(items)));
        ASSERT_EQ(level().objectLibrary.open(), 0);
    }
    // "objectslib.bar" with still models of the hero's body and attachments,
    // which his creation loads.
    void writeHeroModels() {
        ASSERT_TRUE(writeFileBytes(folder.file("objectslib.bar"), stillModelLibrary(heroModelIds())));
        ASSERT_EQ(level().objectLibrary.open(), 0);
    }
    static Bytes stillModel() { return writeKeyframeModel(linearRootModel(1, 1)); }
    static Bytes animatedModel(int32_t frames) { return writeKeyframeModel(linearRootModel(1, frames)); }

    TempDir folder;
};

// The order in which named blocks are freed; a name counts once, so that
// a later block at a reused address is not taken for it.
struct FreeTrace {
    std::vector<std::pair<const void*, std::string>> parts;
    std::vector<std::string> order;

    void track(const void* block, std::string name) { parts.emplace_back(block, std::move(name)); }
    static void record(void* block, void* context) {
        FreeTrace* trace = static_cast<FreeTrace*>(context);
        for (auto it = trace->parts.begin(); it != trace->parts.end(); ++it) {
            if (it->first != block) continue;
            trace->order.push_back(it->second);
            trace->parts.erase(it);
            return;
        }
    }
};

// Records while it lives.
class FreeRecorder {
public:
    explicit FreeRecorder(FreeTrace& trace) { setFreeObserver(FreeTrace::record, &trace); }
    ~FreeRecorder() { setFreeObserver(nullptr, nullptr); }
    FreeRecorder(const FreeRecorder&) = delete;
    FreeRecorder& operator=(const FreeRecorder&) = delete;
};
