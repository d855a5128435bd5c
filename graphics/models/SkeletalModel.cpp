/*
 * Loads a skeletal model from a stream, poses its rigid parts and turns its faces into meshes.
 * readData goes through the stream in order: header, animations, root keys, parts, then boxes,
 * which computeBoxes measures from the poses when none are stored. A skinned part brings weighted
 * vertices, the bone table and rows of bone rotations; a rigid part has plain vertices and hangs
 * on another part, a bone or the root key. Many rotations are stored as differences from the key
 * before, and boneRotation sums them up. bonePoseAt takes bone matrices from the game's shared
 * runtime, so the wanted pose must be built there first.
 */
#include "graphics/models/SkeletalModel.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/ModelStream.h"
#include "graphics/models/SkeletalPlayer.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Result codes of the reader's allocations.
constexpr int32_t kNoMasks = -9998;
constexpr int32_t kNoRenumbering = -898;
constexpr int32_t kNoKeys = -9876;
constexpr int32_t kNoVertexMask = -9696;
constexpr int32_t kNoFaces = -785;
constexpr int32_t kNoVertexData = -783;

// Stands in when there is no key to give. A w of 4096 is one in the quaternions' fixed point.
const RootKey kIdentityKey{{0, 0, 0, 4096}, 0, 0, 0};

// One statement per read fixes the order x, y, z, w.
Quaternion readQuaternion(ModelStream& s) {
    Quaternion q;
    q.x = s.i16();
    q.y = s.i16();
    q.z = s.i16();
    q.w = s.i16();
    return q;
}

// Wraps at 16 bits, so a running sum that overflows on the way still ends right if the final value
// fits.
Quaternion add16(const Quaternion& a, const Quaternion& b) {
    auto wrap = [](int32_t v) { return static_cast<int16_t>(v); };
    return Quaternion{wrap(a.x + b.x), wrap(a.y + b.y), wrap(a.z + b.z), wrap(a.w + b.w)};
}

// 0x4000 is one, which is why products with these matrices are shifted down by 14. Elements 0 to 8
// are the rotation, 9 to 11 the translation.
BoneMatrix identityBone() { return BoneMatrix{{0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000, 0, 0, 0}}; }

// Bytes of the second own-track form's table between its length and its
// data: (2 x frames + 7) >> 8, as the stored parts lay it out.
int64_t secondFormTableBytes(int32_t frames) { return (2 * static_cast<int64_t>(frames) + 7) >> 8; }

}  // namespace

SkeletalModel::~SkeletalModel() { destroy(); }

// Frees the blocks before the part that holds their pointers, then clears the slot. An empty slot
// is normal afterwards, so users of partTable must test for null.
void SkeletalModel::releasePart(int32_t index) {
    SkeletalPart* p = partTable[index];
    if (!p) return;
    freeBlock(p->ownTrack);
    freeBlock(p->skin);
    freeBlock(p->influences);
    freeBlock(p->rest);
    freeBlock(p->faces);
    destroyZeroed(p);
    partTable[index] = nullptr;
}

// Also cleans up after a read that stopped halfway, hence the null tests before the loops. Inner
// blocks go before the arrays that point at them.
void SkeletalModel::destroy() {
    // A pose cached for this model must not match a later one at its address.
    SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
    if (rt && rt->poseCache.model == this) SkeletalPlayer::invalidatePoseCache();
    if (partTable)
        for (int32_t p = 0; p < partCount; p++) releasePart(p);
    freeBlock(partTable);
    partTable = nullptr;
    freeBlock(pointTags);
    freeBlock(orientedTags);
    pointTags = orientedTags = nullptr;
    if (animations)
        for (int32_t a = 0; a < animationCount; a++) {
            freeBlock(animations[a].masks);
            freeBlock(animations[a].entries);
        }
    freeBlock(animations);
    animations = nullptr;
    freeBlock(keys);
    keys = nullptr;
    if (vertexLists)
        for (MaterialVertexList& l : vertexLists->lists) freeBlock(l.vertices);
    freeBlock(vertexLists);
    vertexLists = nullptr;
}

int32_t SkeletalModel::read(ModelStream& s, const ModelSelection& selection, int64_t size) {
    return readData(s, selection, size);
}

