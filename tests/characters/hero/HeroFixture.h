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

// The hero on a floor with boxes of the test's own, for the state bodies:
// the world's boxes by their order in the block, and the probe answers.
class HeroStateTest : public HeroTest {
protected:
    // As the hero's fixture, but with a body whose animations play (four
    // frames each, for every animation id the states start).
    void SetUp() override {
        CharacterTest::SetUp();
        gGame->progress->difficulty = 0;
        gGame->progress->healthLevel = 5;
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : heroModelIds()) {
            items.push_back({id, id == 0 ? writeKeyframeModel(linearRootModel(kAnimations, 4)) : stillKeyframeModel()});
        }
        writeLibrary(items);
        useWorld(floorWorld());
        ASSERT_EQ(level().createHero(), 0);
        ASSERT_NE(level().hero, nullptr);
        ASSERT_NE(level().hero->animation, nullptr);
    }
    static constexpr int32_t kAnimations = 461;

    // A 40 m floor at height 0, or one that ends at x = floorEnd, with the boxes.
    void useBoxes(std::vector<CollisionBlock::Box> boxes, int32_t floorEnd = 20 * 65536) {
        CollisionBlock block;
        const int32_t e = 20 * 65536;
        block.addTriangle({-e, -e, 0}, {floorEnd, -e, 0}, {floorEnd, e, 0});
        block.addTriangle({-e, -e, 0}, {floorEnd, e, 0}, {-e, e, 0});
        block.boxes = std::move(boxes);
        useWorld(block);
    }
    static CollisionBlock::Box box(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, int32_t minZ,
                                   int32_t maxZ, int8_t kind = 0) {
        CollisionBlock::Box b;
        b.minX = minX, b.maxX = maxX, b.minY = minY, b.maxY = maxY, b.minZ = minZ, b.maxZ = maxZ;
        b.kind = kind;
        return b;
    }
    CollisionBox* worldBox(int32_t i) { return &level().collision->boxes[i]; }
    // In a state with an animation, standing on the floor.
    void enter(int32_t state, int32_t animationId, bool onGround = true) {
        Hero& h = hero();
        h.state = state;
        h.setAnimation(animationId, 17);
        h.animationEnded = 0;
        h.onGroundByte = onGround ? 1 : 0;
        h.standingGround = CollisionHit{};
        h.standingNode = nullptr;
        h.modeFlags = 0;
        h.collisionStatus = 0;
        h.wallProbe[0] = h.wallProbe[1] = -1;
        h.probeAnswers = HeroProbeAnswers{};
    }
    // The last physics step met this box's face.
    void metFace(CollisionBox* box, int32_t faceHeading, int32_t faceKind, int32_t status = 3) {
        Hero& h = hero();
        h.collisionStatus = status;
        h.wallProbe[0] = faceHeading;
        h.wallProbe[1] = faceKind;
        h.wallHit = CollisionHit{};
        h.wallHit.kind = kHitBox;
        h.wallHit.box = box;
    }
    int32_t animationNow() { return hero().currentAnimationId(); }
};
