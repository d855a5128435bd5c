// The model stream's kind bytes and the factories that dispatch on them.
#include "graphics/models/KeyframeModel.h"
#include "graphics/models/SkeletalModel.h"
#include "tests/graphics/ModelFixture.h"

namespace {

// A skeletal stream of one rigid triangle part, with a box table, padded
// with zeros to `size` bytes.
Bytes paddedSkeletal(size_t size) {
    SkeletalModelLayout layout;
    SkeletalPartLayout part;
    part.skinned = false;
    part.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    part.link = -1;
    part.faces.push_back(ModelFaceLayout{});
    // One animation and one part make a table of a single box, written as the three minimums
    // followed by the three maximums.
    layout.parts.push_back(part);
    layout.animations.push_back(SkeletalAnimationLayout{0, 100, 0, 1, -1, {}, {}});
    layout.keys.push_back(SkeletalKeyLayout{});
    layout.withBoxes = true;
    layout.boxes.push_back({-1, -2, -3, 4, 5, 6});
    // Callers pass 0 when the length of the stream does not matter to them.
    layout.padTo = size;
    return writeSkeletalModel(layout);
}

}  // namespace

// The fixture under this file's name, which a filter by it finds.
class ModelStreamTest : public ModelTest {};

// The consumed counts pin down where each read gives up. A first byte that starts no known kind
// ends it after 1 byte, a wrong second byte after 2, and a bad version after 4, the two kind bytes
// plus a 16-bit version. An empty stream still counts 1, because the attempt to read past the end
// is counted.
TEST_F(ModelStreamTest, StreamsWithoutAModelGiveNoneAndStopReading) {
    struct Case {
        const char* what;
        Bytes bytes;
        int64_t consumed;
    };
    const Case cases[] = {
        {"an empty item", {'X', 0, 0, 0}, 1},
        {"an unknown kind word", {1, 0, 0, 0}, 2},
        {"0x66 with a second byte", {0x66, 1, 1, 0}, 2},
        {"version 3", {0x66, 0, 3, 0, 0, 0}, 4},
        {"version 0", {0x66, 0, 0, 0, 0, 0}, 4},
        {"nothing at all", {}, 1},
    };
    for (const Case& c : cases) {
        ModelStream s(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(readModel(s, {}, static_cast<int64_t>(c.bytes.size())), nullptr) << c.what;
        EXPECT_EQ(s.consumed(), c.consumed) << c.what;
    }
}

TEST_F(ModelStreamTest, KindBytesChooseTheFormat) {
    auto keyframe = read(writeKeyframeModel(linearRootModel(1, 2)));
    ASSERT_NE(keyframe, nullptr);
    EXPECT_EQ(keyframe->kind(), ModelKind::Keyframe);
    destroyZeroed(keyframe);

    auto skeletal = read(paddedSkeletal(0));
    ASSERT_NE(skeletal, nullptr);
    EXPECT_EQ(skeletal->kind(), ModelKind::Skeletal);
    destroyZeroed(skeletal);

    // One animation and one key are enough for the second keyframe format to read as a model.
    KeyframeModelV2Layout v2;
    v2.animations.push_back({0, 10, 0, 1});
    v2.keys.push_back({});
    auto second = read(writeKeyframeModelV2(v2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->kind(), ModelKind::KeyframeV2);
    destroyZeroed(second);
}

// Entries above 149,904 bytes are read in block mode with compact weights;
// block mode is off again afterwards.
TEST_F(ModelStreamTest, LargeSkeletalEntriesAreReadInBlockMode) {
    struct Case {
        size_t size;
        uint8_t compact;
    };
    // The limit itself still reads in the ordinary way, and one byte more switches the format.
    for (const Case c : {Case{149904, 0}, Case{149905, 1}}) {
        const Bytes bytes = paddedSkeletal(c.size);
        // The size picks the read mode, so a stream padded to another length would test the wrong
        // side of the limit.
        ASSERT_EQ(bytes.size(), c.size);
        Model* m = read(bytes);
        ASSERT_NE(m, nullptr) << c.size;
        EXPECT_EQ(static_cast<SkeletalModel*>(m)->compactWeights, c.compact) << c.size;
        EXPECT_EQ(rt().blockMode, 0) << c.size;
        int32_t lo[3], hi[3];
        m->animationBox(0, 0, 0, lo, hi);  // the stored box table was read
        EXPECT_EQ(lo[0], -1);
        EXPECT_EQ(hi[2], 6);
        destroyZeroed(m);
    }
    // A failed read leaves block mode off too.
    Bytes broken = paddedSkeletal(149905);
    broken[6] = 0xFF;  // part count -1
    broken[7] = 0xFF;
    // The stream is still 149,905 bytes long, so this read is over the limit when the bad part
    // count stops it.
    EXPECT_EQ(read(broken), nullptr);
    EXPECT_EQ(rt().blockMode, 0);
}

// The header gives the part and animation counts in 16 bytes. No frames follow, so even a valid
// animation reports a frame count of 0.
TEST_F(ModelStreamTest, UnselectedReadTakesOnlyAKeyframeHeader) {
    const Bytes bytes = writeKeyframeModel(linearRootModel(3, 4));
    ModelStream s(bytes.data(), bytes.size());
    Model* m = readModelUnselected(s);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(s.consumed(), 16);
    EXPECT_EQ(m->partCount, 1);
    EXPECT_EQ(m->animationCount, 3);
    EXPECT_FALSE(static_cast<KeyframeModel*>(m)->hasFrameData());
    EXPECT_EQ(m->frameCount(0), 0);
    destroyZeroed(m);

    for (const Bytes& other : {paddedSkeletal(0), Bytes{'X'}}) {
        ModelStream o(other.data(), other.size());
        EXPECT_EQ(readModelUnselected(o), nullptr);
    }
}

TEST_F(ModelStreamTest, BaseBoxesOutsideTheTableAreZero) {
    Model* m = read(writeKeyframeModel(linearRootModel(2, 2)));
    ASSERT_NE(m, nullptr);
    int32_t lo[3] = {9, 9, 9}, hi[3] = {9, 9, 9};
    // The table holds animations 0 and 1 of part 0, so these pairs step just past each end of both
    // indexes. The nines set above show that zeros are really written, and the combined OR is 0
    // only if all six values are.
    for (auto [animation, part] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        m->animationBox(animation, 0, part, lo, hi);
        EXPECT_EQ(lo[0] | lo[1] | lo[2] | hi[0] | hi[1] | hi[2], 0) << animation << " " << part;
    }
    // Animation 1 is the last valid row.
    m->animationBox(1, 0, 0, lo, hi);
    EXPECT_EQ(hi[0], 100);
    EXPECT_TRUE(m->hasAnimation(0, 0));
    destroyZeroed(m);
}
