// The entity base: its birth values, model loading and the still-model
// bake, animations with their root motion, the ground snap, the range and
// ray tests, drawing and the saved reference.
#include "core/files/EntityRef.h"
#include "core/files/MemoryStream.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/level/CollisionFixture.h"

namespace {

// SetUp writes a library with just these four ids, which is why LoadModelResults can ask for 42
// and expect the library to fail.
constexpr int32_t kStill = 5;
constexpr int32_t kAnimated = 6;
constexpr int32_t kRooted = 7;
constexpr int32_t kTwoParts = 8;

// 252 animations of two frames whose root starts 500 units along x.
KeyframeModelLayout rootedModel() {
    KeyframeModelLayout layout;
    layout.parts.push_back(trianglePart());
    // Ids 0 to 251 must all exist, because the tests below call setAnimation with ids as high as
    // 251 and one walks the whole range.
    for (int a = 0; a < 252; a++) {
        KeyframeAnimationLayout anim;
        // The root's x is 500 in both frames and only its y changes, by 64, so an x of 500 read
        // back later is the start position and not motion.
        for (int f = 0; f < 2; f++)
            anim.frames.push_back(keyframeFrame({500, static_cast<int16_t>(f * 64), 0}, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
        layout.animations.push_back(anim);
    }
    return layout;
}

class EntityTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        KeyframeModelLayout two = linearRootModel(1, 4);
        // A second part needs its own vertices in every frame, so nine numbers, three points of x,
        // y and z, go on the end of each one. Part count and frame length have to change together.
        two.parts.push_back(trianglePart());
        for (auto& anim : two.animations)
            for (auto& frame : anim.frames) frame.insert(frame.end(), {0, 0, 0, 50, 0, 0, 0, 50, 0});
        writeLibrary({{kStill, stillModel()},
                      {kAnimated, animatedModel(10)},
                      {kRooted, writeKeyframeModel(rootedModel())},
                      {kTwoParts, writeKeyframeModel(two)}});
        // 200 units in front of the camera, looking down -z.
        renderer->currentMatrix() = Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -3200}};
        // Made after the base SetUp, because its birth ties it to the fixture's level; BirthValues
        // checks that pointer.
        entity = createZeroed<Entity>();
    }
    void TearDown() override {
        // The entity goes before the base fixture, the reverse of SetUp, since it still points at
        // the fixture's level.
        destroyZeroed(entity);
        CharacterTest::TearDown();
    }
    Entity* entity = nullptr;
};