// On an error this returns at once and leaves what it has allocated in the members, for destroy()
// to free. Only the local masks are freed on the way out.
int32_t SkeletalModel::readData(ModelStream& s, const ModelSelection& selection, int64_t size) {
    // `size` is measured from here, to tell after the parts whether a box table follows.
    const int64_t begin = s.consumed();
    s.i16();
    partCount = s.i16();
    // Eight words that are passed over, to reach the counts behind them.
    for (int i = 0; i < 8; i++) s.i16();
    animationCount = s.i16();
    keyCount = s.i16();
    pointTagTotal = s.i16();
    orientedTagTotal = s.i16();
    bones = s.i16();
    s.i16();
    if (s.failed() || partCount < 0 || animationCount < 0 || keyCount < 0 || pointTagTotal < 0 ||
        orientedTagTotal < 0 || bones < 0 || bones > kMaxBones)
        return kModelBadData;
    // Checks counts against the bytes left before they size an allocation. An animation takes 14
    // bytes (two 32-bit and three 16-bit values), a root key 18, a part's header 26.
    if (!s.fits(animationCount, 14) || !s.fits(keyCount, 18) || !s.fits(partCount, 26) ||
        !s.fits(pointTagTotal, 10) || !s.fits(orientedTagTotal, 10))
        return kModelBadData;
    partTable = allocZeroedArray<SkeletalPart*>(partCount);
    animations = allocZeroedArray<SkeletalAnimation>(animationCount);
    pointTags = allocZeroedArray<SkeletalTag>(pointTagTotal);
    orientedTags = allocZeroedArray<SkeletalTag>(orientedTagTotal);
    if (!partTable || !animations || !pointTags || !orientedTags) return -1;
    const bool level = selection.levelModel != 0;

    for (int32_t a = 0; a < animationCount; a++) {
        SkeletalAnimation& anim = animations[a];
        anim.start = s.u32();
        anim.end = s.u32();
        anim.firstKey = s.i16();
        anim.keyCount = s.i16();
        anim.wideCount = s.i16();
        // The key range has to lie inside the root keys, because the mask and the renumbering
        // below index with it unchecked.
        if (s.failed() || anim.firstKey < 0 || anim.keyCount < 0 || anim.wideCount < 0 ||
            anim.firstKey + anim.keyCount > keyCount)
            return kModelBadData;
    }

    // The level model keeps only the keys of the animations it plays.
    uint8_t* keyMask = nullptr;
    int32_t keptKeys = keyCount;
    if (level) {
        uint8_t* animationMask = allocZeroedArray<uint8_t>(animationCount);
        keyMask = allocZeroedArray<uint8_t>(keyCount);
        int32_t* renumbered = nullptr;
        int32_t rc = 0;
        if (!animationMask || !keyMask) {
            rc = kNoMasks;
        } else {
            // Starts with each animation kept, then clears the ones the selection lists.
            std::memset(animationMask, 1, static_cast<size_t>(animationCount));
            for (int32_t i = 0; i < selection.animationDropCount && selection.animationDrops; i++)
                if (selection.animationDrops[i] < animationCount) animationMask[selection.animationDrops[i]] = 0;
            for (int32_t a = 0; a < animationCount; a++) {
                if (!animationMask[a]) {
                    animations[a].dropped = 1;
                    continue;
                }
                // Marks keys per animation, so a key that several animations share survives as
                // long as one of them is kept.
                for (int32_t k = 0; k < animations[a].keyCount; k++) keyMask[animations[a].firstKey + k] = 1;
            }
            // One entry more than there are keys: an empty animation may have firstKey equal to
            // keyCount, and the last entry is the number of kept keys.
            renumbered = allocZeroedArray<int32_t>(keyCount + 1);
            if (!renumbered) {
                rc = kNoRenumbering;
            } else {
                // renumbered[k] is the number of kept keys before k, which is k's new index. A
                // mask of 1, 0, 1 gives 0, 1, 1, 2, so old key 2 becomes key 1 and two keys
                // remain.
                for (int32_t k = 0; k < keyCount; k++) renumbered[k + 1] = renumbered[k] + keyMask[k];
                keptKeys = renumbered[keyCount];
                for (int32_t a = 0; a < animationCount; a++) animations[a].firstKey = renumbered[animations[a].firstKey];
            }
        }
        freeBlock(animationMask);
        freeBlock(renumbered);
        if (rc != 0) {
            freeBlock(keyMask);
            return rc;
        }
    }
    keys = allocZeroedArray<RootKey>(keptKeys);
    if (!keys) {
        freeBlock(keyMask);
        return kNoKeys;
    }
    for (int32_t k = 0, at = 0; k < keyCount; k++) {
        if (keyMask && !keyMask[k]) {
            // As many bytes as the reads below take, so that the next key starts in the right
            // place.
            s.skip(18);
            continue;
        }
        // The key's first four bytes are not stored; keys are found by number, not by time.
        s.u32();
        RootKey& key = keys[at++];
        key.tx = s.i16();
        key.ty = s.i16();
        key.tz = s.i16();
        key.rotation = readQuaternion(s);
    }
    freeBlock(keyMask);
    // Set only now, because the loop above needs the stream's count. From here on keyAt clamps
    // against the kept keys.
    keyCount = keptKeys;
    if (s.failed()) return kModelBadData;

    // The two tag arrays are shared by the parts. These counters run on from part to part and give
    // each one a consecutive run.
    int32_t pointTagsUsed = 0, orientedTagsUsed = 0;
    for (int32_t p = 0; p < partCount; p++)
        if (int32_t rc = readPart(s, selection, p, pointTagsUsed, orientedTagsUsed); rc != 0) return rc;

    // Bytes left over mean the boxes are stored, and a compact-weight model is read as having them
    // in any case. The level model has one box per animation, other models one per animation and
    // part.
    if (s.consumed() - begin < size || compactWeights) {
        s.i16();
        const int32_t perAnimation = level ? 1 : partCount;
        singleBox = level ? 1 : 0;
        if (!s.fits(static_cast<int64_t>(animationCount) * perAnimation, 12)) return kModelBadData;
        if (!allocateBoxes(static_cast<int64_t>(animationCount) * perAnimation)) return -1;
        for (int32_t i = 0; i < boxCount; i++) boxTable[i] = readBox(s);
        return s.failed() ? kModelBadData : 0;
    }
    // Must be set before computeBoxes, which takes its table layout and scale from it.
    singleBox = level ? 1 : 0;
    if (!allocateBoxes(static_cast<int64_t>(animationCount) * (level ? 1 : partCount))) return -1;
    computeBoxes();
    return 0;
}

