/*
 * Loads a vertex-animated model from a stream and turns its faces into meshes. read() takes the
 * header totals, the parts with their faces, then the animations frame by frame, and last computes
 * a box per animation and part. A frame is one flat run of int16 values with the root first, so a
 * part holds only the index of its first vector and the lookups go through vector(). An animation
 * the selection drops leaves a null slot, which the queries answer with null, 0 or false.
 * buildMeshes() needs a finished read(), because it groups the stored faces by texture.
 */
#include "graphics/models/KeyframeModel.h"

#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/ModelStream.h"

#include <cstring>

namespace {

// A run-mode colour: 5-6-5 bits widened to three bytes.
uint32_t widenPacked(uint16_t c) {
    // The low five bits become red, the middle six green and the top five blue, with zeros shifted
    // in below. So 0xFFFF widens to 0xF8FCF8, not 0xFFFFFF, and buildMeshes() counts even the
    // brightest packed colour as a real one.
    const uint32_t r = (c & 0x1Fu) << 3, g = ((c >> 5) & 0x3Fu) << 2, b = ((c >> 11) & 0x1Fu) << 3;
    return r | g << 8 | b << 16;
}

// Materials of one part: at most 255 fit the 8-bit sub-mesh count.
constexpr int32_t kMaxMaterials = 255;

}  // namespace

KeyframeModel::~KeyframeModel() { destroy(); }

// Also clears up after a read() that stopped halfway: either table may be null, and a slot stays
// null for an animation that was dropped or not reached. The pointers are nulled so that the
// destructor can run after an explicit call without freeing anything twice.
void KeyframeModel::destroy() {
    if (animations)
        for (int32_t i = 0; i < animationCount; i++) {
            if (!animations[i]) continue;
            freeBlock(animations[i]->values);
            freeBlock(animations[i]);
        }
    freeBlock(animations);
    animations = nullptr;
    if (parts)
        for (int32_t p = 0; p < partCount; p++) freeBlock(parts[p].faces);
    freeBlock(parts);
    parts = nullptr;
}

// The counts come in stream order, and the discarded words are read only to keep the position
// right. Negative counts pass here; read() refuses them.
int32_t KeyframeModel::readHeader(ModelStream& s) {
    partCount = s.i16();
    vertexTotal = s.i16();
    faceTotal = s.i16();
    animationCount = s.i16();
    s.i16();
    s.i16();
    extraTotal = s.i8();
    tagCount = s.i8();
    if (s.failed()) return kModelBadData;
    return 0;
}

