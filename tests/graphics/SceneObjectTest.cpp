/*
 * Checks the state a scene object keeps for itself: its starting values, its rotations and its
 * saved record. A dirty flag ties these together, since turning an object sets it, reset clears
 * it, and it decides whether save writes the full 66 bytes or the flag word alone. Load follows
 * the same rule from the flags it reads. A minimal subclass with empty overrides stands in for the
 * drawable kinds.
 */
#include "core/files/MemoryStream.h"
#include "graphics/scene/SceneObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The smallest drawable kind: the base's own behaviour is what is tested.
class PlainSceneObject : public SceneObject {
public:
    using SceneObject::SceneObject;
    void update() override {}
    void draw(Renderer&, uint32_t, int32_t, int32_t) override {}
    void resolveTextures() override {}
    void markTextures() override {}
    int32_t playAnimation(int32_t, int32_t, int32_t, int32_t) override { return -1; }
    AnimationPlayer* animationPlayer() override { return nullptr; }
    int32_t attachPointInto(Vec3&) override { return 0; }
    int32_t attachPoint(int32_t&, int32_t&, int32_t&) override { return 0; }
    void setPartParameter(int32_t) override {}
    void setBackFaceCull(int32_t) override {}
    void setAnimationFrame(int32_t) override {}
};

// Gives the number of bytes a save writes. The block of 100 is larger than the longest record, so
// the stream's position and not its end sets the result.
int32_t savedSize(SceneObject& object) {
    std::vector<uint8_t> block(100);
    MemoryStream out(block.data(), 100);
    EXPECT_EQ(object.save(out), 0);
    return out.tell();
}

// The first argument fills the low 16 bits of idWord and the second the 12 bits above: 0x1ABC
// loses its top digit and becomes 0x0ABC.
TEST(SceneObjectTest, FreshValues) {
    PlainSceneObject object(0x1234, 0x1ABC);
    EXPECT_EQ(object.flags, 0x8C80u);
    EXPECT_EQ(object.idWord, 0x0ABC1234u);
    EXPECT_EQ(object.scale, 256);
    EXPECT_EQ(object.countdown, -1);
    EXPECT_EQ(object.playTicks, -1);
    EXPECT_EQ(object.startDelay, 0);
    EXPECT_EQ(object.heading, 0);
    EXPECT_EQ(object.hasAnimationPlayer(), 0);
    for (int i = 0; i < 12; i++) EXPECT_EQ(object.transform.m[i], Matrix::identity().m[i]) << i;
}

// The full record is 4 bytes of flags, 2 of scale, 48 of transform, 4 of id and four 16-bit
// values, 66 in all. A new object counts as dirty until its first reset.
TEST(SceneObjectTest, RecordSizeFollowsTheDirtyFlag) {
    PlainSceneObject object(7, 0);
    EXPECT_EQ(savedSize(object), 66);
    object.reset();
    EXPECT_EQ(savedSize(object), 4);
    object.rotateZ(100);
    EXPECT_EQ(savedSize(object), 66);
    object.setModel(3);  // the base only resets
    EXPECT_EQ(savedSize(object), 4);
}