int32_t SkeletalModel::readPart(ModelStream& s, const ModelSelection& selection, int32_t index,
                                int32_t& pointTagsUsed, int32_t& orientedTagsUsed) {
    int16_t h[13];
    for (int16_t& v : h) v = s.i16();
    const int16_t skinned = h[0];
    // This word is in the stream for skinned parts only, right behind the 13 header words.
    const int32_t influenceTotal = skinned ? s.i16() : 0;
    const int16_t vertexCount = h[1], faceCount = h[2], frames = h[3];
    const TrackCounts counts{h[4], h[5], h[6], h[7], h[8], h[9]};
    const int16_t pointTagCount = h[10], orientedTagCount = h[11], flags = h[12];
    if (s.failed() || vertexCount < 0 || faceCount < 0 || frames < 0 || pointTagCount < 0 || orientedTagCount < 0 ||
        influenceTotal < 0 || pointTagsUsed + pointTagCount > pointTagTotal ||
        orientedTagsUsed + orientedTagCount > orientedTagTotal)
        return kModelBadData;

    SkeletalPart* p = createZeroed<SkeletalPart>();
    if (!p) return -1;
    // Entered in the table before its data is read, so that destroy() finds the part if a later
    // step fails.
    partTable[index] = p;
    p->skinned = skinned;
    p->vertexCount = vertexCount;
    p->ownTrackFrames = frames;
    p->pointTagCount = pointTagCount;
    p->orientedTagCount = orientedTagCount;
    p->flags = flags;
    // Noted before readTags moves the counters on.
    p->firstPointTag = pointTagsUsed;
    p->firstOrientedTag = orientedTagsUsed;

    // Faces whose material the mission drops are left out of every part.
    if (!s.fits(faceCount, 8)) return kModelBadData;
    // Has room for all stream faces, though only the first keptCount entries get filled.
    p->faces = allocZeroedArray<ModelFace>(faceCount);
    uint8_t* kept = allocZeroedArray<uint8_t>(faceCount);
    if (!p->faces || !kept) {
        freeBlock(kept);
        return kNoFaces;
    }
    int32_t keptCount = 0;
    for (int32_t f = 0; f < faceCount; f++) {
        const ModelFace face = readFace(s, flags);
        if (s.failed()) {
            freeBlock(kept);
            return kModelBadData;
        }
        // Dropped once it has been read, as the stream must move past it. Its vertex indices are
        // not checked, because nothing will use them.
        if (selection.dropsMaterial(face.material)) continue;
        if (face.a < 0 || face.a >= vertexCount || face.b < 0 || face.b >= vertexCount || face.c < 0 ||
            face.c >= vertexCount) {
            freeBlock(kept);
            return kModelBadData;
        }
        // Remembered per stream face, so that the corner tables read later can leave out the same
        // faces.
        kept[f] = 1;
        p->faces[keptCount++] = face;
    }
    p->faceCount = static_cast<int16_t>(keptCount);

    // Part 0 of a level model also drops the vertices only dropped faces use.
    uint8_t* marked = nullptr;
    int32_t rc = 0;
    // Just kept faces mark their vertices. For other parts `marked` stays null, which readSkinned
    // takes as keeping every vertex.
    if (index == 0 && skinned && selection.materialDropCount > 0 && selection.materialDrops) {
        marked = allocZeroedArray<uint8_t>(vertexCount);
        if (!marked) rc = kNoVertexMask;
        for (int32_t f = 0; marked && f < keptCount; f++) {
            marked[p->faces[f].a] = 1;
            marked[p->faces[f].b] = 1;
            marked[p->faces[f].c] = 1;
        }
    }
    if (rc == 0)
        rc = skinned ? readSkinned(s, selection, *p, influenceTotal, marked, pointTagsUsed, orientedTagsUsed, index)
                     : readRigid(s, *p, pointTagsUsed, orientedTagsUsed, index);
    freeBlock(marked);
    if (rc == 0 && skinned && selection.levelModel && index == 0) rc = buildVertexLists(*p);
    // The tracks follow the vertex data in the stream. They get both face counts, since the corner
    // tables are stored for the stream's faces but kept for the part's.
    if (rc == 0) rc = p->tracks.read(s, flags, counts, faceCount, kept, keptCount);
    freeBlock(kept);
    if (rc != 0) return rc;
    if (s.failed()) return kModelBadData;
    // Part 0 belongs to no group; group 0 starts at part 1. The part is released only after a full
    // read, because the next part starts where this one ends, and its tags stay in the shared
    // arrays.
    if (selection.levelModel && index > 0 && selection.dropsPartGroup((index - 1) / kPartGroupSize)) releasePart(index);
    return 0;
}