int32_t KeyframeModel::readPart(ModelStream& s, KeyframePart& part, int32_t& nextIndex, int32_t& facesLeft,
                                bool& runMode) {
    part.vertexCount = s.i16();
    part.faceCount = s.i16();
    part.extraCount = s.i16();
    s.skipText();
    uint8_t flags = s.u8();
    // Outside run mode these flags decide which fields follow for each face, so a part with
    // neither bit is read as textured.
    if (!(flags & (kKeyframeTextured | kKeyframeColoured))) flags |= kKeyframeTextured;
    // read() passes the same variable for each part, so the last part's bit decides whether the
    // frames are packed.
    runMode = (flags & kKeyframeRunMode) != 0;
    if (s.failed() || part.vertexCount < 0 || part.faceCount < 0 || part.extraCount < 0) return kModelBadData;
    // The part's vectors and faces must lie inside the totals the header
    // gave for a frame and for the model.
    part.firstIndex = nextIndex;
    // With 10 vertices and 2 extra points in the header a frame has 13 vectors. A first part of 4
    // vertices and 1 extra point takes vectors 1 to 5, and the next part starts at 6. Ending at
    // exactly 13 is still allowed.
    nextIndex += part.vertexCount + part.extraCount;
    facesLeft -= part.faceCount;
    if (nextIndex > vectorCount || facesLeft < 0 || !s.fits(part.faceCount, 6)) return kModelBadData;
    part.flags = static_cast<int16_t>(flags & (kKeyframeTextured | kKeyframeColoured | kKeyframeExtraWord));
    part.faces = allocZeroedArray<KeyframeFace>(part.faceCount);
    if (!part.faces) return -1;
    int32_t runLeft = 0;
    uint8_t runFlags = 0;
    for (int32_t i = 0; i < part.faceCount; i++) {
        uint8_t f = flags;
        if (runMode) {
            // A run of length 0 (or below) never comes back to 0 and holds.
            if (runLeft == 0) {
                // A length of 3 makes these flags serve this face and the next two; the fourth
                // face reads a new pair. What is left of a run when the part ends is forgotten.
                runLeft = s.i16();
                runFlags = s.u8();
            }
            runLeft--;
            f = runFlags;
        }
        KeyframeFace& face = part.faces[i];
        face.a = s.i16();
        face.b = s.i16();
        face.c = s.i16();
        // Indices are relative to the part, not to the frame. The limit is vertexCount, so a face
        // cannot use the part's extra points.
        if (face.a < 0 || face.a >= part.vertexCount || face.b < 0 || face.b >= part.vertexCount || face.c < 0 ||
            face.c >= part.vertexCount)
            return kModelBadData;
        if (f & kKeyframeTextured) {
            face.textureId = s.u16();
            if (runMode && (f & kKeyframePaletteRow)) face.paletteRow = s.u8();
            for (int16_t& v : face.uv) v = s.i16();
        }
        // White stands for "no colour": a face without colours must not make buildMeshes() treat
        // the whole part as coloured.
        for (uint32_t& c : face.colours) c = 0x00FFFFFF;
        if (f & kKeyframeColoured)
            for (uint32_t& c : face.colours) c = runMode ? widenPacked(s.u16()) : s.u32();
        if (f & kKeyframeExtraWord) face.extra = s.i16();
        face.flags = f;
        if (s.failed()) return kModelBadData;
    }
    return 0;
}

// Root vector as three int16, the other vectors packed in runs when asked,
// then the tags' values.
void KeyframeModel::readFrame(ModelStream& s, bool packed, int16_t* out) {
    int16_t scratch[3];
    int16_t* at = out;
    auto put = [&](int16_t v) {
        if (out) *at++ = v;
    };
    for (int k = 0; k < 3; k++) put(s.i16());
    int32_t runLeft = 0;
    uint8_t mode = 0;
    for (int32_t v = 1; v < vectorCount && !s.failed(); v++) {
        if (packed) {
            if (runLeft == 0) {
                runLeft = s.i16();
                mode = s.u8();
            }
            runLeft--;
        }
        // Mode 1 stores each value in one byte, so a run of 10 vectors takes 30 bytes instead of
        // 60. Runs pay no heed to part borders, but each frame starts a new one.
        for (int16_t& value : scratch) value = packed && mode == 1 ? s.i8() : s.i16();
        for (int16_t value : scratch) put(value);
    }
    for (int32_t k = 0; k < kKeyframeTagValues * tagCount && !s.failed(); k++) put(s.i16());
}

