/*
 * Stores and reshapes the triangles and vertices behind one model part. create lays out one blank
 * triangle array per sub-mesh and points the mesh at its own vertices or at the level's pool; the
 * triangles must be filled in before computeBounds can measure them. splitIntoBands works from the
 * x range that computeBounds leaves behind, so it has to come after it, and it swaps in a whole
 * new set of sub-mesh arrays. destroy gives the storage back and serves both the destructor and
 * create.
 */
#include "graphics/meshes/Mesh.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/models/KeyframeModel.h"
#include "level/Level.h"

#include <algorithm>
#include <cstring>

namespace {

// Where a mesh without vertices of its own finds the level's pool; without
// a level it refers to its own (empty) array and draws nothing.
Vertex* const* sharedVertexReference(Vertex* const* fallback) {
    Level* level = gGame ? gGame->level : nullptr;
    // Returns the address of the level's pointer, not the pointer itself, so a pool allocated or
    // replaced later is seen through the same reference. It is valid only as long as that level
    // exists.
    return level ? &level->vertexPool : fallback;
}

}  // namespace

// Corners 0 and 1 trade places, which reverses the winding: face (7, 8, 9) becomes triangle (8, 7,
// 9), and corner 0 takes faceUv[2] and faceUv[3]. An index of -1 turns into 65535, which drawing
// skips as past the usable vertices.
void setFaceTriangle(Triangle& t, const int16_t faceIndices[3], const int16_t faceUv[6]) {
    for (int k = 0; k < 3; k++) {
        const int32_t from = kFaceCornerOfTriangle[k];
        t.vertexIndices[k] = static_cast<uint16_t>(faceIndices[from]);
        t.corners[k].u = static_cast<uint16_t>(faceUv[2 * from]);
        t.corners[k].v = static_cast<uint16_t>(faceUv[2 * from + 1]);
    }
}

Mesh::~Mesh() { destroy(); }

// Arguments are checked before destroy runs, so a rejected call keeps the old contents, while
// running out of memory later leaves a partly built mesh. The limits are those of the 16-bit
// vertexCount and the 8-bit subMeshCount.
int32_t Mesh::create(int32_t count, int32_t subMeshTotal, const uint16_t* counts, const uint16_t* ids,
                     uint8_t meshFlags) {
    if (!counts || !ids) return 0;
    if (count < 0 || count > UINT16_MAX || subMeshTotal < 0 || subMeshTotal > UINT8_MAX) return 0;
    destroy();
    // Set before the arrays are allocated, so that destroy knows how many entries to walk after a
    // failure halfway; entries not reached yet are null, which freeTriangleArray ignores.
    subMeshCount = static_cast<uint8_t>(subMeshTotal);
    triangleCounts = allocZeroedArray<uint16_t>(subMeshTotal);
    materialIds = allocZeroedArray<uint16_t>(subMeshTotal);
    if (!triangleCounts || !materialIds) return 0;
    std::copy(counts, counts + subMeshTotal, triangleCounts);
    std::copy(ids, ids + subMeshTotal, materialIds);
    vertexCount = static_cast<uint16_t>(count);
    flags = meshFlags;
    if (flags & kMeshOwnsVertices) {
        ownVertices = allocVertexArray(count);
        if (!ownVertices) return 0;
        vertexRef = &ownVertices;
    } else {
        flags &= static_cast<uint8_t>(~kMeshOwnsVertices);
        vertexRef = sharedVertexReference(&ownVertices);
    }
    flags |= kMeshReady;
    subMeshes = allocZeroedArray<Triangle*>(subMeshTotal);
    if (!subMeshes) return 0;
    for (int32_t s = 0; s < subMeshTotal; s++) {
        subMeshes[s] = allocTriangleArray(triangleCounts[s]);
        if (!subMeshes[s]) return 0;
    }
    if (flags & kMeshAlphaTracks) {
        alphaTrackIndex = allocZeroedArray<int16_t>(subMeshTotal);
        if (!alphaTrackIndex) return 0;
    }
    return 1;
}