// Reads in stream order: the vertices with their influences, the bones from 1 up, the tags, then
// the rotation rows. `marked` may be null.
int32_t SkeletalModel::readSkinned(ModelStream& s, const ModelSelection& selection, SkeletalPart& p,
                                   int32_t influenceTotal, const uint8_t* marked, int32_t& pointTagsUsed,
                                   int32_t& orientedTagsUsed, int32_t index) {
    // The compact form has one byte each for bone and weight where the other has words; both add
    // three words of position.
    const int32_t influenceBytes = compactWeights ? 8 : 10;
    if (!s.fits(p.vertexCount, 1) || !s.fits(influenceTotal, influenceBytes)) return kModelBadData;
    p.skin = allocZeroedArray<SkinnedVertex>(p.vertexCount);
    p.influences = allocZeroedArray<Influence>(influenceTotal);
    if (!p.skin || !p.influences) return kNoVertexData;
    int32_t used = 0;
    for (int32_t v = 0; v < p.vertexCount; v++) {
        const int32_t n = compactWeights ? s.i8() : s.i16();
        const bool keep = !marked || marked[v];
        // The influences fill the room the part's influence total gave.
        if (s.failed() || n < 0 || !s.fits(n, influenceBytes) || (keep && n > influenceTotal - used))
            return kModelBadData;
        // A dropped vertex keeps its slot with first = -1 and no influences, so the faces' vertex
        // indices stay valid without renumbering.
        p.skin[v] = keep ? SkinnedVertex{used, n} : SkinnedVertex{-1, 0};
        for (int32_t i = 0; i < n; i++) {
            Influence in;
            if (compactWeights) {
                in.bone = s.i8();
                in.weight = static_cast<int16_t>(s.u8() * kCompactWeightScale);
            } else {
                in.bone = s.i16();
                in.weight = s.i16();
            }
            in.x = s.i16();
            in.y = s.i16();
            in.z = s.i16();
            // Skipped after the reads, so a dropped vertex's influences take no room and their
            // bone numbers go unchecked.
            if (!keep) continue;
            if (in.bone < 0 || in.bone >= bones) return kModelBadData;
            p.influences[used++] = in;
        }
    }
    p.influenceCount = used;

    // Bone 0 has no entry in the stream and gets default values; the stored bones start at 1.
    boneTable[0] = SkeletalBone{};
    for (int32_t b = 1; b < bones; b++) {
        const int16_t rotationParent = s.i16(), translationParent = s.i16();
        SkeletalBone& bone = boneTable[b];
        bone.x = s.i16();
        bone.y = s.i16();
        bone.z = s.i16();
        // The chain is built in bone order: a parent comes first.
        if (rotationParent < 0 || rotationParent >= b || translationParent < 0 || translationParent >= b)
            return kModelBadData;
        bone.rotationParent = static_cast<uint8_t>(rotationParent);
        bone.translationParent = static_cast<uint8_t>(translationParent);
    }

    if (int32_t rc = readTags(s, p, true, index, pointTagsUsed, orientedTagsUsed); rc != 0) return rc;
    return readRows(s, selection);
}

