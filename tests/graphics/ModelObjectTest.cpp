// Model objects over an "objectslib.bar" in a fresh folder: the model and
// its parts, the saved record, the fade, countdown and animation ticks, and
// the draw's camera following, facing, heading, scale and part order.
#include "characters/hero/Hero.h"
#include "core/files/Archive.h"
#include "core/files/LevelArchive.h"
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <vector>

namespace {

// Writes a small object library to a fresh folder and runs objects through the steps of their
// life: setModel reads a model and makes its parts, update advances the timers, the fade and the
// animation, and draw hands the parts to the renderer. Most draw tests make the object
// translucent, because the transparent queue then keeps each part with its word and matrix for the
// test to read. The library must be written before it is opened. The hero is a member of the
// fixture that the level only points to.
constexpr uint16_t kAnimated = 3;    // one animation of 10 frames
constexpr uint16_t kStill = 8;       // one frame
constexpr uint16_t kTwoParts = 5;    // two parts, one frame
// One frame lasts 1024 units of time, and ten frames have nine steps between them, so the end lies
// at 9216.
constexpr int32_t kTenFrames = 9 * 1024;

KeyframeModelLayout twoPartModel() {
    KeyframeModelLayout layout = linearRootModel(1, 1);
    layout.parts.push_back(trianglePart());
    // A frame holds the vertices of all parts in one row, so the new part needs a new frame: three
    // vertices for the first part, then three for the second at half the size.
    layout.animations[0].frames[0] =
        keyframeFrame({0, 0, 0}, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 0}, {50, 0, 0}, {0, 50, 0}});
    return layout;
}

class ModelObjectTest : public ModelDrawTest {
protected:
    void SetUp() override {
        ModelDrawTest::SetUp();
        std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
        gGame->currentLevel = -1;
        const Bytes still = writeKeyframeModel(linearRootModel(1, 1));
        // The model with the special id has the same bytes as the still one, so any difference
        // between the two comes from the id alone.
        ASSERT_TRUE(writeFileBytes(folder.file("objectslib.bar"),
                                   writeObjectLibrary({{kAnimated, writeKeyframeModel(linearRootModel(1, 10))},
                                                       {kTwoParts, writeKeyframeModel(twoPartModel())},
                                                       {kStill, still},
                                                       {kModelId28, still}})));
        ASSERT_EQ(level().objectLibrary.open(), 0);
        // 200 units in front of the camera, looking down -z.
        renderer->currentMatrix() = Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -3200}};
        level().hero = &hero;
    }
    void TearDown() override {
        // The level must not hold a pointer to the fixture's hero while it is being destroyed, so
        // the link is cut before the base class does that.
        level().hero = nullptr;
        level().objectLibrary.clear();
        // Archives that were opened on the way are closed here, and their pointers are set to null
        // so that nothing later finds a freed one.
        for (LevelArchive*& a : gGame->levelArchives) destroyZeroed(a), a = nullptr;
        Archive::freeSharedBuffers();
        ModelDrawTest::TearDown();
    }
    static int32_t savedSize(ModelObject& object) {
        std::vector<uint8_t> block(200);
        MemoryStream out(block.data(), 200);
        EXPECT_EQ(object.save(out), 0);
        return out.tell();
    }
    // Draws the object translucent, so that each drawn part lands in the
    // level's queue with the matrix it was drawn under.
    void drawQueued(ModelObject& object) {
        // The count starts again at zero, so entry 0 is the first part of this draw. An object at
        // full opacity would leave the queue empty, which is why callers lower alpha first.
        level().transparentQueue.count = 0;
        object.draw(*renderer, kDrawCullBackFaces, 0, 0);
    }

    TempDir folder;
    Hero hero;
};

