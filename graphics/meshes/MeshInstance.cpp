/*
 * Draws one mesh in up to two passes, with textures and state that belong to this use of it.
 * bindMesh comes first, as it sizes the slots and copies the material ids; resolveTextures then
 * ties each id to a texture slot of the level. draw culls, draws opaque materials at once and
 * queues the instance when something is translucent, and drawTranslucent later works from the draw
 * word stored at that moment. Each pass poses and transforms the vertices anew through
 * prepareVertices, because other meshes may have used the shared pool in between.
 */
#include "graphics/meshes/MeshInstance.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "graphics/FixedMath.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/TextureLibrary.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/Level.h"

#include <cstring>

namespace {

TextureLibrary* levelTextures() { return gGame && gGame->level ? &gGame->level->textureLibrary : nullptr; }

bool alphaFormat(const Texture* t) { return t->format == 1 || t->format == 6; }

bool colourKeyed(const Texture* t) { return (t->flags & kTextureColourKey) != 0; }

// The span choices of the two passes, by lit and by the texture.
struct SpanChoice {
    uint32_t setupKind, affine, perspective;
};

// Yields affine numbers 6, 7, 10 and 11, each with its perspective partner two higher, so the
// opaque choices fill 6 to 13.
SpanChoice opaqueSpans(bool lit, bool keyed) {
    const uint32_t affine = (lit ? 6u : 7u) + (keyed ? 4u : 0u);
    return SpanChoice{lit ? 1u : 5u, affine, affine + 2};
}

// Continues after the opaque numbers with 14 to 21; here the perspective partner is one higher, as
// in 16 and 17 for a lit, keyed texture.
SpanChoice translucentSpans(bool lit, bool keyedOpaqueFormat) {
    const uint32_t affine = (lit ? 14u : 18u) + (keyedOpaqueFormat ? 2u : 0u);
    return SpanChoice{lit ? 1u : 5u, affine, affine + 1};
}

// Whether a sphere around the instance's current box lies outside the view.
bool sphereCulled(const Renderer& r, const int16_t box[6], int32_t sphereScale) {
    const int64_t cx = (box[0] + box[3]) >> 1, cy = (box[1] + box[4]) >> 1, cz = (box[2] + box[5]) >> 1;
    const int64_t hx = (box[3] - box[0]) >> 1, hy = (box[4] - box[1]) >> 1, hz = (box[5] - box[2]) >> 1;
    const uint64_t squares = static_cast<uint64_t>(hx * hx + hy * hy + hz * hz);
    // Half the box diagonal, scaled with 8 fraction bits: half sizes 30, 40 and 0 give 50, and a
    // sphereScale of 512 doubles that to 100.
    const int64_t radius = (static_cast<int64_t>(isqrt(static_cast<uint32_t>(squares > UINT32_MAX ? UINT32_MAX : squares))) *
                            sphereScale) >> 8;
    const int32_t* m = r.matrixStack.matrices[r.matrixStack.current].m;
    const int64_t z = (m[11] + ((cx * m[2] + cy * m[5] + cz * m[8]) >> 8)) >> 4;
    const int64_t x = m[9] + ((cx * m[0] + cy * m[3] + cz * m[6]) >> 8);
    const int64_t y = m[10] + ((cx * m[1] + cy * m[4] + cz * m[7]) >> 8);
    // The view looks along negative z and keeps depths from -8000 to -64. At z = -8050 a radius of
    // 40 is culled, while a radius of 60 still reaches in.
    if (z + radius < -8000 || z - radius > -64) return true;
    auto outside = [&](const int32_t normal[2], int64_t side) {
        // One normal serves two mirrored planes: the sideways part is added for one side and
        // subtracted for the other, and the sphere is outside when either distance exceeds the
        // radius.
        const int64_t depth = (normal[1] * z) >> 14;
        const int64_t across = ((side >> 4) * normal[0]) >> 14;
        return depth + across > radius || depth - across > radius;
    };
    return outside(r.horizontalNormal, x) || outside(r.verticalNormal, y);
}

}  // namespace

MeshInstance::MeshInstance(int16_t part) : partIndex(part) {}

MeshInstance::~MeshInstance() { release(); }

void MeshInstance::release() {
    freeBlock(textureSlots);
    freeBlock(materialIds);
    freeBlock(alphaBytes);
    textureSlots = nullptr;
    materialIds = nullptr;
    alphaBytes = nullptr;
    materialCount = 0;
}