// Stores bones - 1 rotations per key, since bone 0 has none. A mask bit marks a full 16-bit
// rotation; without it four signed bytes give the difference from the key before.
int32_t SkeletalModel::readRows(ModelStream& s, const ModelSelection& selection) {
    const int32_t perKey = bones > 1 ? bones - 1 : 0;
    for (int32_t a = 0; a < animationCount; a++) {
        SkeletalAnimation& anim = animations[a];
        // The last skinned part's rows are the ones kept.
        freeBlock(anim.masks);
        freeBlock(anim.entries);
        // Cleared straight away: an error return below would otherwise leave destroy() to free the
        // same blocks twice.
        anim.masks = nullptr;
        anim.entries = nullptr;
        // Four bytes is the smallest entry, so this is a lower bound on what the rows take.
        if (!s.fits(static_cast<int64_t>(anim.keyCount) * perKey, 4)) return kModelBadData;
        // Animations the selection drops keep no rows.
        const bool keep = !anim.dropped && !selection.dropsAnimation(a);
        if (keep) {
            anim.masks = allocZeroedArray<uint32_t>(anim.keyCount);
            anim.entries = allocZeroedArray<Quaternion>(static_cast<int64_t>(anim.keyCount) * perKey);
            if (!anim.masks || !anim.entries) return -1;
        }
        int32_t wide = 0;
        for (int32_t k = 0; k < anim.keyCount; k++) {
            // The first key has no mask word in the stream. Its bones below kWideMaskBones are all
            // full rotations, which gives the later differences a base.
            const uint32_t mask = k > 0 ? s.u32() : 0xFFFFFFFFu;
            if (keep) anim.masks[k] = mask;
            for (int32_t b = 1; b < bones; b++) {
                Quaternion q;
                // Bones from kWideMaskBones up have no mask bit, so they are read as bytes at
                // every key, the first included.
                if (b < kWideMaskBones && (mask >> b) & 1) {
                    q = readQuaternion(s);
                    wide++;
                } else {
                    // Braces evaluate their items from left to right, so the bytes are read as x,
                    // y, z, w. Function arguments would not promise that order.
                    q = Quaternion{s.i8(), s.i8(), s.i8(), s.i8()};
                }
                // With 4 bones a key has 3 entries, so key 2, bone 1 is entry 6.
                if (keep) anim.entries[static_cast<int64_t>(k) * perKey + b - 1] = q;
            }
        }
        // Wide entries beyond the room the animation's count sized.
        if (wide > anim.wideCount || s.failed()) return kModelBadData;
    }
    return 0;
}

int32_t SkeletalModel::readRigid(ModelStream& s, SkeletalPart& p, int32_t& pointTagsUsed, int32_t& orientedTagsUsed,
                                 int32_t index) {
    if (!s.fits(p.vertexCount, 6)) return kModelBadData;
    p.rest = allocZeroedArray<int16_t>(static_cast<int64_t>(p.vertexCount) * 3);
    if (!p.rest) return kNoVertexData;
    for (int32_t i = 0; i < 3 * p.vertexCount; i++) p.rest[i] = s.i16();
    p.link = s.i16();
    // A negative link means the root key and has no index in the stream; 0 names a bone, above 0 a
    // part.
    p.linkIndex = p.link >= 0 ? s.i16() : 0;
    // Only a bone index is checked here. A linked part may come later in the stream, so bonePoseAt
    // looks it up when it is needed.
    if (p.link == 0 && (p.linkIndex < 0 || p.linkIndex >= bones)) return kModelBadData;
    int16_t t[3];
    for (int16_t& v : t) v = s.i16();
    const Quaternion q = readQuaternion(s);
    const int16_t ownTrack = s.i16();
    // Without the baked flag a stored track follows here: the second form is passed over, the
    // first is kept.
    if (ownTrack != 0 && !(p.flags & kPartBakedTransform)) {
        if (p.flags & kPartSecondTrackForm) {
            const uint32_t length = s.u32();
            s.skip(secondFormTableBytes(p.ownTrackFrames));
            s.skip(length);
        } else {
            // A frame takes 30 bytes: three 32-bit translations and nine 16-bit rotation values.
            if (!s.fits(p.ownTrackFrames, 30)) return kModelBadData;
            p.ownTrack = allocZeroedArray<OwnTrackFrame>(p.ownTrackFrames);
            if (!p.ownTrack) return -1;
            for (int32_t f = 0; f < p.ownTrackFrames; f++) {
                OwnTrackFrame& frame = p.ownTrack[f];
                frame.tx = s.i32();
                frame.ty = s.i32();
                frame.tz = s.i32();
                for (int16_t& r : frame.rotation) r = s.i16();
            }
        }
    }
    // Moves the vertices once, at load time, so that bonePoseAt can hand back the parent's matrix
    // alone for such a part.
    if (p.flags & kPartBakedTransform) {
        BoneMatrix r;
        boneMatrixFromQuaternion(r, q.x, q.y, q.z, q.w);
        for (int32_t v = 0; v < p.vertexCount; v++) {
            int16_t* at = p.rest + 3 * v;
            // Copied first, because each of the three results needs all three old coordinates.
            const int64_t in[3] = {at[0], at[1], at[2]};
            for (int j = 0; j < 3; j++) {
                // Works with 8 extra fraction bits, in 64 bits to avoid overflow. With no
                // rotation, a coordinate of 10 and an offset of 5 give 2560 + 1280 = 3840, and
                // shifting by 8 gives 15.
                const int64_t rotated = (in[0] * 256 * r.m[j] + in[1] * 256 * r.m[3 + j] + in[2] * 256 * r.m[6 + j]) >> 14;
                at[j] = static_cast<int16_t>((static_cast<int64_t>(t[j]) * 256 + rotated) >> 8);
            }
        }
    }
    if (int32_t rc = readTags(s, p, false, index, pointTagsUsed, orientedTagsUsed); rc != 0) return rc;
    return s.failed() ? kModelBadData : 0;
}