TEST_F(ModelObjectTest, SetModelMakesPartsAndPlayer) {
    ModelObject animated(kAnimated, 0);
    EXPECT_EQ(animated.flags, kSceneInitialFlags | kSceneCullBackFaces);
    ASSERT_EQ(animated.setModel(kAnimated), 0);
    EXPECT_EQ(animated.partCount, 1);
    ASSERT_NE(animated.player, nullptr);
    // The parts share the player of their object, so one tick moves all of them.
    EXPECT_EQ(animated.parts[0]->player, animated.player);
    EXPECT_EQ(animated.player->animationId, 0);
    EXPECT_EQ(animated.player->flags, kPlayForward | kPlayLoop);
    EXPECT_EQ(animated.hasAnimationPlayer(), 1);
    EXPECT_EQ(animated.flags & kSceneDirty, 0u) << "setModel resets";

    ModelObject still(kStill, 0);
    ASSERT_EQ(still.setModel(kStill), 0);
    EXPECT_EQ(still.player, nullptr) << "a static model keeps no player";
    EXPECT_EQ(still.parts[0]->player, nullptr);
    EXPECT_EQ(still.flags & kSceneModel28, 0u);
    // The fade window of the part's computed box: x 0..100, y 0..100, top 0.
    EXPECT_EQ(still.fadeLowerX, 0);
    EXPECT_EQ(still.fadeUpperX, 100);
    EXPECT_EQ(still.fadeRampWidth, 100);
    EXPECT_EQ(still.fadeTop, 0);
    EXPECT_EQ(still.parts[0]->currentBox[3], 100);

    // The flag follows the id and is worked out anew by each setModel call, so the failed call
    // below clears it.
    ASSERT_EQ(still.setModel(kModelId28), 0);
    EXPECT_EQ(still.flags & kSceneModel28, kSceneModel28);
    // A model that is not found still costs the object its old parts: they are released before the
    // new ones are known to exist.
    EXPECT_EQ(still.setModel(99), kModelObjectNoModel);
    EXPECT_EQ(still.flags & kSceneModel28, 0u);
    EXPECT_EQ(still.partCount, 0) << "the old parts are gone";

    // Only the low 12 bits of the second argument are the index, so 0x1234 gives 0x234.
    ModelObject prop(kStill, 0x1234);
    EXPECT_EQ(prop.levelPropIndex(), 0x234);
}

TEST_F(ModelObjectTest, RecordSizes) {
    ModelObject fresh(kStill, 0);
    // A new object is dirty and writes the full scene record of 66 bytes plus one. Once reset has
    // cleared that flag, a short record of 4 bytes takes its place, which makes 5.
    EXPECT_EQ(savedSize(fresh), 67) << "the full scene record and the animating byte";
    fresh.reset();
    EXPECT_EQ(savedSize(fresh), 5);
    fresh.flags &= ~kSceneActive;
    EXPECT_EQ(savedSize(fresh), 4) << "no animation state while inactive";

    ModelObject animated(kAnimated, 0);
    ASSERT_EQ(animated.setModel(kAnimated), 0);
    ASSERT_EQ(animated.playAnimation(0, 1, 7, 2), 0);
    EXPECT_EQ(savedSize(animated), 4 + 1 + 4 + kAnimationStateRecordSize + 1);
    // The dirty flag changes only the scene part, from 4 bytes to 66. The animation part after it
    // keeps its size.
    animated.flags |= kSceneDirty;
    EXPECT_EQ(savedSize(animated), 66 + 1 + 4 + kAnimationStateRecordSize + 1);
}