// Returns 0, kModelBadData for a malformed stream, or -1 when an allocation fails. After a failure
// the parts and animations made so far stay in place until destroy().
int32_t KeyframeModel::read(ModelStream& s, const ModelSelection& selection, int64_t) {
    if (readHeader(s) != 0) return kModelBadData;
    if (partCount < 0 || vertexTotal < 0 || faceTotal < 0 || animationCount < 0 || extraTotal < 0 || tagCount < 0)
        return kModelBadData;
    if (animationCount != 0) {
        dropMask = allocZeroedArray<uint8_t>(animationCount);
        if (!dropMask) return -1;
        for (int32_t i = 0; i < selection.animationDropCount && selection.animationDrops; i++)
            if (selection.animationDrops[i] < animationCount) dropMask[selection.animationDrops[i]] = 1;
    }
    vectorCount = vertexTotal + extraTotal + 1;
    // With 13 vectors and 1 tag a frame holds 3 x 13 + 7 = 46 values.
    frameStride = 3 * vectorCount + kKeyframeTagValues * tagCount;
    if (!s.fits(partCount, 7)) return kModelBadData;
    parts = allocZeroedArray<KeyframePart>(partCount);
    if (!parts) return -1;
    // Vector 0 is the root, so the first part starts at 1.
    int32_t nextIndex = 1, facesLeft = faceTotal;
    bool packed = false;
    for (int32_t p = 0; p < partCount; p++)
        if (int32_t rc = readPart(s, parts[p], nextIndex, facesLeft, packed); rc != 0) return rc;
    s.i16();

    if (!s.fits(animationCount, 4)) return kModelBadData;
    animations = allocZeroedArray<KeyframeAnimation*>(animationCount);
    if (!animations) return -1;
    // The fewest bytes a frame can take: the root, one byte a value, two
    // bytes a tag value.
    const int64_t smallestFrame = 6 + 3 * static_cast<int64_t>(vectorCount - 1) + 14 * tagCount;
    for (int32_t i = 0; i < animationCount; i++) {
        const int16_t frames = s.i16();
        s.skipText();
        s.u8();
        if (s.failed() || frames < 0 || !s.fits(frames, smallestFrame)) return kModelBadData;
        if (dropMask && dropMask[i]) {
            // Left out: read through and kept nowhere.
            for (int32_t f = 0; f < frames && !s.failed(); f++) readFrame(s, packed, nullptr);
        } else {
            KeyframeAnimation* a = allocZeroedArray<KeyframeAnimation>(1);
            if (!a) return -1;
            // Entered in the table before its values are allocated, so that destroy() finds it if
            // the next allocation fails.
            animations[i] = a;
            a->values = allocZeroedArray<int16_t>(static_cast<int64_t>(frames) * frameStride);
            if (!a->values) return -1;
            a->frameCount = frames;
            for (int32_t f = 0; f < frames && !s.failed(); f++)
                readFrame(s, packed, a->values + static_cast<int64_t>(f) * frameStride);
        }
        if (s.failed()) return kModelBadData;
    }
    if (!allocateBoxes(static_cast<int64_t>(animationCount) * partCount)) return -1;
    computeBoxes();
    return 0;
}

// A box covers a part's own vertices over all frames of one animation; the root and the extra
// points are left out. The table runs animation by animation: with 3 parts, part 1 of animation 2
// is entry 2 x 3 + 1 = 7.
void KeyframeModel::computeBoxes() {
    for (int32_t i = 0; i < animationCount; i++) {
        const KeyframeAnimation* a = animations[i];
        if (!a || a->frameCount < 1) continue;
        for (int32_t p = 0; p < partCount; p++) {
            BoxAccumulator acc;
            const KeyframePart& part = parts[p];
            for (int32_t f = 0; f < a->frameCount; f++)
                for (int32_t k = 0; k < part.vertexCount; k++) {
                    const int16_t* v = vector(*a, f, part.firstIndex + k);
                    acc.add(v[0], v[1], v[2]);
                }
            boxTable[static_cast<int64_t>(i) * partCount + p] = acc.box();
        }
    }
}

const KeyframeAnimation* KeyframeModel::animation(int32_t id) const {
    if (!animations || id < 0 || id >= animationCount) return nullptr;
    return animations[id];
}

int32_t KeyframeModel::frameCount(int32_t id) const {
    const KeyframeAnimation* a = animation(id);
    return a ? a->frameCount : 0;
}

int32_t KeyframeModel::partVertexCount(int32_t part) const {
    return parts && part >= 0 && part < partCount ? parts[part].vertexCount : 0;
}

// Looks only at animation 0, so there is no rest vertex when that one was dropped, whatever other
// animations were kept.
bool KeyframeModel::restVertex(int32_t part, int32_t index, int32_t out[3]) const {
    const KeyframeAnimation* a = animation(0);
    if (!a || a->frameCount < 1 || !parts || part < 0 || part >= partCount || index < 0 ||
        index >= parts[part].vertexCount)
        return false;
    const int16_t* v = vector(*a, 0, parts[part].firstIndex + index);
    for (int k = 0; k < 3; k++) out[k] = v[k];
    return true;
}

