// The level with its hero, a camera looking along +y, a frame surface over
// the renderer's frame, sprite banks made from writer bytes, setups that
// record what reaches them, and characters that note when they are drawn.
#pragma once

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/drawing/SpriteBank.h"
#include "graphics/Camera.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/meshes/Mesh.h"
#include "tests/graphics/EffectsFixture.h"
#include "tests/level/LevelFixture.h"
#include "tools/formats/SpriteBankWriter.h"
#include "tests/graphics/FrameCountModel.h"

#include <vector>

// The order in which entities were drawn.
inline std::vector<const Entity*> gRendered;

struct RecordingNpc : Npc {
    void render(Renderer&) override { gRendered.push_back(this); }
};

class LevelDrawFixture : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        gRendered.clear();
        gSetupCalls.clear();
        gGame->frameSurface.setBuffer(frame.data(), 400, 240);
        gGame->spriteBanks = allocZeroedArray<SpriteBank*>(kSpriteBankCount);
        ASSERT_NE(gGame->spriteBanks, nullptr);
        gGame->progress->healthLevel = 5;  // 300 health on the easiest difficulty
        writeHeroModels();
        ASSERT_EQ(level().createHero(), 0);
        hero = level().hero;
        renderer->camera->setPosition(0, 0, 0);
        renderer->camera->lookAtXYZ(0, 100, 0);
        renderer->camera->update();
        renderer->beginFrame();
    }
    void TearDown() override {
        // The banks go before the level, whose teardown would reload them.
        for (int i = 0; i < kSpriteBankCount; i++) destroyZeroed(gGame->spriteBanks[i]);
        freeBlock(gGame->spriteBanks);
        gGame->spriteBanks = nullptr;
        gRendered.clear();
        LevelTest::TearDown();
    }
    // Bank i from the writer's bytes, kept through the level's bank reloads.
    SpriteBank* install(int i, const SpriteBankContents& spec) {
        SpriteBank* bank = createZeroed<SpriteBank>();
        const std::vector<uint8_t> bytes = writeSpriteBank(spec);
        EXPECT_EQ(bank->loadFromMemory(bytes.data(), bytes.size()), 0);
        destroyZeroed(gGame->spriteBanks[i]);
        gGame->spriteBanks[i] = bank;
        gGame->needFlagsB[i] = 1;
        return bank;
    }
    // A bank whose frames are each one w x h module of one pixel index.
    static SpriteBankContents blockBank(int frames, uint8_t w, uint8_t h, uint8_t index, int animations = 0) {
        SpriteBankContents s;
        s.modules.push_back(solidModule(w, h, index));
        s.frameModules.push_back(SpriteBankContents::FrameModule{});
        for (int f = 0; f < frames; f++) {
            SpriteBankContents::Frame fr;
            fr.parts = 1;
            fr.box[2] = w;
            fr.box[3] = h;
            s.frames.push_back(fr);
        }
        for (int a = 0; a < animations; a++) {
            s.animationFrames.push_back(SpriteBankContents::AnimationFrame{0, 0});
            s.animations.push_back(SpriteBankContents::Animation{1, static_cast<int16_t>(a)});
        }
        s.palettes.push_back(identityPalette());
        return s;
    }
    void recordSetups() { recordSetupsOf(*renderer); }
    // List k made of the given entities; the level owns them.
    void setList(int k, const std::vector<Entity*>& entities) {
        Level& l = level();
        for (int32_t i = 0; l.lists[k] && i < l.listCounts[k]; i++) destroyZeroed(l.lists[k][i]);
        freeBlock(l.lists[k]);
        l.lists[k] = allocZeroedArray<Entity*>(static_cast<int64_t>(entities.size()) + 1);
        l.listCounts[k] = static_cast<int32_t>(entities.size());
        for (size_t i = 0; i < entities.size(); i++) l.lists[k][i] = entities[i];
    }
    RecordingNpc* npcAt(int32_t x, int32_t y = 0, int32_t z = 0) {
        RecordingNpc* npc = createZeroed<RecordingNpc>();
        npc->x = x;
        npc->y = y;
        npc->z = z;
        npc->listIndex = kListNpcs;
        return npc;
    }
    // The alpha of each screen quad waiting in the level's queue.
    std::vector<int> queuedAlphas() {
        std::vector<int> out;
        const TransparentQueue& q = level().transparentQueue;
        for (int32_t k = 0; k < q.count; k++) out.push_back(static_cast<BillboardSet*>(q.objects[k])->alphas[0]);
        return out;
    }
    // The top-left corner of queued quad k in screen pixels.
    std::pair<int, int> queuedCorner(int k) {
        const Vertex& v = static_cast<BillboardSet*>(level().transparentQueue.objects[k])->mesh->vertexArray()[0];
        return {v.modelX, -v.modelZ};
    }
    uint16_t at(int x, int y) const { return frame[static_cast<size_t>(y) * 400 + x]; }
    // Pixels of index `value` in the rectangle.
    int count(int x, int y, int w, int h, uint16_t value) const {
        int n = 0;
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) n += at(i, j) == value;
        return n;
    }
    void clearFrame() { std::fill(frame.begin(), frame.end(), 0); }

    Hero* hero = nullptr;
};