TEST_F(ModelObjectTest, RecordRoundTrip) {
    ModelObject written(kAnimated, 0);
    ASSERT_EQ(written.setModel(kAnimated), 0);
    ASSERT_EQ(written.playAnimation(0, 1, 7, 2), 0);
    // Two updates go into the start delay and three move the player, so its time is 3 x 1706 =
    // 5118. The record keeps whole frames only, and 5118 & ~1023 = 4096 is what the loaded object
    // must show.
    for (int i = 0; i < 5; i++) written.update();
    written.alpha = 20;
    written.flags |= kSceneDirty;
    std::vector<uint8_t> block(200);
    MemoryStream out(block.data(), 200);
    ASSERT_EQ(written.save(out), 0);

    ModelObject read(kAnimated, 0);
    ASSERT_EQ(read.setModel(kAnimated), 0);
    // The stream ends exactly where the record does, so a load that read even one byte too many
    // would fail.
    MemoryStream in(block.data(), out.tell());
    ASSERT_EQ(read.load(in), 0);
    EXPECT_EQ(in.tell(), out.tell());
    EXPECT_EQ(read.animating, 1);
    EXPECT_EQ(read.playTicks, written.playTicks);
    EXPECT_EQ(read.startDelay, 0);
    EXPECT_EQ(read.alpha, 20);
    EXPECT_EQ(read.player->time, written.player->time & ~1023) << "whole frames only";

    // A record cut anywhere is refused and leaves the object as it was.
    ModelObject other(kAnimated, 0);
    ASSERT_EQ(other.setModel(kAnimated), 0);
    // This object gets values that differ from the saved ones, so that any field taken over from a
    // cut record would show.
    ASSERT_EQ(other.playAnimation(0, 1, 3, 0), 0);
    other.update();
    other.alpha = 9;
    other.heading = 77;
    other.flags |= kSceneScriptA;
    auto record = [](ModelObject& object) {
        std::vector<uint8_t> bytes(200);
        MemoryStream s(bytes.data(), 200);
        // The dirty flag forces the full record, so the comparison covers the transform and the
        // other scene fields too.
        object.flags |= kSceneDirty;
        EXPECT_EQ(object.save(s), 0);
        bytes.resize(static_cast<size_t>(s.tell()));
        return bytes;
    };
    const std::vector<uint8_t> before = record(other);
    // Every length short of the whole record is tried, from an empty stream up. A load that stored
    // fields as it read them would fail here once the cut came after the first changed field.
    for (int32_t cut = 0; cut < out.tell(); cut++) {
        MemoryStream shortIn(block.data(), cut);
        EXPECT_EQ(other.load(shortIn), -1) << cut;
        EXPECT_EQ(record(other), before) << cut;
    }
}

TEST_F(ModelObjectTest, HeroInsideTheFadeWindow) {
    ModelObject object(kStill, 0);
    object.flags |= kSceneFade;
    // The object stands at x 1000, so the window reaches from 1000 to 1100 with a ramp of 50 on
    // either side. Inside it alpha is 14, and from the end of the ramp on it is 31. At 1125,
    // halfway along the ramp, 23 is expected.
    object.transform.m[9] = 1000 * 16;
    object.transform.m[11] = 500 * 16;
    object.fadeLowerX = 0;
    object.fadeUpperX = 100;
    object.fadeRampWidth = 50;
    // The top lies at 500 + 300 = 800, and less 100 that is 700. A hero at z 700 no longer counts
    // as inside.
    object.fadeTop = 300;
    const struct {
        int32_t x, y, z;
        uint8_t alpha;
    } cases[] = {
        {1100, 10, 0, 14}, {1050, 10, 0, 14}, {1000, 10, 0, 14}, {1125, 10, 0, 23}, {975, 10, 0, 23},
        {1150, 10, 0, 31}, {1200, 10, 0, 31}, {950, 10, 0, 31},
        {1050, 0, 0, 31},    // not beyond the object in y
        {1050, 10, 700, 31},  // above the window's top less 100
    };
    for (const auto& c : cases) {
        hero.x = c.x;
        hero.y = c.y;
        hero.z = c.z;
        object.update();
        EXPECT_EQ(object.alpha, c.alpha) << c.x << " " << c.y << " " << c.z;
    }
    // The hero now stands where the window would give 14, so an alpha of 31 shows that the flag
    // alone switches the fade on.
    object.flags &= ~kSceneFade;
    hero.x = 1050;
    hero.y = 10;
    hero.z = 0;
    object.update();
    EXPECT_EQ(object.alpha, 31);
}