TEST(SceneObjectTest, RecordLayoutAndLoad) {
    PlainSceneObject object(40, 3);
    object.transform.m[9] = 1600;
    object.transform.m[10] = -32;
    object.transform.m[11] = 327;
    object.scale = 300;
    object.countdown = 5;
    object.playTicks = 9;
    object.startDelay = 2;
    object.heading = -1024;
    std::vector<uint8_t> block(66);
    MemoryStream out(block.data(), 66);
    ASSERT_EQ(object.save(out), 0);
    auto word = [&](int at) {
        int32_t v;
        // Copied bytewise because the words after the scale start at offsets such as 6 and 54,
        // which are not multiples of four.
        std::memcpy(&v, &block[static_cast<size_t>(at)], 4);
        return v;
    };
    // The cast to 16 bits brings back the sign, which the heading of -1024 needs.
    auto half = [&](int at) { return static_cast<int16_t>(block[static_cast<size_t>(at)] | block[static_cast<size_t>(at) + 1] << 8); };
    EXPECT_EQ(word(0), 0x8C80);
    EXPECT_EQ(half(4), 300);
    EXPECT_EQ(word(6), 4096);
    EXPECT_EQ(word(6 + 36), 1600);
    EXPECT_EQ(word(54), 0x30028);
    EXPECT_EQ(half(58), 5);
    EXPECT_EQ(half(60), 9);
    EXPECT_EQ(half(62), 2);
    EXPECT_EQ(half(64), -1024);

    PlainSceneObject restored(1, 1);
    MemoryStream in(block.data(), 66);
    ASSERT_EQ(restored.load(in), 0);
    EXPECT_EQ(in.tell(), 66);
    // Positions come back in whole units, a sixteenth of the stored translation: 1600 gives 100,
    // -32 gives -2, and 327 gives 20 with the fraction lost.
    EXPECT_EQ(restored.x(), 100);
    EXPECT_EQ(restored.y(), -2);
    EXPECT_EQ(restored.z(), 20);
    EXPECT_EQ(restored.idWord, 0x30028u);
    EXPECT_EQ(restored.heading, -1024);

    // A clean record carries the flags alone, and the flags are replaced.
    restored.flags = 0x0480;
    restored.countdown = 77;
    const uint8_t clean[4] = {0x80, 0x00, 0x00, 0x00};
    MemoryStream cleanIn(const_cast<uint8_t*>(clean), 4);
    ASSERT_EQ(restored.load(cleanIn), 0);
    EXPECT_EQ(restored.flags, 0x80u);
    EXPECT_EQ(restored.countdown, 77);

    // A dirty flag word with the rest missing changes nothing.
    MemoryStream cut(block.data(), 30);
    EXPECT_EQ(restored.load(cut), -1);
    EXPECT_EQ(restored.flags, 0x80u);
    EXPECT_EQ(restored.countdown, 77);
}

// Makes each turn twice, once through the object and once with the matrix functions on a copy, and
// compares all twelve entries, translation included.
TEST(SceneObjectTest, RotationsMultiplyIntoTheTransform) {
    struct Case {
        const char* name;
        void (*turn)(SceneObject&);
        void (*expected)(Matrix&);
    };
    const Case cases[] = {
        {"x", [](SceneObject& o) { o.rotateX(300); }, [](Matrix& m) { rotateMatrixX(m, 300); }},
        {"y", [](SceneObject& o) { o.rotateY(300); }, [](Matrix& m) { rotateMatrixY(m, 300); }},
        {"z", [](SceneObject& o) { o.rotateZ(300); }, [](Matrix& m) { rotateMatrixZ(m, 300); }},
        {"unit z axis", [](SceneObject& o) { o.rotateBy(Vec3{0, 0, 4096}, 300); },
         [](Matrix& m) {
             Matrix r;
             matrixFromAxisAngle(r, Vec3{0, 0, 4096}, 300);
             multiplyMatrix(m, r);
         }},
    };
    for (const Case& c : cases) {
        PlainSceneObject object(1, 0);
        // Starting from a turned matrix also makes the order of multiplication count, which an
        // identity would hide.
        object.rotateY(200);  // a turn already in place is kept
        object.transform.m[9] = 480;
        Matrix expected = object.transform;
        // Clears the dirty flag set by the first turn, so that finding it later proves the turn
        // under test set it.
        object.reset();
        c.turn(object);
        c.expected(expected);
        EXPECT_TRUE(object.flags & kSceneDirty) << c.name;
        for (int i = 0; i < 12; i++) EXPECT_EQ(object.transform.m[i], expected.m[i]) << c.name << " " << i;
    }
    // About Z the rows are (c, s, 0), (-s, c, 0), (0, 0, 1).
    PlainSceneObject quarter(1, 0);
    // A full turn is 4096 steps, so 1024 is a quarter: the sine is 4096, which stands for one, and
    // its sign tells the direction of the turn.
    quarter.rotateZ(1024);
    EXPECT_EQ(quarter.transform.m[1], 4096);
    EXPECT_EQ(quarter.transform.m[3], -4096);
}

}  // namespace