TEST_F(EntityTest, BirthValues) {
    EXPECT_EQ(entity->flags, 0x81000000u);
    EXPECT_EQ(entity->level, &level());
    EXPECT_EQ(entity->itemIndex, -1);
    EXPECT_EQ(entity->eventId, -1);
    EXPECT_EQ(entity->groundSnap, 1);
    EXPECT_EQ(entity->fadeStep, 128);
    // 7936 is 62 steps of 128, so a whole number of fade steps fits into the birth level.
    EXPECT_EQ(entity->fadeLevel, 7936);
    EXPECT_EQ(entity->navItem, 0);
    EXPECT_EQ(entity->classMask, 0);
    EXPECT_EQ(entity->meshes, nullptr);
    // The sum is 1402. Bit 1 is not in it, so the civilians of QueriesTest, whose class is 1, do
    // not count as hostile.
    EXPECT_EQ(kClassHostile, 2 + 8 + 16 + 32 + 64 + 256 + 1024);
    // The defaults of the operations that no base overrides.
    ButtonMask held = 7, pressed = 9;
    entity->handleInput(held, pressed);
    EXPECT_EQ(held, 7u);
    EXPECT_EQ(entity->startScript(3), 0);
    EXPECT_EQ(entity->update(), 0);
    // Among the defaults checked here this is the one that answers yes.
    EXPECT_EQ(entity->canBeBumped(), 1);
    EXPECT_EQ(entity->onPushed(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(entity->acceptsTakedown(0, 0), 0);
    EXPECT_EQ(entity->canStandAt(0, 0, 0), 0);
}

TEST_F(EntityTest, LoadModelResults) {
    // All rows run on one entity, so their order counts. The two failures come while nothing is
    // loaded yet, and the still model follows the animated one, so its last column also shows that
    // the earlier player is dropped.
    const struct {
        int32_t id, result;
        bool meshes, player;
    } cases[] = {
        {1000, kLoadBadModelId, false, false},
        {42, kLoadLibraryFailed, false, false},
        {kAnimated, 0, true, true},
        {kStill, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(entity->loadModel(c.id), c.result);
        EXPECT_EQ(entity->meshes != nullptr, c.meshes);
        EXPECT_EQ(entity->animation != nullptr, c.player);
    }
    ASSERT_EQ(entity->loadModel(kTwoParts), 0) << "a model replaces the last one";
    ASSERT_EQ(entity->meshCount, 2);
    for (int32_t i = 0; i < 2; i++) {
        ASSERT_NE(entity->meshes[i], nullptr);
        EXPECT_EQ(entity->meshes[i]->partIndex, i);
        // Both parts share the entity's one player, so a single setAnimation or advanceAnimation
        // serves the whole model.
        EXPECT_EQ(entity->meshes[i]->player, entity->animation);
    }
    EXPECT_EQ(entity->animation->animationId, 0);
    EXPECT_EQ(entity->animation->flags, 17);
}

TEST_F(EntityTest, FailedAllocationsGiveTheirCodes) {
    // The model is in the library already, so the first allocation is the part array.
    ASSERT_EQ(entity->loadModel(kTwoParts), 0);
    const struct {
        // The number of allocations that still succeed. With 0 the part array itself fails; with 1
        // the array is there and the first part fails, which has a code of its own.
        int failAfter;
        int32_t result;
    } cases[] = {{0, kLoadNoPartArray}, {1, kLoadNoPart}};
    for (const auto& c : cases) {
        setAllocationFailureAfter(c.failAfter);
        EXPECT_EQ(entity->loadModel(kTwoParts), c.result) << c.failAfter;
        // The failure is switched off before the next row, so that it cannot reach allocations
        // outside the load under test.
        setAllocationFailureAfter(-1);
    }
}

TEST_F(EntityTest, AStillModelIsBakedAndKeepsNoPlayer) {
    ASSERT_EQ(entity->loadModel(kStill), 0);
    ASSERT_EQ(entity->meshCount, 1);
    EXPECT_EQ(entity->animation, nullptr);
    EXPECT_EQ(entity->meshes[0]->player, nullptr);
    EXPECT_EQ(entity->meshes[0]->currentBox[3], 100) << "the pose's box is written once";
    // Without a player the animation calls still have to be harmless. The 0 from advanceAnimation
    // is also its answer in mid animation, so a caller cannot tell a still model by it.
    EXPECT_EQ(entity->setAnimation(1, 17), nullptr);
    EXPECT_EQ(entity->advanceAnimation(1, 0), 0);
    EXPECT_FALSE(entity->isWalkingOrRunning());
}

TEST_F(EntityTest, SomeAnimationsStartAtTheirRootPosition) {
    ASSERT_EQ(entity->loadModel(kRooted), 0);
    const struct {
        int32_t id, rootX;
    } cases[] = {{251, 500}, {250, 0}, {20, 500}, {31, 500}, {387, 0}, {5, 0}, {129, 500}, {135, 0}};
    for (const auto& c : cases) {
        // The model ends at animation 251, so larger ids are passed over before they reach
        // setAnimation.
        if (c.id >= 252) continue;
        SCOPED_TRACE(c.id);
        ASSERT_EQ(entity->setAnimation(c.id, 17), entity->animation);
        EXPECT_EQ(entity->rootSample.x, c.rootX);
        // setAnimation replaces the total and does not add to it: 250 after 251 brings it from 500
        // back to 0, and 31 right after 20 gives 500, not 1000. The root track is the same in
        // every animation, so the id alone decides.
        EXPECT_EQ(entity->rootTotal.x, c.rootX);
        EXPECT_EQ(entity->animation->animationId, c.id);
    }
}

TEST_F(EntityTest, AdvancingAddsTheStepsRootMotion) {
    ASSERT_EQ(entity->loadModel(kAnimated), 0);
    entity->setAnimation(0, 17);
    rt().animationStep = 1024;
    EXPECT_EQ(entity->advanceAnimation(0, 1), 0);
    EXPECT_EQ(entity->animation->rootMotion, 1);
    const Vec3 first = entity->rootSample;
    EXPECT_EQ(first.x, entity->animation->rootDelta.x);
    EXPECT_NE(first.x, 0) << "the root moves 1024 a frame";
    EXPECT_EQ(entity->advanceAnimation(0, 1), 0);
    // The total is the sum of the samples since setAnimation, while rootSample holds the last step
    // alone. That is why the first sample was copied before the second advance.
    EXPECT_EQ(entity->rootTotal.x, first.x + entity->rootSample.x);
    // Two advances are done already. The loop goes on until a non-zero answer marks the end, and
    // the bound of 20 keeps it finite if none comes.
    int32_t steps = 2;
    while (steps < 20 && entity->advanceAnimation(1, 1) == 0) steps++;
    EXPECT_LT(steps, 20) << "the end of the animation is reported";
}

TEST_F(EntityTest, WalkAndRunCycles) {
    ASSERT_EQ(entity->loadModel(kRooted), 0);
    // The whole id range is tried, so the seven ids named below are the full set and not just
    // samples of it.
    for (int32_t id = 0; id < 252; id++) {
        entity->setAnimation(id, 17);
        const bool cycle = id == 3 || id == 5 || id == 123 || id == 141 || id == 146 || id == 210 || id == 224;
        EXPECT_EQ(entity->isWalkingOrRunning(), cycle) << id;
    }
}

TEST_F(EntityTest, NearOnBothAxesAndInTheCircle) {
    entity->x = 1000;
    entity->y = -500;
    // The query point's z is 0, so this height of 9000 shows that isNear looks at x and y alone.
    entity->z = 9000;
    // The limit itself counts as near. With a range of 100, (70, 70) gives 9800 against 10000 and
    // passes, (71, 71) gives 10082 and fails, and (100, 100) passes on each axis but lies outside
    // the circle.
    const struct {
        int32_t dx, dy;
        bool near;
    } cases[] = {{100, 0, true}, {0, -100, true}, {-100, 0, true}, {101, 0, false},
                 {100, 100, false}, {70, 70, true}, {71, 71, false}, {0, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(entity->isNear(Vec3{1000 + c.dx, -500 + c.dy, 0}, 100), c.near) << c.dx << " " << c.dy;
}

TEST_F(EntityTest, RayDistanceIgnoresWhichSideTheSphereIsOn) {
    const Vec3 origin{10, 20, 30}, along{4096, 0, 0}, offset{0, 0, 40};
    const struct {
        int32_t x, y;
        // The squared distance from the origin to the sphere's centre, or -1 for a miss: 500 x 500
        // + 30 x 30 = 250900. Squaring loses the sign, so a sphere behind gives the same number as
        // one ahead.
        int64_t result;
    } cases[] = {
        {510, 50, 250900},   // ahead: v = (500, 30, 0)
        {-490, 50, 250900},  // as far behind
        {510, 80, -1},       // 60 off the line misses a sphere of 50
        {10, 20, 0},
    };
    for (const auto& c : cases) {
        entity->x = c.x;
        entity->y = c.y;
        // With the offset's 40 the centre comes to z 30, level with the origin, so only x and y
        // decide the result.
        entity->z = -10;
        EXPECT_EQ(entity->rayDistance(origin, along, offset, 50), c.result) << c.x << " " << c.y;
    }
}

TEST_F(EntityTest, SnapsOntoTheGroundSearchedFromAboveItsFeet) {
    CollisionBlock block;
    block.boxes.push_back(boxOf(metres(-1), metres(1), metres(-1), metres(1), metres(-2), metres(1)));
    level().collision = createZeroed<CollisionWorld>();
    ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    // Entity heights are in centimetres, so the box's top is at 100. The search starts 180 above
    // the feet: from -70 that is 110, over the top, and from -90 it is 90, already under it.
    const struct {
        int32_t x, z, snapped;
        uint8_t snap;
    } cases[] = {
        {0, 50, 100, 1},       // on the box's top
        {0, -70, 100, 1},      // 1.8 m up reaches the top
        {0, -90, -1000, 1},    // it does not: nothing below the search
        {500, 50, -1000, 1},   // over a hole: -10 m
        {500, 50, 50, 0},
    };
    for (const auto& c : cases) {
        entity->x = c.x;
        entity->y = 0;
        entity->z = c.z;
        entity->groundSnap = c.snap;
        entity->snapToGround();
        EXPECT_EQ(entity->z, c.snapped) << c.x << " " << c.z;
    }
}

TEST_F(EntityTest, DrawingKeepsTheMatrixStackAndSkipsEmptyParts) {
    ASSERT_EQ(entity->loadModel(kTwoParts), 0);
    // Drawn translucent, each part lands in the level's queue with its word.
    for (int32_t i = 0; i < 2; i++) entity->meshes[i]->drawFlags = 11u << kDrawTransparencyShift;
    const int32_t depth = renderer->matrixStack.current;
    entity->render(*renderer);
    EXPECT_EQ(renderer->matrixStack.current, depth);
    ASSERT_EQ(level().transparentQueue.count, 2);
    // The test put only a transparency value into drawFlags, so the cull bit is expected to come
    // from the drawing itself.
    EXPECT_NE(entity->meshes[0]->lastQueuedWord & kDrawCullBackFaces, 0u);

    // Rendering adds to the queue, so it is emptied by hand to count the second pass alone.
    level().transparentQueue.count = 0;
    destroyZeroed(entity->meshes[1]);
    // The slot must be null and not just destroyed: meshCount is still 2, and render tells an
    // empty part by its null pointer.
    entity->meshes[1] = nullptr;
    entity->render(*renderer);
    EXPECT_EQ(level().transparentQueue.count, 1);
    EXPECT_EQ(level().transparentQueue.objects[0], entity->meshes[0]);
    entity->debugDraw(*renderer);
    entity->debugDrawBox(*renderer, -10, -10, -10, 10, 10, 10);
    EXPECT_EQ(renderer->matrixStack.current, depth);
}

TEST_F(EntityTest, DebugLinesRunFromTheOriginAlongEachAxis) {
    Surface surface;
    std::vector<uint16_t> pixels(400 * 240, 0);
    surface.setBuffer(pixels.data(), 400, 240);
    level().frameSurface = &surface;
    entity->debugDraw(*renderer);
    int red = 0, green = 0;
    for (uint16_t p : pixels) {
        red += p == pixelFromArgb(0xFFFF0000u);
        green += p == pixelFromArgb(0xFF00FF00u);
    }
    EXPECT_GT(red, 0);
    EXPECT_EQ(green, 0) << "the y axis ends above the screen";
    // The surface and its pixels are locals of this test, so the level must not keep a pointer to
    // them into TearDown.
    level().frameSurface = nullptr;
}

TEST_F(EntityTest, ReferenceNamesTheListAndSlot) {
    Prop* prop = place<Prop>(kListProps, 0, 0);
    place<Prop>(kListProps, 0, 0);
    Prop* second = static_cast<Prop*>(level().lists[kListProps][1]);
    uint8_t buffer[32] = {};
    MemoryStream stream(buffer, sizeof buffer);
    writeEntityRef(stream, second);
    writeEntityRef(stream, nullptr);
    writeEntityRef(stream, prop);
    EXPECT_EQ(stream.tell(), 20);
    // A reference is the list number and then the slot, four bytes each with the low byte first.
    // Null is a lone -1 without a slot, which makes 8 + 4 + 8 = 20 bytes.
    const uint8_t expected[20] = {3, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(expected, expected + 20, buffer));
    stream.rewind();
    Entity* read = nullptr;
    readObjectRef(&stream, &read);
    EXPECT_EQ(read, second);
    // The variable still holds the second prop here, so a null result proves that reading a null
    // reference overwrites it.
    readObjectRef(&stream, &read);
    EXPECT_EQ(read, nullptr);
    readObjectRef(&stream, &read);
    EXPECT_EQ(read, prop);
}

}  // namespace