// Works in two passes per part, because a mesh is created with the triangle count of each
// material: the first pass sorts the faces by texture, the second fills the triangles. Any failure
// gives -2.
int32_t KeyframeModel::buildMeshes(Mesh* meshes, int32_t) {
    if (!parts || !meshes || Mesh::arrayCount(meshes) < partCount) return -2;
    const bool isStatic = animationCount == 1 && frameCount(0) <= 1;
    for (int32_t p = 0; p < partCount; p++) {
        const KeyframePart& part = parts[p];
        uint16_t ids[kMaxMaterials + 1];
        uint16_t counts[kMaxMaterials + 1] = {};
        uint8_t* materialOf = allocZeroedArray<uint8_t>(part.faceCount);
        if (!materialOf) return -2;
        int32_t materials = 0;
        bool coloured = false;
        bool tooMany = false;
        for (int32_t i = 0; i < part.faceCount; i++) {
            const KeyframeFace& face = part.faces[i];
            // Materials are numbered by first appearance: faces with textures 7, 7, 3, 7 give ids
            // {7, 3}, counts {3, 1} and materialOf {0, 0, 1, 0}.
            int32_t m = materials - 1;
            while (m >= 0 && ids[m] != face.textureId) m--;
            if (m < 0) {
                // More materials than a mesh can count: the part cannot be made.
                if (materials == kMaxMaterials) {
                    tooMany = true;
                    break;
                }
                m = materials++;
                ids[m] = face.textureId;
            }
            materialOf[i] = static_cast<uint8_t>(m);
            counts[m]++;
            // The part's own flag is asked, not the face's, so colours from a run count only when
            // the part is marked as coloured too.
            if ((part.flags & kKeyframeColoured) && !coloured)
                for (uint32_t c : face.colours)
                    if ((c & 0xFFFFFF) != 0xFFFFFF) coloured = true;
        }
        Mesh& mesh = meshes[p];
        if (tooMany || !mesh.create(part.vertexCount, materials, counts, ids,
                                    static_cast<uint8_t>((isStatic ? kMeshOwnsVertices : 0) | (coloured ? kMeshReady : 0)))) {
            freeBlock(materialOf);
            return -2;
        }
        Mesh::raiseSharedVertexCount(part.vertexCount);
        // The next free triangle of each material. Since the second pass repeats the assignment of
        // the first, each entry ends at its value in counts.
        uint16_t filled[kMaxMaterials + 1] = {};
        for (int32_t i = 0; i < part.faceCount; i++) {
            const KeyframeFace& face = part.faces[i];
            const int32_t m = materialOf[i];
            Triangle& t = mesh.subMeshes[m][filled[m]++];
            const int16_t index[3] = {face.a, face.b, face.c};
            setFaceTriangle(t, index, face.uv);
            for (int k = 0; coloured && k < 3; k++) {
                const uint32_t c = face.colours[kFaceCornerOfTriangle[k]];
                t.corners[k].r = static_cast<uint8_t>(c);
                t.corners[k].g = static_cast<uint8_t>(c >> 8);
                t.corners[k].b = static_cast<uint8_t>(c >> 16);
            }
            t.paletteRow = face.paletteRow;
        }
        freeBlock(materialOf);
        if (isStatic) {
            mesh.flags |= kMeshStatic;
            mesh.computeBounds(*this, p);
            // Must follow computeBounds(), which supplies the extent along x that is compared
            // here.
            if (mesh.maxX - mesh.minX > kBandSplitLength) mesh.splitIntoBands(*this, p);
            if (!mesh.hasBands()) {
                const KeyframeAnimation* a = animation(0);
                if (a && a->frameCount > 0) {
                    const int16_t* root = a->values;
                    // Only a part that was not split sets this; otherwise it stays zero. The shift
                    // rounds down, so 100 becomes 6 and -100 becomes -7.
                    restPosition = Vec3{root[0] >> 4, root[1] >> 4, root[2] >> 4};
                }
            }
        }
    }
    return 0;
}