// A part's point tags, then its oriented ones: the bone (skinned parts
// only; -1 follows the part), the offset, the rotation (oriented tags) and
// the keys, which nothing plays and are passed over.
int32_t SkeletalModel::readTags(ModelStream& s, const SkeletalPart& p, bool withBone, int32_t index,
                                int32_t& pointTagsUsed, int32_t& orientedTagsUsed) {
    for (int32_t i = 0; i < p.pointTagCount + p.orientedTagCount; i++) {
        const bool oriented = i >= p.pointTagCount;
        // The running counters need no check here, because readPart compared the part's tag counts
        // with the room left.
        SkeletalTag& tag = oriented ? orientedTags[orientedTagsUsed++] : pointTags[pointTagsUsed++];
        tag.bone = withBone ? s.i16() : -1;
        tag.part = static_cast<int16_t>(index);
        tag.x = s.i16();
        tag.y = s.i16();
        tag.z = s.i16();
        if (oriented) tag.rotation = readQuaternion(s);
        const int16_t keys = s.i16();
        const int32_t keyBytes = oriented ? 18 : 10;
        if (tag.bone >= bones || keys < 0 || !s.fits(keys, keyBytes)) return kModelBadData;
        // Any negative bone is stored as -1, so there is one value for following the part.
        if (tag.bone < 0) tag.bone = -1;
        s.skip(static_cast<int64_t>(keyBytes) * keys);
    }
    return s.failed() ? kModelBadData : 0;
}

// Lists, for each material below kListedMaterialCount, the vertices its faces use, each once and
// in order of first use. Faces (0, 1, 2) and (2, 1, 3) give 0, 1, 2, 3. It relies on readPart
// having checked the vertex indices.
int32_t SkeletalModel::buildVertexLists(const SkeletalPart& p) {
    vertexLists = allocZeroedArray<MaterialVertexLists>(1);
    uint8_t* seen = allocZeroedArray<uint8_t>(p.vertexCount);
    if (!vertexLists || !seen) {
        freeBlock(seen);
        return -1;
    }
    for (int32_t m = 0; m < kListedMaterialCount; m++) {
        MaterialVertexList& list = vertexLists->lists[m];
        std::memset(seen, 0, static_cast<size_t>(p.vertexCount));
        int32_t n = 0;
        for (int32_t f = 0; f < p.faceCount; f++)
            if (p.faces[f].material == m)
                for (int16_t v : {p.faces[f].a, p.faces[f].b, p.faces[f].c})
                    if (!seen[v]) seen[v] = 1, n++;
        // An unused material keeps a null list with count 0.
        if (n == 0) continue;
        list.vertices = allocZeroedArray<uint16_t>(n);
        if (!list.vertices) {
            freeBlock(seen);
            return -1;
        }
        // `seen` is cleared again so that the second pass meets the same n vertices as the first
        // and exactly fills the list.
        std::memset(seen, 0, static_cast<size_t>(p.vertexCount));
        for (int32_t f = 0; f < p.faceCount; f++)
            if (p.faces[f].material == m)
                for (int16_t v : {p.faces[f].a, p.faces[f].b, p.faces[f].c})
                    if (!seen[v]) seen[v] = 1, list.vertices[list.count++] = static_cast<uint16_t>(v);
    }
    freeBlock(seen);
    return 0;
}

const RootKey& SkeletalModel::keyAt(const SkeletalAnimation& a, int32_t k) const {
    if (keyCount <= 0 || !keys) return kIdentityKey;
    // The upper limit must not drop below 0 for an empty animation, because std::clamp needs its
    // limits in order. With firstKey 5 and 3 keys, k = 9 gives key 7.
    const int32_t inside = std::clamp(k, 0, a.keyCount > 0 ? a.keyCount - 1 : 0);
    return keys[std::clamp(a.firstKey + inside, 0, keyCount - 1)];
}

// Walks back from key k and adds up entries until it meets a full rotation. A full 100 at key 0,
// then +5 and +3, make 108 at key 2. The sum is not normalised.
Quaternion SkeletalModel::boneRotation(const SkeletalAnimation& a, int32_t k, int32_t b) const {
    // Animations without rows, bone 0 and bones out of range get the identity rotation.
    if (!a.masks || !a.entries || a.keyCount <= 0 || b < 1 || b >= bones) return Quaternion{0, 0, 0, 4096};
    const int32_t perKey = bones - 1;
    Quaternion sum{0, 0, 0, 0};
    for (int32_t key = std::clamp(k, 0, a.keyCount - 1); key >= 0; key--) {
        sum = add16(sum, a.entries[static_cast<int64_t>(key) * perKey + b - 1]);
        if (b < kWideMaskBones && (a.masks[key] >> b) & 1) break;
    }
    return sum;
}

