// A level with a small collision world from the writer, the hero's models
// in the object library and the hero made and spawned by the level.
#pragma once

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/hero/Hero.h"
#include "core/files/BoundedReader.h"
#include "frontend/Progress.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "core/sound/SoundPlayer.h"
#include "tests/characters/CharacterFixture.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/ModelWriter.h"

class HeroTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        gGame->progress->difficulty = 0;
        gGame->progress->healthLevel = 5;
        gSoundEnabled.store(1);
        gPendingSoundId.store(-1);
        writeAnimatedHeroModels();
        useWorld(floorWorld());
        ASSERT_EQ(level().createHero(), 0);
        ASSERT_NE(level().hero, nullptr);
    }
    void TearDown() override {
        level().clear(false);
        gPendingSoundId.store(-1);
        gSoundEnabled.store(0);
        CharacterTest::TearDown();
    }

    // Animations of the hero's body: every one has kFrames frames, except
    // animation 2 (four frames) and 240 (frames240).
    static constexpr int32_t kAnimations = 460;
    static constexpr int32_t kFrames = 8;
    int32_t frames240 = 12;
    static int32_t framesOf(int32_t id, int32_t frames240) { return id == 2 ? 4 : id == 240 ? frames240 : kFrames; }
    // The hero's models: an animated body and still attachments.
    void writeAnimatedHeroModels() {
        KeyframeModelLayout body;
        body.parts.push_back(trianglePart());
        for (int32_t a = 0; a < kAnimations; a++) {
            KeyframeAnimationLayout anim;
            for (int32_t f = 0; f < framesOf(a, frames240); f++)
                anim.frames.push_back(keyframeFrame({0, 0, 0}, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
            body.animations.push_back(anim);
        }
        std::vector<ObjectLibraryItem> items{{0, writeKeyframeModel(body)}};
        for (uint16_t id : heroModelIds())
            if (id != 0) items.push_back({id, stillKeyframeModel()});
        writeLibrary(items);
    }
    // The last sound asked for, -1 none.
    static int32_t lastSound() { return gPendingSoundId.load(); }
    int32_t animationId() { return hero().currentAnimationId(); }

    Hero& hero() { return *level().hero; }

    // A flat 40 m floor at height 0 (two triangles around the origin).
    static CollisionBlock floorWorld() {
        CollisionBlock block;
        const int32_t e = 20 * 65536;
        block.addTriangle({-e, -e, 0}, {e, -e, 0}, {e, e, 0});
        block.addTriangle({-e, -e, 0}, {e, e, 0}, {-e, e, 0});
        return block;
    }
    // Replaces the level's collision world by the block's.
    void useWorld(const CollisionBlock& block) {
        destroyZeroed(level().collision);
        level().collision = createZeroed<CollisionWorld>();
        ASSERT_NE(level().collision, nullptr);
        const Bytes bytes = collisionBlockBytes(block);
        BoundedReader in(bytes.data(), bytes.size());
        ASSERT_EQ(level().collision->load(in), 0);
    }
    // Puts the hero at a 16.16 point, his world position following.
    void placeHero(int32_t px, int32_t py, int32_t pz) {
        hero().physPosition = Vec3{px, py, pz};
        hero().x = fixedToWorld(px);
        hero().y = fixedToWorld(py);
        hero().z = fixedToWorld(pz);
    }
};