TEST_F(ModelObjectTest, CountdownSetsTheShownFlag) {
    for (bool showAfter : {false, true}) {
        ModelObject object(kStill, 0);
        // The initial flags hold both bits. Clearing one of them gives an object that is shown and
        // will be hidden, or one that is hidden and will be shown.
        if (!showAfter) object.flags &= ~kSceneShownAfterCountdown;
        else object.flags &= ~kSceneShown;
        object.countdown = 5;
        // Five updates take the countdown from 5 to 0 without a visible change. The sixth finds it
        // at 0, sets the flag and leaves -1.
        for (int i = 0; i < 5; i++) object.update();
        EXPECT_EQ((object.flags & kSceneShown) != 0, !showAfter) << "unchanged after five updates";
        object.update();
        EXPECT_EQ((object.flags & kSceneShown) != 0, showAfter);
        EXPECT_EQ(object.countdown, -1);
        // The flag is turned over by hand. With the countdown at -1 a further update must leave it
        // that way.
        object.flags ^= kSceneShown;
        object.update();
        EXPECT_NE((object.flags & kSceneShown) != 0, showAfter) << "an expired countdown stays off";
    }
}

TEST_F(ModelObjectTest, RequestAndInactiveUpdates) {
    ModelObject object(kStill, 0);
    object.flags |= kSceneRequest;
    object.update();
    EXPECT_EQ(object.flags & (kSceneRequest | kSceneRequestDone), kSceneRequestDone);
    // A plain assignment, so that the active bit is gone too; the request then stays pending.
    object.flags = kSceneRequest;
    object.alpha = 9;
    object.update();
    EXPECT_EQ(object.flags, kSceneRequest) << "an inactive object is not updated";
    EXPECT_EQ(object.alpha, 9);
}

TEST_F(ModelObjectTest, PlayTicksAndStartDelay) {
    const struct {
        int16_t ticks, delay;
        int32_t updates;
        int32_t advances;  // of the player's time by one animation step
        bool stillAnimating;
    } cases[] = {
        {0, 0, 5, 1, false},
        {2, 0, 5, 3, false},
        {-1, 0, 4, 4, true},
        {-1, 3, 5, 2, true},
        {0, 2, 5, 1, false},
    };
    // The first update after the delay moves the player even with 0 ticks, so n ticks give n + 1
    // advances: 2 ticks give 3. With -1 the animation never runs out. A delay of 3 takes three of
    // the five updates and leaves 2.
    for (const auto& c : cases) {
        ModelObject object(kAnimated, 0);
        ASSERT_EQ(object.setModel(kAnimated), 0);
        ASSERT_EQ(object.playAnimation(0, 1, c.ticks, c.delay), 0);
        for (int i = 0; i < c.updates; i++) object.update();
        // The largest case is 4 x 1706 = 6824, below the end at 9216, so no time has wrapped and
        // the product can be compared directly.
        EXPECT_EQ(object.player->time, c.advances * 1706) << c.ticks << " " << c.delay;
        EXPECT_EQ((object.flags & kSceneAnimating) != 0, c.stillAnimating) << c.ticks << " " << c.delay;
    }
}