// Goes from key k to k + 1 in one step, without the walk back, so q must be boneRotation's result
// for key k. After the last key q is held.
Quaternion SkeletalModel::nextBoneRotation(const SkeletalAnimation& a, int32_t k, int32_t b, const Quaternion& q) const {
    if (!a.masks || !a.entries || b < 1 || b >= bones) return q;
    const int32_t next = k + 1;
    if (next < 0 || next >= a.keyCount) return q;
    const Quaternion& e = a.entries[static_cast<int64_t>(next) * (bones - 1) + b - 1];
    if (b < kWideMaskBones && (a.masks[next] >> b) & 1) return e;
    return add16(q, e);
}

void SkeletalModel::bonePose(int32_t partIndex, BoneMatrix& out, int32_t animationIndex, int32_t frame,
                             int32_t) const {
    bonePoseAt(partIndex, out, animationIndex, frame, 0);
}

// Finds the parent matrix by following the links up, then puts the part's own frame in front.
// `frame` is a key number within the animation, and `depth` counts the links followed.
void SkeletalModel::bonePoseAt(int32_t partIndex, BoneMatrix& out, int32_t animationIndex, int32_t frame,
                               int32_t depth) const {
    const SkeletalPart* p = part(partIndex);
    if (!p) return;
    if (p->skinned) {
        // Skinned vertices get their place from the bone matrices, so the part itself adds
        // nothing.
        out = identityBone();
        return;
    }
    const SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
    const SkeletalAnimation* a = animation(animationIndex);
    BoneMatrix parent{};
    if (p->link > 0) {
        // A chain longer than the parts (a cycle) ends at a zero matrix.
        if (depth < partCount && part(p->linkIndex)) bonePoseAt(p->linkIndex, parent, animationIndex, frame, depth + 1);
    } else if (p->link == 0) {
        // Reads whatever pose was last built in the shared runtime. Without a runtime, or with an
        // index out of range, the parent stays a zero matrix.
        if (rt && p->linkIndex >= 0 && p->linkIndex < kPoseBoneCount) parent = rt->boneMatrices[p->linkIndex];
    } else {
        const RootKey& key = a ? keyAt(*a, frame) : kIdentityKey;
        boneMatrixFromQuaternion(parent, key.rotation.x, key.rotation.y, key.rotation.z, key.rotation.w);
        parent.m[9] = key.tx;
        parent.m[10] = key.ty;
        parent.m[11] = key.tz;
    }
    if (p->flags & kPartBakedTransform) {
        out = parent;
        return;
    }
    // Leaves `out` as the caller set it, since this form's track was not kept. A caller should
    // fill it first, as computeBoxes does.
    if (p->flags & kPartSecondTrackForm) return;
    const int32_t inside = a ? std::clamp(frame, 0, a->keyCount > 0 ? a->keyCount - 1 : 0) : 0;
    // Own frames are numbered like the root keys: an animation with firstKey 5 takes own frame 7
    // for its frame 2. Outside the track the part just follows its parent.
    const int32_t index = (a ? a->firstKey : 0) + inside;
    if (!p->ownTrack || index < 0 || index >= p->ownTrackFrames) {
        out = parent;
        return;
    }
    const OwnTrackFrame& f = p->ownTrack[index];
    BoneMatrix local;
    // The stored rotation has 4096 as one; times 4 it reaches the 0x4000 of a BoneMatrix.
    for (int i = 0; i < 9; i++) local.m[i] = f.rotation[i] * 4;
    local.m[9] = f.tx;
    local.m[10] = f.ty;
    local.m[11] = f.tz;
    concatBoneMatrix(local, parent);
    out = local;
}

// Mesh i belongs to part i. A released part is skipped and leaves its mesh as it was, so the
// numbering holds.
int32_t SkeletalModel::buildMeshes(Mesh* meshes, int32_t) {
    if (!meshes || Mesh::arrayCount(meshes) < partCount) return -2;
    // Static means a single animation with fewer than two keys, so no second pose exists.
    const bool isStatic = animationCount == 1 && animations[0].keyCount < 2;
    for (int32_t i = 0; i < partCount; i++) {
        const SkeletalPart* p = part(i);
        if (!p) continue;
        if (buildFaceMesh(meshes[i], p->faces, p->faceCount, p->vertexCount, p->flags, p->tracks, isStatic) != 0)
            return -2;
    }
    return 0;
}

int32_t SkeletalModel::frameCount(int32_t a) const {
    const SkeletalAnimation* anim = animation(a);
    // A dropped animation reports no frames, whereas duration() still gives its length.
    return anim && !anim->dropped ? anim->keyCount : 0;
}

int32_t SkeletalModel::duration(int32_t a) const {
    const SkeletalAnimation* anim = animation(a);
    return anim ? static_cast<int32_t>(anim->end - anim->start) : 0;
}

