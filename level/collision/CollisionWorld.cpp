/*
 * Turns the stored collision block into vertices, triangles and boxes, derives the level's bounds
 * from them, and keeps the linked box list in order of min x. load reads triangles first, then
 * boxes, and ends in computeBounds, which fills each triangle's derived values and opens the
 * geometry to the queries by setting queryTriangles and head. The early stop in the box walks
 * depends on the order, so a node whose min x changes has to go through resortBox before the next
 * query.
 */
#include "level/collision/CollisionWorld.h"

#include "core/files/BoundedReader.h"
#include "core/Memory.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <climits>

namespace {

// Stored sizes: three 32-bit coordinates; six 16-bit numbers and a flags byte; six 32-bit bounds,
// the kind byte and five side bytes.
constexpr size_t kVertexBytes = 12;
constexpr size_t kTriangleBytes = 13;
constexpr size_t kBoxBytes = 30;

int32_t readI32(BoundedReader& in) { return static_cast<int32_t>(in.u32()); }

// The extent max - min of one axis, held as an s32 (a lowered box's z
// extent is negative and raises nothing).
int32_t extentOf(int32_t lo, int32_t hi) {
    const int64_t e = static_cast<int64_t>(hi) - lo;
    return e > INT32_MAX ? INT32_MAX : static_cast<int32_t>(e < INT32_MIN ? INT32_MIN : e);
}

// The extent comes from the item's own bounds, not the running ones: items 0..4 and 10..12 give
// bounds 0..12 but extent 4.
void widen(int32_t& lo, int32_t& hi, int32_t& extent, int32_t boxLo, int32_t boxHi) {
    if (boxLo < lo) lo = boxLo;
    if (boxHi > hi) hi = boxHi;
    const int32_t e = extentOf(boxLo, boxHi);
    if (e > extent) extent = e;
}

}  // namespace

CollisionWorld::~CollisionWorld() {
    freeBlock(boxes);
    boxes = nullptr;
    boxCount = 0;
    head = tail = nullptr;
}

int32_t CollisionWorld::loadTriangles(BoundedReader& in) {
    const int32_t v = in.i16();
    if (v > 0) {
        // Checked before allocating, so a count larger than the remaining data fails here and the
        // reads below need no check of their own.
        if (!in.has(static_cast<size_t>(v) * kVertexBytes)) return kCollisionDamaged;
        mesh.vertices = static_cast<Vec3*>(allocZeroed(sizeof(Vec3) * static_cast<size_t>(v)));
        if (!mesh.vertices) return kCollisionNoVertexMemory;
        mesh.vertexCount = v;
        for (int32_t i = 0; i < v; i++) {
            Vec3& p = mesh.vertices[i];
            p.x = readI32(in);
            p.y = readI32(in);
            p.z = readI32(in);
        }
    }
    const int32_t t = in.i16();
    if (in.failed) return kCollisionDamaged;
    if (t <= 0) return 0;
    if (!in.has(static_cast<size_t>(t) * kTriangleBytes)) return kCollisionDamaged;
    mesh.triangles = static_cast<CollisionTriangle*>(allocZeroed(sizeof(CollisionTriangle) * static_cast<size_t>(t)));
    if (!mesh.triangles) return kCollisionNoMemory;
    for (int32_t i = 0; i < t; i++) {
        CollisionTriangle& tri = mesh.triangles[i];
        Vec3** corners[3] = {&tri.a, &tri.b, &tri.c};
        for (Vec3** corner : corners) {
            // Every corner must be a vertex: a triangle without one has no
            // place, height or normal.
            const int32_t k = in.i16();
            // Stored numbers start at 1, so 1 is vertices[0]. Without vertices vertexCount is 0
            // and every number fails.
            if (k < 1 || k > mesh.vertexCount) return kCollisionDamaged;
            *corner = &mesh.vertices[k - 1];
        }
        for (CollisionTriangle*& neighbour : tri.neighbours) {
            const int32_t m = in.i16();
            // Out of range means no neighbour. The target may not be read yet, but the array
            // already has its full size, so its address holds.
            neighbour = m >= 1 && m <= t ? &mesh.triangles[m - 1] : nullptr;
        }
        tri.flags = static_cast<int8_t>(in.u8());
    }
    // Counted only once every triangle has its three corners.
    mesh.triangleCount = t;
    return 0;
}

