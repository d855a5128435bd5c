/*
 * Keeps a ribbon of textured segments in a ring of fixed size, joined end to end and fading with
 * age. setup allocates the ring and reset starts a new trail; addSegment (four points a section)
 * or addFlatSegment (two) then extends it, the first call storing just the starting section. age
 * drops segments that have faded out, and drawTrail walks the live ones from the oldest. The two
 * forms number vertices and triangles differently, so one trail must keep to one of them. reset
 * clears active, which has to be set again before anything is drawn.
 */
#include "graphics/effects/TrailEffect.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/effects/EffectDrawing.h"
#include "graphics/meshes/Mesh.h"
#include "level/Level.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Corner colours of each style: table A, and table B for the new end of a
// flat trail's newest segment.
constexpr Rgb kStyleTableA[kTrailStyleCount] = {
    {255, 255, 255}, {100, 228, 255}, {254, 131, 0}, {73, 189, 255}, {255, 12, 12}};
constexpr Rgb kStyleTableB[kTrailStyleCount] = {
    {255, 255, 255}, {255, 255, 255}, {254, 239, 154}, {73, 189, 255}, {255, 12, 12}};

// Polygon, setup kind 1, spans 14 and 15: alpha texture with colour.
constexpr uint32_t kTrailMode = 0x7B840000u;

// Texture coordinates of a segment's triangles: the older end has v_old.
enum UvPattern { kUvA, kUvB };

// Pattern A has one corner at the old end and two at the new, pattern B two at the old and one at
// the new. The vertex order given to setTriangle must match, or v would run the wrong way.
void setSegmentUv(Triangle& t, UvPattern pattern, uint16_t vOld, uint16_t vNew) {
    t.corners[0].u = 0;
    t.corners[0].v = vOld;
    t.corners[1].u = 1023;
    t.corners[1].v = pattern == kUvA ? vNew : vOld;
    t.corners[2].u = pattern == kUvA ? 0 : 1023;
    t.corners[2].v = vNew;
}

}  // namespace

TrailEffect::TrailEffect(int16_t part) : MeshInstance(part) {}

TrailEffect::~TrailEffect() { releaseMesh(); }

void TrailEffect::releaseMesh() {
    destroyZeroed(mesh);
    mesh = nullptr;
    freeBlock(ages);
    ages = nullptr;
}

int32_t TrailEffect::setup(int32_t n, int32_t textureId, int32_t newDuration, int32_t newFadeStart,
                           int32_t newFadeEnd) {
    releaseMesh();
    halfWidth = 5;
    delay = 2;
    // Stays 0 until the mesh exists, so after a failed setup the add methods and age return at
    // once.
    capacity = 0;
    duration = newDuration;
    fadeStart = newFadeStart;
    fadeEnd = newFadeEnd;
    firstSegment = liveSegments = 0;
    // The ring's vertices and triangles are counted in 16 bits.
    if (n < 1 || (n + 4) * 4 > 65535) return 0;
    ages = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * static_cast<size_t>(n)));
    if (!ages) return 0;
    mesh = createZeroed<Mesh>();
    if (!mesh) return 0;
    // n segments need n + 1 sections, so both counts leave room to spare: n = 10 gives 56 vertices
    // where 44 are written, and 44 triangles where 40 are.
    const uint16_t triangles = static_cast<uint16_t>(n * 4 + 4), material = 0;
    if (!mesh->create(static_cast<uint16_t>((n + 4) * 4), 1, &triangles, &material, kMeshOwnsVertices | kMeshReady)) {
        releaseMesh();
        return 0;
    }
    capacity = n;
    Level* level = gGame ? gGame->level : nullptr;
    if (level) {
        textureSlot = level->textureLibrary.find(static_cast<uint16_t>(textureId));
        level->textureLibrary.mark(static_cast<uint16_t>(textureId), kTextureNeeded);
    } else {
        textureSlot = nullptr;
    }
    return 1;
}

void TrailEffect::reset() {
    firstPointPending = 1;
    offsetX = offsetY = 0;
    flat = 0;
    firstSegment = liveSegments = 0;
    for (int32_t i = 0; ages && i < capacity; i++) ages[i] = 0;
    trailMatrix = Matrix::identity();
    active = 0;
}

// Sets the sideways offset that the next addSegment reads; until then reset's zeros put both side
// points on the centre. With a cosine of 4096 and a halfWidth of 5, offsetX is 20480 >> 12 = 5.
void TrailEffect::setWidthFromAngle(int32_t angle) {
    offsetX = ((halfWidth * cosFixed(angle)) >> 8) >> 4;
    offsetY = ((halfWidth * sinFixed(angle)) >> 8) >> 4;
}