// A null mesh leaves the earlier binding untouched. After a failed allocation the mesh is set but
// materialCount is still 0 from release, so loops over the materials do nothing.
int32_t MeshInstance::bindMesh(Mesh* m) {
    if (!m) return -1;
    release();
    mesh = m;
    const int32_t n = m->subMeshCount;
    // At least one element is requested, so that a null result means failure even for a mesh
    // without sub-meshes.
    textureSlots = static_cast<Texture***>(allocZeroed(sizeof(Texture**) * static_cast<size_t>(n ? n : 1)));
    if (!textureSlots) return -7;
    materialIds = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * static_cast<size_t>(n ? n : 1)));
    if (!materialIds) return -8;
    if (n) std::memcpy(materialIds, m->materialIds, sizeof(uint16_t) * static_cast<size_t>(n));
    if (m->flags & kMeshAlphaTracks) {
        alphaBytes = static_cast<uint8_t*>(allocZeroed(static_cast<size_t>(n ? n : 1)));
        if (!alphaBytes) return -9;
        std::memset(alphaBytes, 128, static_cast<size_t>(n));
    }
    materialCount = static_cast<uint8_t>(n);
    return 0;
}

// Needs bindMesh before it, since it loops over the copied ids. Without a level each slot becomes
// null and its material is not drawn.
void MeshInstance::resolveTextures() {
    TextureLibrary* library = levelTextures();
    for (int32_t m = 0; m < materialCount; m++) {
        if (library) library->mark(materialIds[m], kTextureNeeded);
        textureSlots[m] = library ? library->find(materialIds[m]) : nullptr;
    }
}

void MeshInstance::markTextures() {
    TextureLibrary* library = levelTextures();
    if (!library) return;
    for (int32_t m = materialCount - 1; m >= 0; m--) library->mark(materialIds[m], kTextureNeeded);
}

void MeshInstance::setMaterialTexture(Texture** slot, int32_t materialId) {
    // Does not stop at the first match, because a mesh split into bands carries the same id
    // several times.
    for (int32_t m = 0; m < materialCount; m++)
        if (materialId < 0 || materialIds[m] == materialId) textureSlots[m] = slot;
}

// Without a level the matching materials lose their slot and are skipped when drawing.
void MeshInstance::setMaterialTextureById(int32_t materialId, uint16_t textureId) {
    TextureLibrary* library = levelTextures();
    setMaterialTexture(library ? library->find(textureId) : nullptr, materialId);
}

// A slot points to a texture pointer, so a texture exchanged in the library's slot is picked up at
// the next draw; the array, the slot and the texture may each be absent.
Texture* MeshInstance::materialTexture(int32_t m) const {
    return textureSlots && textureSlots[m] ? *textureSlots[m] : nullptr;
}

bool MeshInstance::materialTranslucent(int32_t m) const {
    const Texture* t = materialTexture(m);
    return (t && alphaFormat(t)) || (alphaBytes && alphaBytes[m] != 128);
}

bool MeshInstance::bandVisible(int32_t m) const {
    if (visibleLower == visibleUpper || !mesh->hasBands()) return true;
    const int32_t lo = mesh->bandLower[m], hi = mesh->bandUpper[m];
    // Both ranges are inclusive. For a visible range of 1000 to 3000, a band of 0 to 2500 is drawn
    // and one of 3500 to 5000 is not.
    return (hi > visibleUpper && lo < visibleLower) || (hi >= visibleLower && lo <= visibleUpper);
}

// One component at 230 or more turns the tint off, so the default of 255 has no effect even with
// kDrawTint set.
bool MeshInstance::tinted(uint32_t word) const {
    return (word & kDrawTint) && tintRed < kLitThreshold && tintGreen < kLitThreshold && tintBlue < kLitThreshold;
}

bool MeshInstance::poseMissing() const {
    // Shared-pool vertices are rewritten by the player before each draw;
    // without an animation to write they hold another mesh's.
    if (!player || (mesh->flags & kMeshOwnsVertices)) return false;
    const Model* m = player->model();
    return !m || m->frameCount(player->animationId) <= 0;
}