int32_t CollisionWorld::load(BoundedReader& in) {
    const int32_t result = loadTriangles(in);
    // A failure never reaches computeBounds, so in a fresh world queryTriangleCount stays 0 and
    // head null, and the queries find nothing.
    if (result != 0) return result;
    const int32_t b = in.i16();
    if (in.failed) return kCollisionDamaged;
    if (b > 0) {
        if (!in.has(static_cast<size_t>(b) * kBoxBytes)) return kCollisionDamaged;
        boxes = static_cast<CollisionBox*>(allocZeroed(sizeof(CollisionBox) * static_cast<size_t>(b)));
        if (!boxes) return kCollisionNoMemory;
        boxCount = b;
        for (int32_t i = 0; i < b; i++) {
            CollisionBox& box = boxes[i];
            box.minX = readI32(in);
            box.minY = readI32(in);
            box.minZ = readI32(in);
            box.maxX = readI32(in);
            box.maxY = readI32(in);
            box.maxZ = readI32(in);
            box.kind = box.kindCopy = static_cast<int8_t>(in.u8());
            for (int32_t& side : box.sideKinds) side = static_cast<int8_t>(in.u8());
        }
    }
    computeBounds();
    return 0;
}

void CollisionWorld::computeTriangleBoxes() {
    for (int32_t i = 0; i < mesh.triangleCount; i++) {
        CollisionTriangle& t = mesh.triangles[i];
        const Vec3 &a = *t.a, &b = *t.b, &c = *t.c;
        t.minX = std::min({a.x, b.x, c.x});
        t.maxX = std::max({a.x, b.x, c.x});
        t.minY = std::min({a.y, b.y, c.y});
        t.maxY = std::max({a.y, b.y, c.y});
        t.minZ = std::min({a.z, b.z, c.z});
        t.maxZ = std::max({a.z, b.z, c.z});
        // The sign of the cross product seen from above. With a at (0, 0), b at (1, 0) and c at
        // (0, 1) it compares 0 < 1 and gives 1; corners in one line give -1.
        t.orientation = mulFixed(wrapSub(c.x, a.x), wrapSub(b.y, a.y)) < mulFixed(wrapSub(c.y, a.y), wrapSub(b.x, a.x))
                            ? 1
                            : -1;
        t.computeNormal();
    }
}

void CollisionWorld::computeBounds() {
    computeTriangleBoxes();
    // Starting inverted lets the first item set both ends. With no geometry min stays above max,
    // which levelBounds reads as open.
    minX = minY = minZ = INT32_MAX;
    maxX = maxY = maxZ = INT32_MIN;
    extentX = extentY = extentZ = 0;
    for (int32_t i = 0; i < mesh.triangleCount; i++) {
        const CollisionTriangle& t = mesh.triangles[i];
        widen(minX, maxX, extentX, t.minX, t.maxX);
        widen(minY, maxY, extentY, t.minY, t.maxY);
        widen(minZ, maxZ, extentZ, t.minZ, t.maxZ);
    }
    for (int32_t i = 0; i < boxCount; i++) {
        const CollisionBox& b = boxes[i];
        widen(minX, maxX, extentX, b.minX, b.maxX);
        widen(minY, maxY, extentY, b.minY, b.maxY);
        widen(minZ, maxZ, extentZ, b.minZ, b.maxZ);
    }
    queryTriangleCount = mesh.triangleCount;
    queryTriangles = mesh.triangles;
    // The list is rebuilt from the loaded boxes alone, in array order and without sorting, so they
    // must be stored by min x, and nodes linked in by objects drop out of it.
    head = tail = nullptr;
    for (int32_t i = 0; i < boxCount; i++) {
        boxes[i].prev = i > 0 ? &boxes[i - 1] : nullptr;
        boxes[i].next = i + 1 < boxCount ? &boxes[i + 1] : nullptr;
    }
    if (boxCount > 0) {
        head = &boxes[0];
        tail = &boxes[boxCount - 1];
    }
}

LevelBounds levelBounds(const CollisionWorld* world) {
    LevelBounds b;
    if (!world || world->minX > world->maxX) return b;
    b.bounded = true;
    b.minX = world->minX;
    b.maxX = world->maxX;
    b.minY = world->minY;
    b.maxY = world->maxY;
    b.minZ = world->minZ;
    b.maxZ = world->maxZ;
    return b;
}

