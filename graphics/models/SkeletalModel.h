// The boned model format of the characters (and of some levels' own
// models): bones animated by quaternion keys, skinned parts whose vertices
// follow weighted bones, rigid parts that follow a bone, a part or the
// root, tags, and keyed tracks for alpha, texture coordinates and colours.
#pragma once

#include "core/SharedRuntime.h"
#include "graphics/Matrix.h"
#include "graphics/models/Model.h"
#include "graphics/models/PartTracks.h"

#include <cstdint>

// The skeleton's size is bounded by the shared pose arrays.
constexpr int32_t kMaxBones = kPoseBoneCount;
// Bones that can have wide (8-byte) row entries: the 32 bits of a mask.
constexpr int32_t kWideMaskBones = 32;
// Parts 15g + 1 .. 15g + 15 make part group g.
constexpr int32_t kPartGroupSize = 15;
// Full weight of an influence: the weights of a vertex add up to this.
constexpr int32_t kFullWeight = 8192;
// A compact weight byte is this many weight units (128 = full weight).
constexpr int32_t kCompactWeightScale = 64;

struct SkeletalAnimation {
    uint32_t start;  // parameter range
    uint32_t end;
    int32_t firstKey;
    int32_t keyCount;
    int32_t wideCount;  // wide row entries the file sized the rows for
    uint8_t dropped;    // left out by the level model's drop list: no keys
    // Rows: keyCount masks, then keyCount x (bones - 1) rotations; narrow
    // entries are kept widened. Null when released or never read.
    uint32_t* masks;
    Quaternion* entries;
};

struct SkeletalBone {
    uint8_t rotationParent;
    uint8_t translationParent;
    int16_t x, y, z;  // offset from the translation parent
};

struct SkeletalTag {
    int16_t bone;  // -1: the tag follows its part
    int16_t part;
    int16_t x, y, z;
    Quaternion rotation;  // oriented tags
};

struct Influence {
    int16_t bone;
    int16_t weight;  // kFullWeight = 1.0
    int16_t x, y, z;  // offset in the bone's space, sixteenths
};

struct SkinnedVertex {
    int32_t first;  // first influence; -1: the vertex has no influences kept
    int32_t count;
};

// Own-track frame of a rigid part: rotation with 12 fraction bits.
struct OwnTrackFrame {
    int32_t tx, ty, tz;
    int16_t rotation[9];
};

struct SkeletalPart {
    int16_t skinned;
    int16_t vertexCount;
    int16_t faceCount;  // kept faces
    int16_t ownTrackFrames;
    int16_t pointTagCount;
    int16_t orientedTagCount;
    int16_t flags;
    ModelFace* faces;
    // Skinned.
    SkinnedVertex* skin;
    Influence* influences;
    int32_t influenceCount;
    // Rigid.
    int16_t link;   // > 0 a part, 0 a bone, < 0 the root key
    int16_t linkIndex;
    int16_t* rest;  // vertexCount x 3
    OwnTrackFrame* ownTrack;  // ownTrackFrames frames, or null
    int32_t firstPointTag;
    int32_t firstOrientedTag;
    PartTracks tracks;
};

class SkeletalModel : public Model {
public:
    ~SkeletalModel() override;

    int32_t read(ModelStream& stream, const ModelSelection& selection, int64_t size) override;
    int32_t buildMeshes(Mesh* meshes, int32_t primary) override;
    int32_t frameCount(int32_t animation) const override;
    const MaterialVertexLists* materialVertexLists() const override { return vertexLists; }
    int32_t duration(int32_t animation) const override;
    int32_t partVertexCount(int32_t part) const override;
    int32_t partFlags(int32_t part) const override;
    bool hasPart(int32_t part) const override { return this->part(part) != nullptr; }
    ModelKind kind() const override { return ModelKind::Skeletal; }
    int32_t boneParent(int32_t bone, int32_t which) const override;
    int32_t boneCount() const override { return bones; }
    int32_t orientedTagCount(int32_t p) const override { return part(p) ? part(p)->orientedTagCount : 0; }
    void animationBox(int32_t animation, int32_t time, int32_t part, int32_t min[3], int32_t max[3]) const override;

    int32_t readData(ModelStream& stream, const ModelSelection& selection, int64_t size);
    // Places a rigid part at one key of an animation from the bone matrices
    // of that pose in the shared runtime.
    void bonePose(int32_t part, BoneMatrix& out, int32_t animation, int32_t frame, int32_t shift) const;
    void destroy();

    const SkeletalPart* part(int32_t p) const { return partTable && p >= 0 && p < partCount ? partTable[p] : nullptr; }
    const SkeletalAnimation* animation(int32_t a) const {
        return animations && a >= 0 && a < animationCount ? &animations[a] : nullptr;
    }
    // Key k of an animation, kept inside its keys.
    const RootKey& keyAt(const SkeletalAnimation& a, int32_t k) const;
    // Bone b's rotation at key k: the running sum of its narrow entries back
    // to the last wide one, in 16 bits.
    Quaternion boneRotation(const SkeletalAnimation& a, int32_t k, int32_t b) const;
    // Bone b's rotation at key k + 1 from its rotation q at key k.
    Quaternion nextBoneRotation(const SkeletalAnimation& a, int32_t k, int32_t b, const Quaternion& q) const;

    uint8_t compactWeights = 0;
    uint8_t singleBox = 0;
    int32_t keyCount = 0;
    int32_t bones = 0;
    int32_t pointTagTotal = 0;
    int32_t orientedTagTotal = 0;
    SkeletalPart** partTable = nullptr;
    SkeletalAnimation* animations = nullptr;
    SkeletalBone boneTable[kMaxBones] = {};
    SkeletalTag* pointTags = nullptr;
    SkeletalTag* orientedTags = nullptr;
    RootKey* keys = nullptr;
    MaterialVertexLists* vertexLists = nullptr;

private:
    int32_t readPart(ModelStream& s, const ModelSelection& selection, int32_t index, int32_t& pointTagsUsed,
                     int32_t& orientedTagsUsed);
    int32_t readSkinned(ModelStream& s, const ModelSelection& selection, SkeletalPart& p, int32_t influenceTotal,
                        const uint8_t* marked, int32_t& pointTagsUsed, int32_t& orientedTagsUsed, int32_t index);
    int32_t readRigid(ModelStream& s, SkeletalPart& p, int32_t& pointTagsUsed, int32_t& orientedTagsUsed,
                      int32_t index);
    int32_t readTags(ModelStream& s, const SkeletalPart& p, bool withBone, int32_t index, int32_t& pointTagsUsed,
                     int32_t& orientedTagsUsed);
    int32_t readRows(ModelStream& s, const ModelSelection& selection);
    int32_t buildVertexLists(const SkeletalPart& p);
    void releasePart(int32_t index);
    void computeBoxes();
    void bonePoseAt(int32_t part, BoneMatrix& out, int32_t animation, int32_t frame, int32_t depth) const;
};