// The caller must pop the matrix when this returns true. The pose has to be computed before the
// vertices are written, and the part matrix pushed before they are transformed.
bool MeshInstance::prepareVertices(Renderer& renderer, bool keepPartMatrix) {
    bool pushed = false;
    if (player) {
        player->computePose();
        if (player->writeVertices(*this, partIndex, filterMaterial()) && gGame && gGame->sharedRuntime) {
            // This matrix lies in the shared runtime, so it is used right after the player's
            // writeVertices; only the opaque pass keeps a copy in savedMatrix.
            const Matrix& part = gGame->sharedRuntime->partMatrix;
            if (keepPartMatrix) savedMatrix = part;
            multiplyMatrix(renderer.pushMatrix(), part);
            pushed = true;
        }
    }
    Vertex* vertices = mesh->vertexArray();
    const int32_t n = mesh->usableVertexCount();
    renderer.transformVertices(vertices, n);
    return pushed;
}

void MeshInstance::drawTriangles(Renderer& renderer, Triangle* triangles, int32_t count, Texture* texture,
                                 uint32_t cullBit, bool tint, bool unlit, bool translucent, bool alphaTexture) {
    // What every triangle of the material shares is looked up once.
    Vertex* const vertices = mesh->vertexArray();
    // Negative file indices became large unsigned ones, so a single comparison against this limit
    // rejects them too.
    const uint32_t usable = static_cast<uint32_t>(mesh->usableVertexCount());
    const bool keyed = colourKeyed(texture);
    const SpanChoice litSpans = translucent ? translucentSpans(true, !alphaTexture && keyed) : opaqueSpans(true, keyed);
    const SpanChoice plainSpans = translucent ? translucentSpans(false, !alphaTexture && keyed) : opaqueSpans(false, keyed);
    // Three fields side by side: the setup kind from bit 18, the affine span from bit 22 and the
    // perspective span from bit 27. Span numbers reach 21 and so need five bits each.
    const uint32_t litBits = litSpans.setupKind << 18 | litSpans.affine << 22 | litSpans.perspective << 27;
    const uint32_t plainBits = plainSpans.setupKind << 18 | plainSpans.affine << 22 | plainSpans.perspective << 27;
    for (int32_t i = 0; i < count; i++) {
        Triangle& t = triangles[i];
        // The triangles belong to the mesh and serve its other instances as well, so the culling
        // bit is rewritten at each draw.
        t.flags = (t.flags & ~kTriangleCullBackFaces) | cullBit;
        bool lit;
        // A tint passes tinted() only below the threshold, so tinted triangles are lit, even when
        // unlit is set.
        if (tint) {
            for (TriangleCorner& c : t.corners) {
                c.r = static_cast<uint8_t>(tintRed);
                c.g = static_cast<uint8_t>(tintGreen);
                c.b = static_cast<uint8_t>(tintBlue);
            }
            lit = true;
        } else {
            lit = false;
            // A single dark component is enough: one corner of (255, 255, 229) makes the whole
            // triangle lit.
            for (const TriangleCorner& c : t.corners)
                if (c.r < kLitThreshold || c.g < kLitThreshold || c.b < kLitThreshold) lit = true;
            if (unlit) lit = false;
        }
        // A triangle naming a vertex past the usable ones is left out.
        if (t.vertexIndices[0] >= usable) continue;
        t.corners[0].vertex = vertices + t.vertexIndices[0];
        if (t.vertexIndices[1] >= usable) continue;
        t.corners[1].vertex = vertices + t.vertexIndices[1];
        if (t.vertexIndices[2] >= usable) continue;
        t.corners[2].vertex = vertices + t.vertexIndices[2];
        const uint32_t f0 = t.corners[0].vertex->clipFlags, f1 = t.corners[1].vertex->clipFlags,
                       f2 = t.corners[2].vertex->clipFlags;
        // A flag common to all three corners drops the triangle: flags 1, 5 and 1 share bit 1,
        // while 1, 2 and 4 share nothing and go on to the renderer. kClipDropped on one corner is
        // enough.
        if ((f0 & f1 & f2) != 0 || ((f0 | f1 | f2) & kClipDropped)) continue;
        // Read before it is overwritten, as the texture picks its frame from the old mode together
        // with the new bits. The low 16 bits survive.
        const uint32_t before = t.mode;
        const uint32_t bits = lit ? litBits : plainBits;
        t.mode = (before & 0xFFFF) | bits;
        renderer.currentTexture = texture->frame(before, bits);
        renderer.currentSprite = texture->spriteInfo();
        renderer.drawPrimitive(t);
    }
}