// With capacity 8, firstSegment 6 and 3 live segments, slot 0 lies 2 behind the first and is live,
// while slot 1 lies 3 behind and is not.
bool TrailEffect::slotLive(int32_t slot) const {
    const int32_t behind = slot >= firstSegment ? slot - firstSegment : slot + capacity - firstSegment;
    return behind < liveSegments;
}

void TrailEffect::dropOldest() {
    firstSegment = firstSegment + 1 >= capacity ? 0 : firstSegment + 1;
    liveSegments--;
}

// Segment d runs from section d to section d + 1. With capacity 4 and slots 0 to 3 live, the next
// slot is 0, whose end is section 1, the start of segment 1. So segments 0 and 1 are both dropped,
// and section 4, the end of segment 3, is copied to section 0.
int32_t TrailEffect::takeRingIndex() {
    auto next = [this] {
        const int32_t d = firstSegment + liveSegments;
        return d >= capacity ? d - capacity : d;
    };
    // A full ring gives up its oldest segments first, so that the new one
    // never takes a live slot nor writes over a live segment's start.
    while (liveSegments > 0 && (liveSegments >= capacity || (next() + 1 < capacity && slotLive(next() + 1))))
        dropOldest();
    const int32_t d = next();
    if (d == 0 && liveSegments > 0) {
        // The new segment starts where the previous one ended.
        Vertex* v = mesh->vertexArray();
        const int32_t points = flat ? 2 : 4;
        for (int32_t k = 0; k < points; k++) v[k] = v[capacity * points + k];
    }
    return d;
}

// Bit k of tableBCorners gives corner k its colour from table B, so 0b110 picks corners 1 and 2.
void TrailEffect::setTriangle(int32_t index, uint16_t a, uint16_t b, uint16_t c, uint8_t tableBCorners) {
    // Styles come from the hero's saved upgrade as well: one outside the
    // table draws as style 0.
    const int32_t style = colourStyle >= 0 && colourStyle < kTrailStyleCount ? colourStyle : 0;
    Triangle& t = mesh->subMeshes[0][index];
    t.mode = (t.mode & 0xFFFF) | kTrailMode;
    t.vertexIndices[0] = a;
    t.vertexIndices[1] = b;
    t.vertexIndices[2] = c;
    t.flags = 0x10;
    for (int k = 0; k < 3; k++) {
        const Rgb& rgb = (tableBCorners >> k) & 1 ? kStyleTableB[style] : kStyleTableA[style];
        TriangleCorner& corner = t.corners[k];
        // Placeholders: drawTrail writes the real coordinates before each draw, as they depend on
        // age.
        corner.u = corner.v = 0;
        corner.r = rgb.r;
        corner.g = rgb.g;
        corner.b = rgb.b;
    }
}

void TrailEffect::addSegment(int32_t x, int32_t y, int32_t z) {
    if (!mesh || capacity < 1) return;
    // Points 0 and 1 lie to the sides and 2 and 3 above and below, so the trail is two ribbons
    // that cross.
    auto writeSection = [this, x, y, z](int32_t k) {
        Vertex* v = &mesh->vertexArray()[4 * k];
        const int32_t points[4][3] = {{x + offsetX, y + offsetY, z},
                                      {x - offsetX, y - offsetY, z},
                                      {x, y, z + halfWidth},
                                      {x, y, z - halfWidth}};
        for (int i = 0; i < 4; i++) {
            v[i].modelX = points[i][0];
            v[i].modelY = points[i][1];
            v[i].modelZ = points[i][2];
        }
    };
    if (firstPointPending) {
        firstPointPending = 0;
        writeSection(0);
        return;
    }
    // Must come before the new section is written and liveSegments grows, since it may drop
    // segments and copy the ring's last section to the front.
    const int32_t d = takeRingIndex();
    writeSection(d + 1);
    // For d = 2, vertices 8 to 11 are the old section and 12 to 15 the new one. Triangles 8 and 9
    // span the side points, 10 and 11 the upper and lower ones.
    const uint16_t o = static_cast<uint16_t>(4 * d);
    setTriangle(4 * d, o, o + 5, o + 4, 0);
    setTriangle(4 * d + 1, o, o + 1, o + 5, 0);
    setTriangle(4 * d + 2, o + 3, o + 2, o + 6, 0);
    setTriangle(4 * d + 3, o + 3, o + 6, o + 7, 0);
    ages[d] = 0;
    liveSegments++;
}

