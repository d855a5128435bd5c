// The level's static collision geometry: a triangle mesh with neighbour
// links and a list of boxes kept sorted by min x, which moving objects join
// with boxes of their own. All coordinates are 16.16 metres, z up. Loading,
// bounds and the list upkeep are in CollisionWorld.cpp, the queries in
// CollisionWorldQueries.cpp.
#pragma once

#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionTriangle.h"

#include <algorithm>
#include <cstdint>

struct BoundedReader;

// Kinds of a query's hit.
constexpr int32_t kHitNone = 0;
constexpr int32_t kHitTriangle = 1;
constexpr int32_t kHitBox = 2;

// The result of a query: the hit point, clipped end point or height found,
// what was hit, and the triangle or box.
struct CollisionHit {
    int32_t x, y, z;
    int32_t kind;
    CollisionTriangle* triangle;
    CollisionBox* box;
};

// The result of CollisionWorld::probeEdges.
struct EdgeProbe {
    int32_t found;
    CollisionBox* box;
    int32_t limitX, limitY, limitZ;
    // Each face met adds -1.0 (min faces, bottoms) or +1.0 (max faces, tops).
    int32_t sumX, sumY, sumZ;
};

// Query counters, counted while the statistics switch is on.
enum CollisionCounter : int32_t {
    kCountCastMinusX = 0,
    kCountCastPlusX = 1,
    kCountCastMinusY = 2,
    kCountCastPlusY = 3,
    kCountGroundHeight = 4,
    kCountBoxOverlap = 5,  // collideBox and findBeam
    kCollisionCounterCount = 8,
};

// CollisionWorld::load results.
constexpr int32_t kCollisionNoVertexMemory = -1;
constexpr int32_t kCollisionNoMemory = -2;  // triangles or boxes
constexpr int32_t kCollisionDamaged = -3;   // block ends early, or a vertex number is not a vertex

// The level's extent for the checks of saved positions: the geometry's
// bounds in 16.16, 64 bits wide so that a point far out compares truly and
// a caller can widen them by what its objects may pass them by, and a band
// of heights in which any point across is inside (beyond the geometry a
// body stands on the ground of nothing, and may walk anywhere on it).
// Without geometry (or a world) the bounds are open. Open or widened, no
// point nearer than a kilometre to the edge of 32 bits is inside: the game
// adds its steps, reaches and speeds to a position in 32 bits.
constexpr int64_t kSafeExtent = (int64_t{1} << 31) - (int64_t{1} << 26);
// The same in world units (hundredths of a metre).
constexpr int64_t kSafeWorldExtent = kSafeExtent * 100 / 65536;

// A coordinate a body moves to, held inside the safe extent: its edge is
// the end of the world, so that no speed a body can be given carries it
// where its next steps would pass 32 bits. Inside, the move is untouched.
inline int32_t heldInExtent(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kSafeExtent, kSafeExtent)); }
inline int32_t heldInWorldExtent(int64_t v) {
    return static_cast<int32_t>(std::clamp(v, -kSafeWorldExtent, kSafeWorldExtent));
}

struct LevelBounds {
    bool bounded = false;
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    // The band open across; empty unless a caller sets it.
    int64_t openFromZ = INT64_MAX, openToZ = INT64_MIN;

    static bool safe(int64_t v) { return v >= -kSafeExtent && v <= kSafeExtent; }
    bool holds(int64_t x, int64_t y, int64_t z) const {
        if (!safe(x) || !safe(y) || !safe(z)) return false;
        if (z >= openFromZ && z <= openToZ) return true;
        return !bounded || (x >= minX && x <= maxX && y >= minY && y <= maxY && z >= minZ && z <= maxZ);
    }
    // The same for a point in world units (hundredths of a metre).
    bool holdsWorld(const Vec3& p) const {
        auto fixed = [](int32_t v) { return int64_t{v} * 65536 / 100; };
        return holds(fixed(p.x), fixed(p.y), fixed(p.z));
    }
    // Widened by `across` on x and y, `below` under the lower of the
    // minimum and `floor`, and `above` over the top.
    LevelBounds widened(int64_t across, int64_t floor, int64_t below, int64_t above) const {
        LevelBounds b = *this;
        b.minX -= across;
        b.maxX += across;
        b.minY -= across;
        b.maxY += across;
        b.minZ = (b.minZ < floor ? b.minZ : floor) - below;
        b.maxZ += above;
        return b;
    }
    // The same bounds with the heights from `from` to `to` open across.
    LevelBounds openAcross(int64_t from, int64_t to) const {
        LevelBounds b = *this;
        b.openFromZ = from;
        b.openToZ = to;
        return b;
    }
};

