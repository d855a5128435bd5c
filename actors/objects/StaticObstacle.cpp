/*
 * Sets up a fixed obstacle: its variant picks the model, the ground below gives its height, and
 * the model's stored box becomes a collision box linked into the level. The obstacle owns that
 * box, so the level has to outlive it for the destructor to unlink it.
 */
#include "actors/objects/StaticObstacle.h"

#include "core/Memory.h"
#include "graphics/meshes/MeshInstance.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

namespace {

constexpr int32_t kGroundSearchRaise = 100;
constexpr int32_t kOwnBoxKind = 1;

}  // namespace

// Matches whole values, not single bits: 24 (8 and 16 together) gets the default model.
int32_t obstacleModel(int32_t variant) {
    switch (variant) {
        case 8: return 77;
        case 16: return 76;
        case 0x800: return 73;
        case 0x2000: return 74;
        case 0x4000: return 75;
        default: return 72;
    }
}

StaticObstacle::~StaticObstacle() {
    // A node the world never took has no neighbours: unlinking it changes nothing.
    if (collisionBox && level && level->collision) level->collision->unlinkBox(collisionBox);
    freeBlock(collisionBox);
    collisionBox = nullptr;
}

int32_t StaticObstacle::setup(int32_t px, int32_t py, int32_t pz, int32_t heldKind, int32_t timesLeft) {
    value = timesLeft;
    variant = heldKind;
    listIndex = kListStaticObstacles;
    x = px;
    y = py;
    // The search starts 100 units higher, so ground slightly above the given point is found too.
    z = level ? level->groundHeightCm(px, py, pz + kGroundSearchRaise) : pz;
    // A failed load leaves it without parts, and so without a box.
    loadModel(obstacleModel(variant));
    const MeshInstance* first = meshCount > 0 && meshes ? meshes[0] : nullptr;
    if (!first || collisionBox) return 0;
    // Without the node it stands without its box.
    collisionBox = static_cast<CollisionBox*>(allocZeroed(sizeof(CollisionBox)));
    if (!collisionBox) return 0;
    CollisionBox& box = *collisionBox;
    box.kind = kOwnBoxKind;
    std::fill(box.sideKinds, box.sideKinds + 5, kOwnBoxKind);
    const int16_t* stored = first->currentBox;
    const auto bound = [](int32_t local, int32_t position) {
        // Turns centimetres into 16.16 metres: 150 becomes 98304. The product needs 64 bits from
        // 32768 cm on.
        return static_cast<int32_t>((int64_t{local} + position) * 65536 / 100);
    };
    box.minX = bound(stored[0], x);
    box.maxX = bound(stored[3], x);
    box.minY = bound(stored[1], y);
    box.maxY = bound(stored[4], y);
    box.minZ = bound(stored[2], z);
    box.maxZ = bound(stored[5], z);
    if (level && level->collision) level->collision->linkOwnBox(collisionBox);
    return 0;
}