int32_t SkeletalModel::partVertexCount(int32_t p) const {
    const SkeletalPart* sp = part(p);
    return sp ? sp->vertexCount : 0;
}

int32_t SkeletalModel::partFlags(int32_t p) const {
    const SkeletalPart* sp = part(p);
    return sp ? sp->flags : 0;
}

// `which` 0 asks for the rotation parent, other values for the translation parent. A bone out of
// range answers 0, the first bone.
int32_t SkeletalModel::boneParent(int32_t bone, int32_t which) const {
    if (bone < 0 || bone >= bones) return 0;
    return which == 0 ? boneTable[bone].rotationParent : boneTable[bone].translationParent;
}

// With a single box the time and the part don't matter, and the table is indexed by animation
// alone.
void SkeletalModel::animationBox(int32_t a, int32_t t, int32_t p, int32_t min[3], int32_t max[3]) const {
    if (!singleBox) {
        Model::animationBox(a, t, p, min, max);
        return;
    }
    boxCorners(boxTable && a >= 0 && a < boxCount ? boxTable[a] : ModelBox{}, min, max);
}

// Poses the model at each key of each animation and takes the extent of the vertices. Needs the
// box table allocated and singleBox set, and overwrites the shared bone matrices.
void SkeletalModel::computeBoxes() {
    SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
    if (!rt) return;
    SkeletalPlayer probe(this);
    const bool level = singleBox != 0;
    const int32_t measured = level ? std::min<int32_t>(partCount, 1) : partCount;
    // Shifts for rigid vertices before and after the matrix. In a level model an unrotated 10
    // becomes 10 << 8 >> 5 = 80, otherwise 4 and 4 cancel out and it stays 10.
    const int32_t s = level ? 8 : 4, t = level ? 5 : 4;
    Quaternion* row = rt->poseRows[0];
    for (int32_t a = 0; a < animationCount; a++) {
        const SkeletalAnimation& anim = animations[a];
        // Without rows no bone pose can be built, so skinned parts are passed over and rigid ones
        // still measured.
        const bool rows = anim.masks != nullptr;
        for (int32_t k = 0; k < anim.keyCount; k++) {
            if (rows) {
                Vec3 root;
                // 1024 time units per key, so the time falls exactly on key k. The decoded root is
                // not passed on to the bone matrices.
                probe.decodeRow(a, k * 1024, row, root);
                probe.buildBoneMatrices(row, boneTable, bones, Vec3{});
            }
            for (int32_t i = 0; i < measured; i++) {
                const SkeletalPart* p = part(i);
                if (!p || (p->skinned && !rows)) continue;
                BoxAccumulator acc;
                if (p->skinned) {
                    for (int32_t v = 0; v < p->vertexCount; v++) {
                        // Vertices dropped at load have no influences and must not count towards
                        // the box.
                        if (p->skin[v].first < 0) continue;
                        int32_t out[3];
                        SkeletalPlayer::skinVertex(*p, v, out);
                        acc.add(out[0], out[1], out[2]);
                    }
                } else {
                    // Set beforehand because bonePose can return without writing the matrix.
                    BoneMatrix m = identityBone();
                    bonePose(i, m, a, k, 0);
                    for (int32_t v = 0; v < p->vertexCount; v++) {
                        const int64_t in[3] = {static_cast<int64_t>(p->rest[3 * v]) << s,
                                               static_cast<int64_t>(p->rest[3 * v + 1]) << s,
                                               static_cast<int64_t>(p->rest[3 * v + 2]) << s};
                        int32_t out[3];
                        for (int j = 0; j < 3; j++)
                            out[j] = static_cast<int32_t>(
                                (m.m[9 + j] + ((in[0] * m.m[j] + in[1] * m.m[3 + j] + in[2] * m.m[6 + j]) >> 14)) >> t);
                        acc.add(out[0], out[1], out[2]);
                    }
                }
                if (!acc.seen) continue;
                // With 5 parts, animation 2, part 3 is box 13. A level model measures part 0
                // alone, so the index is the animation.
                ModelBox& box = boxTable[static_cast<int64_t>(a) * (level ? 1 : partCount) + i];
                const ModelBox b = acc.box();
                // The first key replaces the box. Merging with the table's initial value would
                // pull in a point that no vertex touches.
                if (k == 0) {
                    box = b;
                } else {
                    box.minX = std::min(box.minX, b.minX);
                    box.minY = std::min(box.minY, b.minY);
                    box.minZ = std::min(box.minZ, b.minZ);
                    box.maxX = std::max(box.maxX, b.maxX);
                    box.maxY = std::max(box.maxY, b.maxY);
                    box.maxZ = std::max(box.maxZ, b.maxZ);
                }
            }
        }
    }
    // The bone matrices no longer hold any player's pose.
    SkeletalPlayer::invalidatePoseCache();
}