void CollisionWorld::resetStatistics() {
    statisticsOn = 1;
    for (int i = 0; i < 7; i++) queryCounters[i] = 0;
}

void CollisionWorld::unlinkBox(CollisionBox* node) {
    CollisionBox* prev = node->prev;
    CollisionBox* next = node->next;
    const bool wasHead = node == head, wasTail = node == tail;
    if (wasHead) {
        head = next;
        if (next) next->prev = nullptr;
    }
    if (wasTail) {
        tail = prev;
        if (prev) prev->next = nullptr;
    }
    if (!wasHead && !wasTail) {
        // A node that is in no list has no neighbours to join.
        if (prev) prev->next = next;
        if (next) next->prev = prev;
    }
    node->prev = node->next = nullptr;
}

void CollisionWorld::linkOwnBox(CollisionBox* node) {
    // The head is only a starting place: in a list of 1, 3, 5 a node with min x 4 is then moved
    // between 3 and 5.
    insertAfter(node, nullptr);
    resortBox(node);
}

void CollisionWorld::insertAfter(CollisionBox* node, CollisionBox* at) {
    // Null means resortBox walked off the front, so the node becomes the head; insertBefore
    // mirrors this at the tail.
    if (!at) {
        node->prev = nullptr;
        node->next = head;
        if (head) head->prev = node;
        else tail = node;
        head = node;
        return;
    }
    node->prev = at;
    node->next = at->next;
    if (at->next) at->next->prev = node;
    else tail = node;
    at->next = node;
}

void CollisionWorld::insertBefore(CollisionBox* node, CollisionBox* at) {
    if (!at) {
        node->next = nullptr;
        node->prev = tail;
        if (tail) tail->next = node;
        else head = node;
        tail = node;
        return;
    }
    node->next = at;
    node->prev = at->prev;
    if (at->prev) at->prev->next = node;
    else head = node;
    at->prev = node;
}

int32_t CollisionWorld::resortBox(CollisionBox* node) {
    // Each search finishes before the node is unlinked, while its links still lead somewhere. With
    // 2, 5, 7 and the 7 changed to 4, back passes 5, stops at 2, and the node goes in after it.
    CollisionBox* back = node->prev;
    while (back && node->minX < back->minX) back = back->prev;
    if (back != node->prev) {
        unlinkBox(node);
        insertAfter(node, back);
        return -1;
    }
    CollisionBox* ahead = node->next;
    while (ahead && ahead->minX < node->minX) ahead = ahead->next;
    if (ahead != node->next) {
        unlinkBox(node);
        insertBefore(node, ahead);
        return 1;
    }
    return 0;
}

CollisionBox* CollisionWorld::findLoweredBoxAt(const Vec3& p) {
    for (CollisionBox* n = head; n && n->minX <= p.x; n = n->next) {
        if (n->maxZ >= kLoweredBelowZ) continue;
        if (p.x > n->maxX || p.y < n->minY || p.y > n->maxY) continue;
        // The z range the box has while raised.
        const int64_t raisedMin = static_cast<int64_t>(kLowerMirrorZ) - n->minZ;
        // 64 bits keep the subtraction from overflowing. A lowered box has min z above max z: with
        // M for kLowerMirrorZ, M and M - 3 give back 0 and 3.
        const int64_t raisedMax = static_cast<int64_t>(kLowerMirrorZ) - n->maxZ;
        if (raisedMin <= p.z && p.z <= raisedMax) return n;
    }
    return nullptr;
}

CollisionBox* CollisionWorld::toggleBox(const Vec3& p, bool raise, bool* mirrored) {
    if (mirrored) *mirrored = false;
    // p is a point of the raised box in both cases; findBoxAt cannot match a lowered box, whose z
    // range is inverted.
    CollisionBox* box = raise ? findLoweredBoxAt(p) : findBoxAt(p);
    if (!box) return nullptr;
    // A box found but already on the wanted side is returned unmoved, with mirrored left false.
    if (raise ? box->maxZ <= kLoweredBelowZ : box->maxZ >= kLoweredBelowZ) {
        mirrorBoxZ(*box);
        if (mirrored) *mirrored = true;
    }
    return box;
}
