// A collision world loaded from a block built with the writer.
#pragma once

#include "core/files/BoundedReader.h"
#include "core/Memory.h"
#include "level/Level.h"
#include "level/collision/CollisionWorld.h"
#include "tools/formats/CollisionBlockWriter.h"

#include <gtest/gtest.h>

#include <memory>

inline int32_t loadWorld(CollisionWorld& world, const Bytes& bytes) {
    BoundedReader in(bytes.data(), bytes.size());
    return world.load(in);
}

inline std::unique_ptr<CollisionWorld> worldOf(const CollisionBlock& block) {
    auto world = std::make_unique<CollisionWorld>();
    EXPECT_EQ(loadWorld(*world, collisionBlockBytes(block)), 0);
    return world;
}

inline CollisionBlock::Box boxOf(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, int32_t minZ, int32_t maxZ,
                                 int8_t kind = 0) {
    CollisionBlock::Box b;
    b.minX = minX;
    b.maxX = maxX;
    b.minY = minY;
    b.maxY = maxY;
    b.minZ = minZ;
    b.maxZ = maxZ;
    b.kind = kind;
    return b;
}

// The min x of the list's nodes from head to tail.
inline std::vector<int32_t> listOrder(const CollisionWorld& world) {
    std::vector<int32_t> order;
    for (const CollisionBox* n = world.head; n; n = n->next) order.push_back(n->minX);
    return order;
}

// Every link agrees with its neighbour's, and the tail is the last node.
inline void expectListLinked(const CollisionWorld& world) {
    const CollisionBox* prev = nullptr;
    for (const CollisionBox* n = world.head; n; n = n->next) {
        EXPECT_EQ(n->prev, prev);
        prev = n;
    }
    EXPECT_EQ(world.tail, prev);
}

// Gives the level a flat 40 m floor at a height (16.16) around the origin,
// replacing its collision world, so that a hero there stands on it.
inline void standOnFloor(Level& level, int32_t height) {
    destroyZeroed(level.collision);
    level.collision = createZeroed<CollisionWorld>();
    ASSERT_NE(level.collision, nullptr);
    const CollisionBlock floor = gridBlock(1, 1, metres(40), [height](int, int) { return height; }, -metres(20), -metres(20));
    ASSERT_EQ(loadWorld(*level.collision, collisionBlockBytes(floor)), 0);
}

class AllocationGuard : public ::testing::Test {
protected:
    void SetUp() override { setAllocationFailureAfter(-1); }
    void TearDown() override { setAllocationFailureAfter(-1); }
};