TEST_F(ModelObjectTest, PlayAnimationModes) {
    const struct {
        int32_t mode;
        int16_t playFlags;
        int32_t time;
        int16_t phase;
    } cases[] = {
        {1, kPlayForward | kPlayLoop, 0, 1}, {0, kPlayForward, 0, 1},        {5, kPlayForward, 0, 1},
        {-1, kPlayBackward, kTenFrames - 1024, 2}, {-2, kPlayBackward, kTenFrames - 1024, 2}, {-3, kPlayForward, kTenFrames - 1024, 2},
    };
    // Only mode 1 loops. Modes from 0 up start at time 0, while the negative ones start one frame
    // before the end, at 9216 - 1024 = 8192. Mode -3 starts there as well but plays forward.
    for (const auto& c : cases) {
        ModelObject object(kAnimated, 0);
        ASSERT_EQ(object.setModel(kAnimated), 0);
        // Cleared first, so that the check below proves that playAnimation sets the flag itself.
        object.flags &= ~kSceneAnimating;
        ASSERT_EQ(object.playAnimation(0, c.mode, 4, 1), 0);
        EXPECT_EQ(object.player->flags, c.playFlags) << c.mode;
        EXPECT_EQ(object.player->time, c.time) << c.mode;
        EXPECT_EQ(object.player->phase, c.phase) << c.mode;
        EXPECT_EQ(object.animating, 1);
        EXPECT_EQ(object.playTicks, 4);
        EXPECT_EQ(object.startDelay, 1);
        EXPECT_NE(object.flags & kSceneAnimating, 0u);
        EXPECT_EQ(object.playAnimation(-1, 1, 0, 0), -1);
    }
    ModelObject still(kStill, 0);
    ASSERT_EQ(still.setModel(kStill), 0);
    // Without a player there is nothing to start, so the call is refused and the object does not
    // count as animating.
    EXPECT_EQ(still.playAnimation(0, 1, 0, 0), -1);
    EXPECT_EQ(still.animating, 0);
}

TEST_F(ModelObjectTest, SetAnimationFrameWrapsAtTheEnds) {
    ModelObject object(kAnimated, 0);
    ASSERT_EQ(object.setModel(kAnimated), 0);
    // Times below zero go to the last step at 8 x 1024 = 8192, and times at or past the end go to
    // 0, however far past. 9215 is the last value that is kept.
    const struct {
        int32_t time, expected;
    } cases[] = {{-1, 8 * 1024}, {kTenFrames, 0}, {kTenFrames + 5000, 0}, {4096, 4096}, {kTenFrames - 1, kTenFrames - 1}};
    for (const auto& c : cases) {
        object.setAnimationFrame(c.time);
        EXPECT_EQ(object.player->time, c.expected) << c.time;
    }
    ModelObject still(kStill, 0);
    ASSERT_EQ(still.setModel(kStill), 0);
    still.setAnimationFrame(-1);  // no player: nothing to set
}

TEST_F(ModelObjectTest, PartFlagsAndAttachPoint) {
    ModelObject object(kTwoParts, 0);
    ASSERT_EQ(object.setModel(kTwoParts), 0);
    ASSERT_EQ(object.partCount, 2);
    object.parts[1]->drawFlags = 0xABC123;
    // Only the low 12 bits are replaced: 0x1456 is cut to 0x456, and 0xABC123 becomes 0xABC456
    // with its upper flags kept.
    object.setPartParameter(0x1456);
    EXPECT_EQ(object.parts[0]->drawFlags, 0x456u);
    EXPECT_EQ(object.parts[1]->drawFlags, 0xABC456u);
    object.setBackFaceCull(1);
    EXPECT_EQ(object.parts[0]->drawFlags, 0x456u | kDrawCullBackFaces);
    object.setBackFaceCull(0);
    EXPECT_EQ(object.flags & kSceneCullBackFaces, 0u);
    EXPECT_EQ(object.parts[0]->drawFlags, 0x456u);

    object.transform.m[9] = 160;
    object.transform.m[10] = -320;
    object.transform.m[11] = 48;
    Vec3 p{};
    // The call returns 0 as no tag was found, but it still fills in the object's own position. The
    // transform is in sixteenths of a unit, so 160, -320 and 48 become 10, -20 and 3.
    EXPECT_EQ(object.attachPointInto(p), 0) << "only skeletal models have tags";
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, -20);
    EXPECT_EQ(p.z, 3);
}

