/*
 * Keeps a batch of textured quads as a one-submesh mesh with one triangle record per quad, and
 * draws them through the renderer. A set is sized with allocate and filled quad by quad with
 * setQuad; setupSingle does both for one quad. At draw time drawOrQueue either draws the whole set
 * at once or hands it to the level's transparent queue, leaving the drawing to drawQuads, which
 * applies each quad's alpha. Texture slot and primitive kind are shared by the set, so the last
 * setQuad call decides both.
 */
#include "graphics/effects/BillboardSet.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/effects/EffectDrawing.h"
#include "graphics/meshes/Mesh.h"
#include "level/Level.h"

#include <algorithm>
#include <cstring>

namespace {

// A triangle as Mesh::create leaves it, without counting it again.
void freshTriangle(Triangle& t) {
    t.flags = 0;
    t.mode = 0;
    t.paletteRow = 0;
    for (int k = 0; k < 3; k++) {
        t.corners[k] = TriangleCorner{};
        t.corners[k].r = t.corners[k].g = t.corners[k].b = 255;
        t.vertexIndices[k] = 0;
    }
}

}  // namespace

// The level is picked up once, here; a set built while there is no game keeps a null level, and
// drawOrQueue then queues nothing.
BillboardSet::BillboardSet() : MeshInstance(0), level(gGame ? gGame->level : nullptr) {}

BillboardSet::~BillboardSet() { release(); }

// Pointers are cleared as they are freed because allocate and the destructor both come through
// here, and a stale one would be freed twice. With quadCount at 0, setQuad and the draw calls do
// nothing until allocate succeeds.
void BillboardSet::release() {
    freeBlock(widths);
    freeBlock(heights);
    freeBlock(alphas);
    widths = heights = nullptr;
    alphas = nullptr;
    destroyZeroed(mesh);
    mesh = nullptr;
    freeBlock(textureSlots);
    freeBlock(materialIds);
    textureSlots = nullptr;
    materialIds = nullptr;
    materialCount = 0;
    quadCount = 0;
}

int32_t BillboardSet::capacity() const {
    return mesh && mesh->subMeshCount > 0 && mesh->subMeshes && mesh->subMeshes[0]
               ? mesh->triangleCounts[0]
               : 0;
}

// What allocate gives, over the blocks the set already has.
void BillboardSet::refresh() {
    const int32_t n = capacity();
    std::memset(mesh->vertexArray(), 0, sizeof(Vertex) * mesh->vertexCount);
    for (int32_t i = 0; i < n; i++) freshTriangle(mesh->subMeshes[0][i]);
    textureSlots[0] = nullptr;
    materialIds[0] = 0;
    std::memset(widths, 0, sizeof(int16_t) * static_cast<size_t>(n));
    std::memset(heights, 0, sizeof(int16_t) * static_cast<size_t>(n));
    std::memset(alphas, 0, static_cast<size_t>(n));
    quadCount = n;
}

// Gives 0 on success and a negative code on failure. A failed call leaves quadCount at 0, so the
// set draws nothing, and blocks already obtained stay with the set until the next release.
int32_t BillboardSet::allocate(int32_t n) {
    // The screen quads set themselves up every frame: a set of the same size
    // is reused rather than allocated again.
    if (n > 0 && n == capacity() && widths && heights && alphas && textureSlots && materialIds && mesh->vertexArray()) {
        refresh();
        return 0;
    }
    release();
    // One vertex more than the quads is needed and the count must fit 16 bits: 65534 quads make
    // 65535 vertices.
    if (n < 0 || n > 65534) return -2;
    Mesh* made = createZeroed<Mesh>();
    if (!made) return -1;
    mesh = made;
    const uint16_t triangles = static_cast<uint16_t>(n), material = 0;
    if (!mesh->create(static_cast<uint16_t>(n + 1), 1, &triangles, &material, kMeshOwnsVertices)) return -1;
    textureSlots = static_cast<Texture***>(allocZeroed(sizeof(Texture**)));
    materialIds = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t)));
    if (!textureSlots || !materialIds) return -6;
    materialCount = 1;
    widths = static_cast<int16_t*>(allocZeroed(sizeof(int16_t) * static_cast<size_t>(n)));
    heights = static_cast<int16_t*>(allocZeroed(sizeof(int16_t) * static_cast<size_t>(n)));
    alphas = static_cast<uint8_t*>(allocZeroed(static_cast<size_t>(n)));
    if (!widths || !heights || !alphas) return -2;
    quadCount = n;
    return 0;
}