void TrailEffect::addFlatSegment(const Vec3& p, const Vec3& q) {
    if (!mesh || capacity < 1) return;
    auto writePoint = [this](int32_t index, const Vec3& point) {
        Vertex& v = mesh->vertexArray()[index];
        v.modelX = point.x;
        v.modelY = point.y;
        v.modelZ = point.z;
    };
    if (firstPointPending) {
        firstPointPending = 0;
        // A trail of two-point cross-sections wraps its ring, ages and draws
        // as a flat one; read as four points a section, its wrap would copy
        // never-written vertices (the world's origin) into its first one.
        flat = 1;
        writePoint(0, p);
        writePoint(1, q);
        return;
    }
    const int32_t d = takeRingIndex();
    // With two vertices a section and two triangles a segment, b serves as the first index of
    // both.
    const uint16_t b = static_cast<uint16_t>(2 * d);
    writePoint(b + 2, p);
    writePoint(b + 3, q);
    // Bits of the corners that take table B: the new end.
    setTriangle(b, b, b + 3, b + 2, 0b110);
    setTriangle(b + 1, b, b + 1, b + 3, 0b100);
    ages[d] = 0;
    liveSegments++;
}

void TrailEffect::age() {
    if (!ages || capacity < 1) return;
    const bool wasAlive = liveSegments > 0;
    // Fixed beforehand, as dropOldest lowers liveSegments inside the loop. Older segments come
    // first and have the higher ages, so the one that expires is the one at firstSegment.
    const int32_t n = liveSegments;
    for (int32_t i = 0, slot = firstSegment; i < n; i++, slot = slot + 1 >= capacity ? 0 : slot + 1) {
        ages[slot]++;
        // After its first tick the segment is no longer the newest, so its new end goes back to
        // table A.
        if (flat && ages[slot] == 1) {
            for (int32_t t = 2 * slot; t <= 2 * slot + 1; t++) {
                const Triangle& tri = mesh->subMeshes[0][t];
                setTriangle(t, tri.vertexIndices[0], tri.vertexIndices[1], tri.vertexIndices[2], 0);
            }
        }
        if (ages[slot] > delay + duration) dropOldest();
    }
    // A trail that was made active but has no segment yet stays active.
    if (wasAlive && liveSegments == 0) active = 0;
}

// Runs from fadeStart at age 1 to fadeEnd at age delay, then on to 1023 at delay + duration. With
// delay 2, duration 10 and fadeEnd 200, age 7 gives 200 + 5 * 823 / 10 = 611. delay must not be 1,
// because delay - 1 is a divisor.
int32_t TrailEffect::fadeAt(int32_t a) const {
    if (a == 0) return 0;
    if (a <= delay) return fadeStart + (fadeEnd - fadeStart) * (a - 1) / (delay - 1);
    if (a <= delay + duration) return fadeEnd + (a - delay) * (1023 - fadeEnd) / duration;
    return 1023;
}

int32_t TrailEffect::drawTrail(Renderer& renderer) {
    if (!active || liveSegments <= 0 || !mesh) return 0;
    // Without its texture the trail is not drawn.
    if (!slotTexture(textureSlot)) return 0;
    const int32_t points = flat ? 2 : 4;
    renderer.verticesSubmitted += points * liveSegments;
    Matrix& m = renderer.pushMatrix();
    multiplyMatrix(m, trailMatrix);
    scaleMatrix(m, scaleX, scaleY, scaleZ);
    Vertex* vertices = mesh->vertexArray();
    // The live sections may wrap around the ring, so the transform starts at vertex 0 and covers
    // more than the live part.
    const int32_t transformed = (flat ? capacity + 1 : capacity + 2) * 4;
    renderer.transformVertices(vertices, transformed);
    Triangle* triangles = mesh->subMeshes[0];
    static constexpr UvPattern kFourPoint[4] = {kUvA, kUvB, kUvB, kUvA};
    for (int32_t i = 0, slot = firstSegment; i < liveSegments; i++, slot = slot + 1 >= capacity ? 0 : slot + 1) {
        // The old end takes the fade of age + 1, which is the new end of a neighbour one tick
        // older. With one segment added per tick, v therefore runs on without a jump at the
        // joints.
        const uint16_t vOld = static_cast<uint16_t>(1023 - fadeAt(ages[slot] + 1));
        const uint16_t vNew = static_cast<uint16_t>(1023 - fadeAt(ages[slot]));
        const int32_t count = flat ? 2 : 4;
        for (int32_t k = 0; k < count; k++) {
            Triangle& t = triangles[count * slot + k];
            setSegmentUv(t, kFourPoint[k], vOld, vNew);
            if (!bindSlotTexture(renderer, textureSlot, t.mode)) continue;
            drawIndexedTriangle(renderer, t, vertices);
        }
    }
    renderer.popMatrix();
    return 1;
}