void Mesh::destroy() {
    freeVertexArray(ownVertices);
    ownVertices = nullptr;
    vertexRef = nullptr;
    // The triangle arrays go first, because subMeshes and subMeshCount are both needed to reach
    // them.
    if (subMeshes)
        for (int32_t s = 0; s < subMeshCount; s++) freeTriangleArray(subMeshes[s]);
    freeBlock(subMeshes);
    freeBlock(alphaTrackIndex);
    freeBlock(triangleCounts);
    freeBlock(materialIds);
    freeBlock(bandLower);
    freeBlock(bandUpper);
    subMeshes = nullptr;
    alphaTrackIndex = nullptr;
    triangleCounts = nullptr;
    materialIds = nullptr;
    bandLower = bandUpper = nullptr;
    subMeshCount = 0;
    // Also drops kMeshBoundsComputed, so a mesh that is built again can be measured again.
    flags = 0;
}

// A mesh of 300 vertices over a pool of 200 yields 200, and one without an array yields 0; indices
// into vertexArray() must stay below this.
int32_t Mesh::usableVertexCount() const {
    const Vertex* v = vertexArray();
    return v ? std::min<int32_t>(vertexCount, vertexArrayCount(v)) : 0;
}

// Walks the triangles, so a vertex that no triangle names does not count. If no rest vertex is
// found the box stays inverted (min 32767, max -32767), which splitIntoBands sees as a negative
// extent and leaves alone.
void Mesh::computeBounds(const KeyframeModel& model, int32_t part) {
    if (flags & kMeshBoundsComputed) return;
    int32_t lo[3] = {32767, 32767, 32767};
    int32_t hi[3] = {-32767, -32767, -32767};
    for (int32_t s = 0; s < subMeshCount; s++) {
        for (int32_t i = 0; i < triangleCounts[s]; i++) {
            const Triangle& t = subMeshes[s][i];
            for (uint16_t index : t.vertexIndices) {
                int32_t p[3];
                if (!model.restVertex(part, index, p)) continue;
                for (int a = 0; a < 3; a++) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
        }
    }
    minX = static_cast<int16_t>(lo[0]);
    maxX = static_cast<int16_t>(hi[0]);
    minY = static_cast<int16_t>(lo[1]);
    maxY = static_cast<int16_t>(hi[1]);
    minZ = static_cast<int16_t>(lo[2]);
    maxZ = static_cast<int16_t>(hi[2]);
    flags |= kMeshBoundsComputed;
}

// The first band, bounds inclusive, that holds one of the triangle's
// vertices: the band of its smallest x.
int32_t Mesh::bandOf(const KeyframeModel& model, int32_t part, const Triangle& t, int32_t bandCount, int32_t lowest,
                     int32_t width) const {
    int32_t smallest = INT32_MAX;
    for (uint16_t index : t.vertexIndices) {
        int32_t p[3];
        if (model.restVertex(part, index, p)) smallest = std::min(smallest, p[0]);
    }
    // A triangle without any rest vertex goes to band 0, so it still lands in a band and is not
    // lost.
    if (smallest == INT32_MAX || smallest <= lowest) return 0;
    const int32_t d = smallest - lowest;
    // Division rounded up, less one, keeps an x on a border in the lower band: with width 2500, a
    // distance of 2500 gives band 0 and 2501 gives band 1.
    const int32_t k = (d + width - 1) / width - 1;
    return std::min(k, bandCount - 1);
}

// Only ever widens, so the caller must set lower and upper to the band's nominal range first.
void Mesh::widenToTriangles(const KeyframeModel& model, int32_t part, const Triangle* triangles, int32_t count,
                            int32_t& lower, int32_t& upper) {
    for (int32_t i = 0; i < count; i++)
        for (uint16_t index : triangles[i].vertexIndices) {
            int32_t p[3];
            if (!model.restVertex(part, index, p)) continue;
            lower = std::min(lower, p[0]);
            upper = std::max(upper, p[0]);
        }
}

int32_t Mesh::copyBand(const KeyframeModel& model, int32_t part, int32_t subMesh, int32_t band, int32_t bandCount,
                       int32_t lowest, int32_t width, Triangle* out) const {
    // Counting (out null) and copying use the same test, so a buffer sized by the first call fits
    // the second; the triangles keep their order.
    int32_t n = 0;
    for (int32_t i = 0; i < triangleCounts[subMesh]; i++) {
        const Triangle& t = subMeshes[subMesh][i];
        if (bandOf(model, part, t, bandCount, lowest, width) != band) continue;
        if (out) out[n] = t;
        n++;
    }
    return n;
}

void Mesh::splitIntoBands(const KeyframeModel& model, int32_t part) {
    const int32_t extent = maxX - minX;
    const int32_t bandCount = extent / kBandWidth;
    if (bandCount < 1 || hasBands() || !subMeshes) return;
    // An extent of 5001 gives 2 bands of width 2500. The remainder of 1 belongs to the last band,
    // which is why bandOf caps its result and the last upper bound is maxX.
    const int32_t width = extent / bandCount;

    // Every non-empty (sub-mesh, band) pair becomes a sub-mesh; more than
    // the 8-bit count can hold leaves the mesh as it is.
    int32_t pieces = 0;
    for (int32_t s = 0; s < subMeshCount; s++)
        for (int32_t k = 0; k < bandCount; k++)
            if (copyBand(model, part, s, k, bandCount, minX, width, nullptr) > 0) pieces++;
    if (pieces > UINT8_MAX) return;

    // The new arrays are built beside the old ones, which are still being read by copyBand and
    // must survive a failed allocation.
    Triangle** arrays = allocZeroedArray<Triangle*>(pieces);
    uint16_t* counts = allocZeroedArray<uint16_t>(pieces);
    uint16_t* ids = allocZeroedArray<uint16_t>(pieces);
    int32_t* lower = allocZeroedArray<int32_t>(pieces);
    int32_t* upper = allocZeroedArray<int32_t>(pieces);
    int16_t* alpha = (flags & kMeshAlphaTracks) ? allocZeroedArray<int16_t>(pieces) : nullptr;
    bool ok = arrays && counts && ids && lower && upper && (alpha || !(flags & kMeshAlphaTracks));
    int32_t made = 0;
    for (int32_t s = 0; ok && s < subMeshCount; s++) {
        for (int32_t k = 0; ok && k < bandCount; k++) {
            const int32_t n = copyBand(model, part, s, k, bandCount, minX, width, nullptr);
            if (n == 0) continue;
            arrays[made] = allocTriangleArray(n);
            if (!arrays[made]) {
                ok = false;
                break;
            }
            copyBand(model, part, s, k, bandCount, minX, width, arrays[made]);
            counts[made] = static_cast<uint16_t>(n);
            // Each band repeats its sub-mesh's material id, so one id can occur several times in a
            // split mesh.
            ids[made] = materialIds[s];
            lower[made] = minX + k * width;
            upper[made] = k == bandCount - 1 ? maxX : lower[made] + width;
            // A triangle may reach past its band's upper bound: the band is
            // drawn wherever one of its triangles may be seen.
            widenToTriangles(model, part, arrays[made], n, lower[made], upper[made]);
            if (alpha) alpha[made] = alphaTrackIndex[s];
            made++;
        }
    }
    if (!ok) {
        // The mesh stays whole when memory runs out.
        for (int32_t i = 0; arrays && i < made; i++) freeTriangleArray(arrays[i]);
        for (void* p : {static_cast<void*>(arrays), static_cast<void*>(counts), static_cast<void*>(ids),
                        static_cast<void*>(lower), static_cast<void*>(upper), static_cast<void*>(alpha)})
            freeBlock(p);
        return;
    }
    // Nothing can fail from here on. The old arrays are freed under the old subMeshCount, which
    // therefore changes last. MeshInstance::bindMesh copies the count and ids, so an instance has
    // to be bound after the split to see the bands.
    for (int32_t s = 0; s < subMeshCount; s++) freeTriangleArray(subMeshes[s]);
    freeBlock(subMeshes);
    freeBlock(triangleCounts);
    freeBlock(materialIds);
    freeBlock(alphaTrackIndex);
    subMeshes = arrays;
    triangleCounts = counts;
    materialIds = ids;
    alphaTrackIndex = alpha;
    bandLower = lower;
    bandUpper = upper;
    subMeshCount = static_cast<uint8_t>(pieces);
}

Mesh* Mesh::createArray(int32_t count) {
    Mesh* meshes = allocCounted<Mesh>(count);
    if (meshes)
        for (int32_t i = 0; i < count; i++) meshes[i].flags = kMeshOwnsVertices;
    return meshes;
}

void Mesh::destroyArray(Mesh* meshes) { freeCounted(meshes); }

int32_t Mesh::arrayCount(const Mesh* meshes) { return countedSize(meshes); }

// Only ever raises the number, and does nothing without a level; no vertices are allocated here.
void Mesh::raiseSharedVertexCount(int32_t count) {
    Level* level = gGame ? gGame->level : nullptr;
    if (level && level->vertexPoolSize < count) level->vertexPoolSize = count;
}