void BillboardSet::setQuad(int32_t i, int32_t x, int32_t y, int32_t z, int32_t width, int32_t height, uint8_t anchor,
                           Texture** slot, uint16_t uA, uint16_t vA, uint16_t uB, uint16_t vB, int32_t kind) {
    // Both bounds matter: quadCount covers the side arrays, capacity the triangles in the mesh.
    if (i < 0 || i >= quadCount || i >= capacity()) return;
    primitiveKind = static_cast<int16_t>(kind);
    alphas[i] = 31;
    Vertex& anchorVertex = mesh->vertexArray()[i];
    anchorVertex.modelX = x;
    anchorVertex.modelY = y;
    anchorVertex.modelZ = z;
    textureSlots[0] = slot;
    Triangle& t = mesh->subMeshes[0][i];
    t.flags = 8;
    // Keeps the low 16 bits and rebuilds the rest: kind 3 gives 0xD0000, kind 4 gives 0x110000.
    t.mode = (t.mode & 0xFFFF) | static_cast<uint32_t>(kind) << 18 | 0x10000;
    t.vertexIndices[0] = static_cast<uint16_t>(i);
    // The extra vertex at the end, shared by all quads. It is zeroed by refresh and lies outside
    // the range transformQuads covers.
    t.vertexIndices[1] = static_cast<uint16_t>(mesh->vertexCount - 1);
    t.vertexIndices[2] = static_cast<uint16_t>(i);
    t.corners[0].u = uA;
    t.corners[0].v = vA;
    t.corners[1].u = uB;
    t.corners[1].v = vB;
    // The third corner carries the size instead of a texture position, in sixteenths: a width of
    // 64 is stored as 1024, and 4096 would wrap to 0.
    t.corners[2].u = static_cast<uint16_t>(width * 16);
    t.corners[2].v = static_cast<uint16_t>(height * 16);
    t.corners[2].anchor = anchor;
    widths[i] = static_cast<int16_t>(width);
    heights[i] = static_cast<int16_t>(height);
}

int32_t BillboardSet::setupSingle(int32_t mode, int32_t width, int32_t height, Texture** slot, uint16_t uA,
                                  uint16_t vA, uint16_t uB, uint16_t vB) {
    if (allocate(1) != 0) return -1;
    setQuad(0, 0, 0, 0, width, height, 0, slot, uA, vA, uB, vB, mode == 1 ? 4 : 3);
    return 0;
}

// The number of quads that are there to draw.
int32_t BillboardSet::drawnQuads() const { return std::min(quadCount, capacity()); }

void BillboardSet::drawQuad(Renderer& renderer, int32_t i) {
    Triangle& t = mesh->subMeshes[0][i];
    if (!bindSlotTexture(renderer, textureSlots[0], t.mode)) return;
    // Corners are given their vertex pointers from the indices at each draw; corners 0 and 2 both
    // get the quad's own vertex.
    for (int k = 0; k < 3; k++) t.corners[k].vertex = &mesh->vertexArray()[t.vertexIndices[k]];
    renderer.drawPrimitive(t);
}

void BillboardSet::transformQuads(Renderer& renderer, int32_t n) {
    renderer.transformVertices(mesh->vertexArray(), n);
    renderer.verticesSubmitted += n;
}

int32_t BillboardSet::drawOrQueue(Renderer& renderer, uint32_t drawWord, int32_t everyOther) {
    const int32_t n = drawnQuads();
    // A set without quads has nothing to draw in either pass.
    if (n <= 0) return 1;
    // The first quad's alpha speaks for the whole set: if it is 31 and the kind is 3, later quads
    // with a lower alpha are still drawn here, without their alpha being applied.
    if (primitiveKind != 3 || alphas[0] != 31) {
        // Kept for drawQuads, which is not passed the word and reads the projection bit from here.
        lastQueuedWord = drawWord;
        if (level) level->queueTransparent(this, &renderer.currentMatrix());
        return 1;
    }
    transformQuads(renderer, n);
    for (int32_t i = 0; i < n; i++) {
        // Counted from the end, so the last quad is always drawn: of five, 0, 2 and 4; of four, 1
        // and 3.
        if (everyOther && ((n - 1 - i) & 1)) continue;
        drawQuad(renderer, i);
    }
    return 1;
}

int32_t BillboardSet::drawDefault(Renderer& renderer, uint32_t drawWord) { return drawOrQueue(renderer, drawWord, 0); }

int32_t BillboardSet::drawQuads(Renderer& renderer) {
    const int32_t n = drawnQuads();
    // Set before the vertices are transformed and put back to 0 at the end, so the mode does not
    // carry over to whatever is drawn next.
    if (lastQueuedWord & 0x40000000u) renderer.projectionMode = 1;
    if (n > 0) {
        transformQuads(renderer, n);
        for (int32_t i = 0; i < n; i++) {
            if (alphas[i] == 0) continue;
            renderer.polygonAlpha = std::min<int32_t>(alphas[i], 31);
            drawQuad(renderer, i);
        }
    }
    renderer.projectionMode = 0;
    return 1;
}
