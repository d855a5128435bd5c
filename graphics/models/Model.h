// What the three model formats share: the abstract Model, the model
// stream's kind bytes and the factories that dispatch on them.
#pragma once

#include "graphics/Matrix.h"

#include <cstdint>

class Mesh;
class ModelStream;

enum class ModelKind : int32_t {
    Base = -1,
    Keyframe = 0,
    KeyframeV2 = 3,
    Skeletal = 4,
};

// A box in model units, in the order the box tables store it.
struct ModelBox {
    int16_t minX, minY, minZ, maxX, maxY, maxZ;
};

// A key of a root track: the root's rotation (12 fraction bits) and
// translation at one frame.
struct RootKey {
    Quaternion rotation;
    int16_t tx, ty, tz;
};

// A box's corners as the box queries answer them.
void boxCorners(const ModelBox& box, int32_t min[3], int32_t max[3]);

// The level model's selection: three lists of u16 ids and the level-model
// flag. Other models are read with empty lists and flag 0.
struct ModelSelection {
    const uint16_t* animationDrops = nullptr;
    uint16_t animationDropCount = 0;
    const uint16_t* materialDrops = nullptr;
    int16_t materialDropCount = 0;
    const uint16_t* partGroupDrops = nullptr;
    int16_t partGroupDropCount = 0;
    uint8_t levelModel = 0;

    bool dropsAnimation(int32_t id) const { return listHolds(animationDrops, animationDropCount, id); }
    bool dropsMaterial(int32_t id) const { return listHolds(materialDrops, materialDropCount, id); }
    bool dropsPartGroup(int32_t group) const { return listHolds(partGroupDrops, partGroupDropCount, group); }
    static bool listHolds(const uint16_t* list, int32_t count, int32_t id) {
        for (int32_t i = 0; list && i < count; i++)
            if (list[i] == id) return true;
        return false;
    }
};

// The vertices that each material of a level model's part 0 uses, so that
// a mesh instance of one material skins only those.
constexpr int32_t kListedMaterialCount = 128;
struct MaterialVertexList {
    uint16_t count;
    uint16_t* vertices;
};
struct MaterialVertexLists {
    MaterialVertexList lists[kListedMaterialCount];
};

// Result of a reader for data that contradicts itself (a count, size or
// index outside what it fills, or a stream that ends early).
constexpr int32_t kModelBadData = -100;

class Model {
public:
    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    virtual ~Model();

    // Reads the stream's body after its kind bytes: 0, or negative.
    virtual int32_t read(ModelStream& stream, const ModelSelection& selection, int64_t size) = 0;
    virtual int32_t readHeader(ModelStream&) { return 0; }
    // Fills one Mesh per part into the library's count-prefixed array.
    virtual int32_t buildMeshes(Mesh* meshes, int32_t primary) = 0;
    // 0 for an animation the model does not hold.
    virtual int32_t frameCount(int32_t animation) const = 0;
    virtual const MaterialVertexLists* materialVertexLists() const { return nullptr; }
    virtual int32_t duration(int32_t animation) const = 0;
    virtual int32_t partVertexCount(int32_t part) const = 0;
    virtual int32_t partFlags(int32_t part) const = 0;
    virtual bool hasPart(int32_t part) const = 0;
    virtual ModelKind kind() const { return ModelKind::Base; }
    // which 0: rotation parent, 1: translation parent.
    virtual int32_t boneParent(int32_t, int32_t) const { return 0; }
    virtual int32_t boneCount() const { return 0; }
    // The oriented tags of a part: what a character hangs its attachments at.
    virtual int32_t orientedTagCount(int32_t) const { return 0; }
    // The part's box over the whole animation (the time is not used here).
    virtual void animationBox(int32_t animation, int32_t time, int32_t part, int32_t min[3], int32_t max[3]) const;

    // What the characters ask before they fill a part's mesh instance: a
    // part the model released has no animation to show.
    bool hasAnimation(int32_t part, int32_t firstPart) const;

    int16_t partCount = 0;
    int16_t animationCount = 0;
    int16_t tagCount = 0;
    ModelBox* boxTable = nullptr;  // boxCount boxes
    int32_t boxCount = 0;
    uint8_t* dropMask = nullptr;  // one byte per animation, 1 = left out

protected:
    // Gives the box table n zeroed boxes: false when memory runs out.
    bool allocateBoxes(int64_t n);
};

// One model from the stream, or null: an empty item ('X'), an unknown kind
// or version, bad data or no memory. `entrySize` is the unpacked size of
// the entry (of its first block for a split entry).
Model* readModel(ModelStream& stream, const ModelSelection& selection, int64_t entrySize);
// Re-reads a keyframe model whose static meshes still exist: its header
// only. Null for every other stream.
Model* readModelUnselected(ModelStream& stream);

// Shared by the readers: the little-endian box of six int16.
ModelBox readBox(ModelStream& stream);
// Box of the smallest and largest values seen, cut to 16 bits as stored
// (a box that saw nothing stores -7937 and 7937).
struct BoxAccumulator {
    int32_t min[3] = {99999999, 99999999, 99999999};
    int32_t max[3] = {-99999999, -99999999, -99999999};
    bool seen = false;
    void add(int32_t x, int32_t y, int32_t z);
    ModelBox box() const;
};