TEST_F(ModelObjectTest, DrawsPartsLastFirstWithItsWord) {
    ModelObject object(kTwoParts, 0);
    ASSERT_EQ(object.setModel(kTwoParts), 0);
    // Alpha is an opacity, while the draw word holds a transparency: 31 - 20 = 11.
    object.alpha = 20;
    // The visible range holds for a single draw. Whoever wants it must set it again before the
    // next one.
    object.parts[0]->visibleLower = 5;
    drawQueued(object);
    TransparentQueue& q = level().transparentQueue;
    ASSERT_EQ(q.count, 2);
    EXPECT_EQ(q.objects[0], object.parts[1]);
    EXPECT_EQ(q.objects[1], object.parts[0]);
    EXPECT_EQ((object.parts[0]->lastQueuedWord >> kDrawTransparencyShift) & 31, 11u);
    EXPECT_NE(object.parts[0]->lastQueuedWord & kDrawCullBackFaces, 0u);
    EXPECT_EQ(object.parts[0]->visibleLower, 0) << "the range is reset after the draw";

    // The caller still passes the cull bit in drawQueued, yet the parts do not get it. The
    // object's own flag decides.
    object.flags &= ~kSceneCullBackFaces;
    drawQueued(object);
    EXPECT_EQ(object.parts[0]->lastQueuedWord & kDrawCullBackFaces, 0u);

    // Either bit missing is enough to stop the draw. Alpha is still 20, so a part that was drawn
    // would show up in the queue.
    for (uint32_t missing : {kSceneShown, kSceneActive}) {
        object.flags = kSceneInitialFlags & ~missing;
        drawQueued(object);
        EXPECT_EQ(q.count, 0) << missing;
    }
}

TEST_F(ModelObjectTest, HeadingAndScaleOfTheDraw) {
    ModelObject object(kStill, 0);
    ASSERT_EQ(object.setModel(kStill), 0);
    object.alpha = 10;
    // A heading of 1024 is a quarter turn, which moves the scale from m[0] to m[1] and m[3]. A
    // scale of 512 is twice the normal 256, so 4096 becomes 8192, and the translation is left
    // alone.
    object.heading = 1024;
    object.scale = 512;
    drawQueued(object);
    ASSERT_EQ(level().transparentQueue.count, 1);
    const Matrix& m = level().transparentQueue.matrices[0];
    EXPECT_EQ(m.m[0], 0);
    EXPECT_EQ(m.m[1], 8192);
    EXPECT_EQ(m.m[3], -8192);
    EXPECT_EQ(m.m[8], 8192);
    EXPECT_EQ(m.m[11], -3200);
}

TEST_F(ModelObjectTest, FollowsAndFacesTheCamera) {
    Camera& camera = *renderer->camera;
    ModelObject object(kStill, 0);
    ASSERT_EQ(object.setModel(kStill), 0);
    object.alpha = 10;

    // Facing a camera 1024 units away moves the object to 300 in front of it.
    object.flags |= kSceneFaceCamera;
    // The camera is 1024 units away and the object has to end 300 from it, so it moves 1024 - 300
    // = 724 units, or 724 x 16 in the matrix.
    camera.setPosition(0, 0, -1024);
    drawQueued(object);
    ASSERT_EQ(level().transparentQueue.count, 1);
    EXPECT_EQ(level().transparentQueue.matrices[0].m[11], -3200 - 724 * 16);

    // A camera standing on the object leaves it where it is.
    camera.setPosition(0, 0, 0);
    drawQueued(object);
    // With no distance to the camera there is no direction to move in, so the matrix must come out
    // unchanged.
    ASSERT_EQ(level().transparentQueue.count, 1);
    EXPECT_EQ(level().transparentQueue.matrices[0].m[9], 0);
    EXPECT_EQ(level().transparentQueue.matrices[0].m[11], -3200);

    object.flags = kSceneInitialFlags | kSceneFollowCamera;
    // Resetting clears the dirty flag, so finding it set at the end proves that following the
    // camera marks the object as changed.
    object.reset();
    camera.setPosition(10, 20, 30);
    drawQueued(object);
    // Following writes the camera's position into the object's stored transform, in sixteenths:
    // 10, 20 and 30 become 160, 320 and 480.
    EXPECT_EQ(object.transform.m[9], 160);
    EXPECT_EQ(object.transform.m[10], 320);
    EXPECT_EQ(object.transform.m[11], 480);
    EXPECT_NE(object.flags & kSceneDirty, 0u);
}

}  // namespace
