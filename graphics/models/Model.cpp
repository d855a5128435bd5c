/*
 * Picks the model class from the leading bytes of a stream, reads the body into a new object, and
 * keeps the box table common to all formats. readModel checks the kind and, for one kind, a
 * version, then hands over to readBody, which returns a filled model or destroys it and returns
 * null. A returned model belongs to the caller. The box helpers at the end work on their own, for
 * readers that load boxes or compute them from points.
 */
#include "graphics/models/Model.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "graphics/models/KeyframeModel.h"
#include "graphics/models/KeyframeModelV2.h"
#include "graphics/models/ModelStream.h"
#include "graphics/models/SkeletalModel.h"

#include <cstdint>

namespace {

// Skeletal entries above this many bytes after the four tag bytes are
// read in block mode with compact weights.
constexpr int64_t kBlockModeThreshold = 149900;

// Takes over the model, which may be null when its allocation failed. Any nonzero result from read
// destroys the half-filled object, so callers never see one.
template <class T>
Model* readBody(ModelStream& stream, const ModelSelection& selection, int64_t size, T* model) {
    if (!model) return nullptr;
    if (model->read(stream, selection, size) != 0) {
        destroyZeroed(model);
        return nullptr;
    }
    return model;
}

// Kind word of the first two bytes, each taken as a signed byte.
int32_t kindWord(uint8_t first, uint8_t second) {
    // Sign extension matters: a first byte of 0x80 or more sets all the upper bits, so the word
    // can match neither 0 nor 0x66. The bytes 0x66 0x00 give 0x66.
    return static_cast<int32_t>(static_cast<int8_t>(first)) |
           static_cast<int32_t>(static_cast<uint32_t>(static_cast<int8_t>(second)) << 8);
}

}  // namespace

Model::~Model() {
    freeBlock(boxTable);
    freeBlock(dropMask);
}

bool Model::allocateBoxes(int64_t n) {
    // The old table goes first and the count drops to 0, so after a failure animationBox finds no
    // boxes instead of stale ones. A negative or too large n also returns false.
    freeBlock(boxTable);
    boxTable = nullptr;
    boxCount = 0;
    if (n < 0 || n > INT32_MAX / static_cast<int64_t>(sizeof(ModelBox))) return false;
    boxTable = static_cast<ModelBox*>(allocZeroed(sizeof(ModelBox) * static_cast<size_t>(n)));
    if (!boxTable) return false;
    boxCount = static_cast<int32_t>(n);
    return true;
}

void Model::animationBox(int32_t animation, int32_t, int32_t part, int32_t min[3], int32_t max[3]) const {
    // Boxes lie in rows of partCount per animation: with 5 parts, animation 3 and part 2 give
    // index 17. Part needs its own range check, because part 5 would otherwise land in the next
    // animation's row. Anything out of range yields a zero box.
    const int64_t i = static_cast<int64_t>(animation) * partCount + part;
    const bool valid = boxTable && part >= 0 && part < partCount && animation >= 0 && i < boxCount;
    boxCorners(valid ? boxTable[i] : ModelBox{}, min, max);
}

void boxCorners(const ModelBox& b, int32_t min[3], int32_t max[3]) {
    min[0] = b.minX;
    min[1] = b.minY;
    min[2] = b.minZ;
    max[0] = b.maxX;
    max[1] = b.maxY;
    max[2] = b.maxZ;
}

bool Model::hasAnimation(int32_t part, int32_t) const { return hasPart(part); }

Model* readModel(ModelStream& stream, const ModelSelection& selection, int64_t entrySize) {
    const uint8_t first = stream.u8();
    if (first == 'X' || stream.failed()) return nullptr;
    const int32_t kind = kindWord(first, stream.u8());
    if (stream.failed()) return nullptr;
    // Both keyframe formats honour only the animation drops; the material and part group lists
    // stay empty and levelModel stays 0.
    ModelSelection animationsOnly{};
    animationsOnly.animationDrops = selection.animationDrops;
    animationsOnly.animationDropCount = selection.animationDropCount;
    if (kind == 0) return readBody(stream, animationsOnly, entrySize - 2, createZeroed<KeyframeModel>());
    if (kind != 0x66) return nullptr;
    const uint16_t version = stream.u16();
    if (stream.failed()) return nullptr;
    if (version == 2) return readBody(stream, animationsOnly, entrySize - 4, createZeroed<KeyframeModelV2>());
    if (version != 1) return nullptr;
    SkeletalModel* model = createZeroed<SkeletalModel>();
    if (!model) return nullptr;
    SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr;
    // The four bytes already read do not count: an entry of 149904 bytes stays in normal mode, one
    // of 149905 switches.
    if (entrySize - 4 > kBlockModeThreshold) {
        model->compactWeights = 1;
        if (rt) rt->blockMode = 1;
    }
    Model* result = readBody(stream, selection, entrySize - 4, model);
    // The flag lives in the shared runtime, so it is cleared whether or not the read succeeded;
    // otherwise it would carry over to later reads.
    if (rt) rt->blockMode = 0;
    return result;
}

Model* readModelUnselected(ModelStream& stream) {
    const uint8_t first = stream.u8();
    if (first == 'X' || stream.failed()) return nullptr;
    const int32_t kind = kindWord(first, stream.u8());
    if (kind == 0 && !stream.failed()) {
        KeyframeModel* model = createZeroed<KeyframeModel>();
        if (!model) return nullptr;
        if (model->readHeader(stream) != 0) {
            destroyZeroed(model);
            return nullptr;
        }
        return model;
    }
    // The version word is consumed although no model results, which leaves the stream at the start
    // of the body.
    if (kind == 0x66) stream.u16();
    return nullptr;
}

ModelBox readBox(ModelStream& s) {
    ModelBox b;
    b.minX = s.i16();
    b.minY = s.i16();
    b.minZ = s.i16();
    b.maxX = s.i16();
    b.maxY = s.i16();
    b.maxZ = s.i16();
    return b;
}

void BoxAccumulator::add(int32_t x, int32_t y, int32_t z) {
    const int32_t v[3] = {x, y, z};
    // The two tests are independent because the first value must set both min and max.
    for (int i = 0; i < 3; i++) {
        if (v[i] < min[i]) min[i] = v[i];
        if (v[i] > max[i]) max[i] = v[i];
    }
    seen = true;
}

// The casts keep the low 16 bits without clamping, so 40000 becomes -25536. Check seen to tell an
// empty box from a real one.
ModelBox BoxAccumulator::box() const {
    return ModelBox{static_cast<int16_t>(min[0]), static_cast<int16_t>(min[1]), static_cast<int16_t>(min[2]),
                    static_cast<int16_t>(max[0]), static_cast<int16_t>(max[1]), static_cast<int16_t>(max[2])};
}
