// A level with a small collision world from the writer, the hero's models
// in the object library and the hero made and spawned by the level.
#pragma once

#include "actors/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/hero/Hero.h"
#include "core/files/BoundedReader.h"
#include "frontend/Progress.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/support/CollisionBlockWriter.h"

class HeroTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        gGame->progress->difficulty = 0;
        gGame->progress->healthLevel = 5;
        writeHeroModels();
        useWorld(floorWorld());
        ASSERT_EQ(level().createHero(), 0);
        ASSERT_NE(level().hero, nullptr);
    }
    void TearDown() override {
        level().clear(false);
        CharacterTest::TearDown();
    }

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