int32_t MeshInstance::draw(Renderer& renderer, uint32_t drawWord, int32_t cullTest, int32_t forceUnlit) {
    if (!mesh || poseMissing()) return 0;
    const uint32_t word = drawWord | drawFlags;
    const int32_t filter = filterMaterial();
    int32_t restricted = 0;
    if (player) {
        // Has to precede the culling and translucency tests, because it refreshes currentBox and
        // the alpha bytes that they read.
        restricted = player->currentBoxInto(this, partIndex);
        player->applyAlphaTrack(*this, partIndex);
    }
    // A banded mesh skips the sphere test and is left to bandVisible, material by material.
    if (cullTest && !mesh->hasBands() && sphereCulled(renderer, currentBox, sphereScale)) return 0;

    // The same index reads arrays of the instance and of the mesh, so the smaller count limits it.
    int32_t first = 0, end = materialCount < mesh->subMeshCount ? materialCount : mesh->subMeshCount;
    if (restricted) {
        int32_t m = first;
        while (m < end && materialIds[m] != filter) m++;
        if (m == end) return 0;
        first = m;
        end = m + 1;
    }
    int32_t translucent = 0;
    for (int32_t m = first; m < end; m++)
        if (materialTranslucent(m)) translucent++;
    const uint32_t transparency = (word >> kDrawTransparencyShift) & 31;
    // Any overall transparency moves the whole instance to the second pass. Otherwise it is queued
    // for its translucent materials and also drawn here, unless all of them are translucent.
    if (transparency || translucent > 0) {
        Level* level = gGame ? gGame->level : nullptr;
        if (level) level->queueTransparent(this, &renderer.currentMatrix());
        // drawTranslucent has no draw word of its own and takes transparency, tint and culling
        // from this one.
        lastQueuedWord = word;
        if (transparency || translucent == end - first) return 1;
    }

    const bool pushed = prepareVertices(renderer, true);
    const bool tint = tinted(word);
    const uint32_t cullBit = (word & kDrawCullBackFaces) ? static_cast<uint32_t>(kTriangleCullBackFaces) : 0u;
    for (int32_t m = first; m < end; m++) {
        if (!bandVisible(m) || !(mesh->flags & kMeshReady)) continue;
        Texture* texture = materialTexture(m);
        if (!texture || alphaFormat(texture)) continue;
        drawTriangles(renderer, mesh->subMeshes[m], mesh->triangleCounts[m], texture, cullBit, tint, forceUnlit == 1, false,
                      false);
    }
    if (pushed) renderer.popMatrix();
    return 1;
}

int32_t MeshInstance::drawTranslucent(Renderer& renderer) {
    if (!mesh || poseMissing()) return 0;
    int32_t first = 0, end = materialCount < mesh->subMeshCount ? materialCount : mesh->subMeshCount;
    // Here a filter applies whenever one is set, and 255 lets every material through.
    if (materialFilter != 255) {
        int32_t m = first;
        while (m < end && materialIds[m] != materialFilter) m++;
        if (m == end) return 0;
        first = m;
        end = m + 1;
    }
    // Opacity from 0 to 31, the reverse of the word's transparency; at 0 nothing would show, so
    // the instance is not even posed.
    const int32_t e = 31 - static_cast<int32_t>((lastQueuedWord >> kDrawTransparencyShift) & 31);
    if (e == 0) return 0;

    const bool pushed = prepareVertices(renderer, false);
    const uint32_t word = drawFlags | lastQueuedWord;
    const bool tint = tinted(word);
    const uint32_t cullBit = (word & kDrawCullBackFaces) ? static_cast<uint32_t>(kTriangleCullBackFaces) : 0u;
    for (int32_t m = first; m < end; m++) {
        if (!bandVisible(m) || !(mesh->flags & kMeshReady)) continue;
        Texture* texture = materialTexture(m);
        if (!texture) continue;
        const bool alphaTexture = alphaFormat(texture);
        // An alpha byte of 128 leaves e as it is. With e = 31, a byte of 64 gives 1984 >> 7 = 15,
        // and 255 gives 61, which is capped at 31 below.
        int32_t v = alphaBytes ? (alphaBytes[m] * e) >> 7 : e;
        // Fully opaque materials were drawn by the opaque pass.
        if (v == 31 && !alphaTexture) continue;
        if (v > 31) v = 31;
        renderer.polygonAlpha = v;
        drawTriangles(renderer, mesh->subMeshes[m], mesh->triangleCounts[m], texture, cullBit, tint, false, true,
                      alphaTexture);
    }
    if (pushed) renderer.popMatrix();
    return 1;
}