struct CollisionWorld {
    CollisionWorld() = default;
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;
    // Frees the mesh and the loaded boxes; nodes linked in by objects are theirs.
    ~CollisionWorld();

    int32_t minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
    // The largest extent of any one triangle or box, per axis.
    int32_t extentX = 0, extentY = 0, extentZ = 0;
    CollisionMesh mesh;
    int32_t boxCount = 0;
    CollisionBox* boxes = nullptr;
    // The triangles the queries scan, in stored (min x) order.
    int32_t queryTriangleCount = 0;
    CollisionTriangle* queryTriangles = nullptr;
    CollisionBox* head = nullptr;
    CollisionBox* tail = nullptr;
    // The last hit of collideBox.
    int32_t lastHitKind = kHitNone;
    CollisionTriangle* lastHitTriangle = nullptr;
    CollisionBox* lastHitBox = nullptr;
    uint8_t statisticsOn = 0;
    int32_t queryCounters[kCollisionCounterCount] = {};

    // Reads the collision block: 0 or a negative code above. A failed load
    // leaves a world that answers every query with nothing.
    int32_t load(BoundedReader& in);
    int32_t loadTriangles(BoundedReader& in);
    void computeBounds();
    void computeTriangleBoxes();
    // Switches the statistics on and clears the first seven counters.
    void resetStatistics();

    // Box list upkeep.
    void unlinkBox(CollisionBox* node);
    // An object's own node at the head of the list (the tail too when the
    // list is empty), then moved to its sorted place.
    void linkOwnBox(CollisionBox* node);
    // After a node's min x changed: -1 moved toward the head, 1 toward the
    // tail, 0 unchanged. Equal min x values keep their order.
    int32_t resortBox(CollisionBox* node);
    CollisionBox* findLoweredBoxAt(const Vec3& p);
    // Raises (raise true) or lowers the box at p; the box, or null.
    // mirrored, when given, says whether the box moved.
    CollisionBox* toggleBox(const Vec3& p, bool raise, bool* mirrored = nullptr);

    // Queries (CollisionWorldQueries.cpp); faces and bounds are inclusive.
    CollisionBox* findBoxAt(const Vec3& p) const;
    CollisionBox* findBoxByBounds(const AxisBox& bounds) const;
    int32_t collideBox(const AxisBox& q);
    int32_t pushOut(const AxisBox& q, Vec3& push) const;
    CollisionBox* findBeam(const AxisBox& q);
    int32_t probeEdges(const Vec3& direction, const AxisBox& q, EdgeProbe& probe) const;
    int32_t intersectSegment(const Vec3& start, const Vec3& end, CollisionHit& hit) const;
    CollisionHit& castMinusX(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit);
    CollisionHit& castPlusX(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit);
    CollisionHit& castMinusY(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit);
    CollisionHit& castPlusY(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t limit);
    // The highest box top at or below z under (x, y), then the first
    // triangle above it and at or below z; only `previous`'s triangle is
    // read, as the first candidate. out and previous may be one record.
    CollisionHit& groundHeight(CollisionHit& out, int32_t x, int32_t y, int32_t z, const CollisionHit* previous);
    void groundHeightOnTriangles(CollisionHit& out, int32_t x, int32_t y, int32_t z, int32_t best,
                                 const CollisionTriangle* hint) const;

private:
    void count(CollisionCounter counter) {
        if (statisticsOn) queryCounters[counter] = static_cast<int32_t>(static_cast<uint32_t>(queryCounters[counter]) + 1);
    }
    // The hint when it is one of this world's triangles, else null.
    const CollisionTriangle* ownTriangle(const CollisionTriangle* t) const;
    void insertAfter(CollisionBox* node, CollisionBox* at);
    void insertBefore(CollisionBox* node, CollisionBox* at);
};

// The bounds of a world's geometry as it was loaded.
LevelBounds levelBounds(const CollisionWorld* world);

