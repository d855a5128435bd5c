// The second keyframe format: its layout, boxes, meshes and player.
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/KeyframeModelV2.h"
#include "graphics/models/KeyframePlayerV2.h"
#include "tests/graphics/ModelFixture.h"

namespace {

// The cast is unchecked: pass only models read from a writeKeyframeModelV2 stream.
KeyframeModelV2* second(Model* m) { return static_cast<KeyframeModelV2*>(m); }

// One triangle part whose vertex 0 runs along x by 64 a frame.
KeyframeV2PartLayout movingTriangle(int16_t frames, int16_t extras = 0, int16_t tags = 0) {
    KeyframeV2PartLayout p;
    p.vertexCount = 3;
    p.extraCount = extras;
    p.tagCount = tags;
    p.faces.push_back(ModelFaceLayout{0, 1, 2, 11, {1, 2, 3, 4, 5, 6}, {}});
    for (int16_t f = 0; f < frames; f++) {
        // The order inside a frame is fixed: three vertices, then the extra points, then the tags.
        // Vertex 2 has z = -f, so each frame also differs in z.
        std::vector<int16_t> values = {static_cast<int16_t>(64 * f), 0, 0, 100, 0, 0, 0, 100, static_cast<int16_t>(-f)};
        for (int16_t e = 0; e < 3 * extras; e++) values.push_back(static_cast<int16_t>(500 + e));
        for (int16_t t = 0; t < tags; t++)
            for (int16_t v : {static_cast<int16_t>(10 * f), int16_t{2}, int16_t{3}, int16_t{0}, int16_t{0}, int16_t{0}, int16_t{4096}})
                values.push_back(v);
        p.frames.push_back(values);
    }
    return p;
}

KeyframeModelV2Layout twoAnimations(int16_t extras = 0, int16_t tags = 0) {
    KeyframeModelV2Layout layout;
    // Both animations draw on one run of 30 frames: the first takes 0 to 9, the second 10 to 29.
    // The leading pair is the parameter range, so the second lasts 200 - 100 = 100.
    layout.animations = {{0, 300, 0, 10}, {100, 200, 10, 20}};
    for (int16_t k = 0; k < 30; k++) layout.keys.push_back(SkeletalKeyLayout{{static_cast<int16_t>(16 * k), 0, 32}, {}});
    layout.parts.push_back(movingTriangle(30, extras, tags));
    return layout;
}

}  // namespace

// The fixture under this file's name, which a filter by it finds.
class KeyframeModelV2Test : public ModelTest {};

TEST_F(KeyframeModelV2Test, SecondKeyframeLayout) {
    const Bytes bytes = writeKeyframeModelV2(twoAnimations());
    // 32 bytes of header, 24 of animation entries and 540 of root keys
    // before the part record's vertex count.
    ASSERT_GT(bytes.size(), 600u);
    // The 540 bytes are 30 root keys of 18 bytes each; the byte found at offset 596 is the part's
    // vertex count of 3.
    EXPECT_EQ(bytes[32 + 24 + 540], 3);
    Model* m = read(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind(), ModelKind::KeyframeV2);
    EXPECT_EQ(m->frameCount(1), 20);
    EXPECT_EQ(m->duration(1), 100);
    // Ids on either side of the two animations give 0 instead of reading outside the table.
    EXPECT_EQ(m->duration(-1), 0);
    EXPECT_EQ(m->duration(2), 0);
    EXPECT_EQ(second(m)->part(0)->faces[0].material, 11);
    // Part frames are numbered over the whole part and not within an animation, so 29 is the last
    // frame of animation 1.
    EXPECT_EQ(second(m)->part(0)->frame(29)[0], 64 * 29);
    destroyZeroed(m);

    // Extra points and tags each add an unused int16 to a frame.
    for (auto [extras, tags] : {std::pair{2, 0}, std::pair{0, 1}, std::pair{2, 1}}) {
        Model* e = read(writeKeyframeModelV2(twoAnimations(static_cast<int16_t>(extras), static_cast<int16_t>(tags))));
        ASSERT_NE(e, nullptr) << extras << " " << tags;
        const KeyframeV2Part* p = second(e)->part(0);
        // Counted in values: 9 for three vertices, 3 for each extra point and 7 for each tag, so
        // two extras and a tag give 22.
        EXPECT_EQ(p->frameStride, 9 + 3 * extras + 7 * tags);
        if (extras) {
            EXPECT_EQ(p->frame(5)[9], 500);
        }
        if (tags) {
            // The tag follows the extras, and its x in frame 5 is 10 x 5 = 50.
            EXPECT_EQ(p->frame(5)[9 + 3 * extras], 50);
        }
        destroyZeroed(e);
    }
}

TEST_F(KeyframeModelV2Test, SecondKeyframeBoxes) {
    KeyframeModelV2Layout layout = twoAnimations();
    // An animation of no frames is accepted and still takes its place in the box table.
    layout.animations.push_back({0, 0, 5, 0});
    KeyframeV2PartLayout empty;
    empty.vertexCount = 0;
    empty.frames.assign(30, {});
    layout.parts.push_back(empty);
    Model* m = read(writeKeyframeModelV2(layout));
    ASSERT_NE(m, nullptr);
    // The index is animation x 2 + part. Only the animation's own frames count: maxX comes from
    // vertex 0 in frame 29, while minX 0 comes from vertex 2.
    const ModelBox a1 = m->boxTable[2];  // animation 1, part 0: frames 10 .. 29
    EXPECT_EQ(a1.minX, 0);
    EXPECT_EQ(a1.maxX, 64 * 29);
    EXPECT_EQ(a1.minZ, -29);
    EXPECT_EQ(a1.maxZ, 0);
    EXPECT_EQ(m->boxTable[3].minX, -7937);  // no vertices
    EXPECT_EQ(m->boxTable[4].maxX, 0);      // no frames: a zero box
    destroyZeroed(m);
}

TEST_F(KeyframeModelV2Test, SecondKeyframeReaderRefusesBadData) {
    struct Case {
        const char* what;
        KeyframeModelV2Layout layout;
    };
    std::vector<Case> cases;
    cases.push_back({"frames past the root keys", twoAnimations()});
    // 10 + 21 reaches one frame past the 30 root keys.
    cases.back().layout.animations[1].frameCount = 21;
    cases.push_back({"a negative first frame", twoAnimations()});
    cases.back().layout.animations[0].firstFrame = -1;
    cases.push_back({"a face corner past the vertices", twoAnimations()});
    cases.back().layout.parts[0].faces[0].b = 3;
    for (const Case& c : cases) EXPECT_EQ(read(writeKeyframeModelV2(c.layout)), nullptr) << c.what;
    const Bytes good = writeKeyframeModelV2(twoAnimations());
    // Steps of 7 sample the cuts, which keeps the test short while still landing in different
    // places of the records.
    for (size_t n = 4; n < good.size(); n += 7) {
        const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        ASSERT_EQ(read(cut), nullptr) << n;
    }
}

TEST_F(KeyframeModelV2Test, SecondKeyframePlayer) {
    KeyframeModelV2Layout layout = twoAnimations(0, 1);
    // The part keeps frames 0 to 24 while the root still has 30 keys, so vertices and root run out
    // at different times.
    layout.parts[0].frames.resize(25);  // animation 1 runs past the part's frames
    auto loaded = load(writeKeyframeModelV2(layout));
    ASSERT_NE(loaded->meshes, nullptr);
    const Mesh& mesh = loaded->meshes[0];
    EXPECT_FALSE(mesh.flags & kMeshOwnsVertices);
    // The corners are stored as b, a, c, as in the first format, and b's u is the third of the six
    // values.
    EXPECT_EQ(mesh.subMeshes[0][0].vertexIndices[0], 1);
    EXPECT_EQ(mesh.subMeshes[0][0].corners[0].u, 3);
    makePool(3);
    MeshInstance instance(0);
    ASSERT_EQ(instance.bindMesh(&loaded->meshes[0]), 0);
    AnimationPlayer* player = createAnimationPlayer(loaded->model);
    ASSERT_NE(player, nullptr);
    player->setAnimation(1, 17, 0);
    struct Case {
        int32_t time, x;
    };
    // Frame 10 + t: x = 64 x frame; the part holds frames up to 24.
    for (const Case c : {Case{0, 640}, Case{512, 672}, Case{14 * 1024 + 512, 64 * 24}, Case{30000, 64 * 24}}) {
        player->time = c.time;
        EXPECT_EQ(player->writeVertices(instance, 0, 0), 0);
        EXPECT_EQ(level().vertexPool[0].modelX, c.x) << c.time;
    }
    // Time 1536 is one and a half frames into animation 1, that is frame 11.5. The parameter and
    // tag calls below read it from the player, whereas the root calls take it as an argument.
    player->time = 1536;
    Vec3 r;
    player->rootPosition(r, 1536, 1);
    EXPECT_EQ(r.x, 16 * 11 + 8);
    player->rootPositionShifted(r, 1536, 1);
    // Whole numbers drop the rest: 184 >> 4 is 11, not 11.5.
    EXPECT_EQ(r.x, (16 * 11 + 8) >> 4);
    EXPECT_EQ(r.z, 2);
    Quaternion q;
    player->rootRotation(q, 1, 3);
    EXPECT_EQ(q.w, 4096);
    // The 20 frames last 20480 units; 100 x 1536 / 20480 is 7.5, cut to 7, so the parameter is
    // 107.
    EXPECT_EQ(player->animationParameter(), 100 + 100 * 1536 / 20480);
    Vec3 tag{};
    int32_t rotation[4] = {};
    EXPECT_EQ(player->tagPosition(tag, 0, 0, 0), 0);
    // Tags are not blended here: frame 11 holds 110 and frame 12 holds 120, and the result is 110,
    // not 115.
    EXPECT_EQ(tag.x, 110);
    EXPECT_EQ(player->tagPositionRotation(tag, rotation, 0, 0, 0), 0);
    EXPECT_EQ(rotation[3], 4096);
    tag = Vec3{5, 5, 5};
    // First a tag and then a part that do not exist; neither call may touch the output.
    player->tagPosition(tag, 0, 1, 0);
    player->tagPosition(tag, 1, 0, 0);
    EXPECT_EQ(tag.x, 5);
    destroyZeroed(player);
}

TEST_F(KeyframeModelV2Test, SecondKeyframeStaticAndTracked) {
    KeyframeModelV2Layout layout;
    layout.animations = {{0, 100, 0, 1}};
    layout.keys.push_back({});
    KeyframeV2PartLayout p = movingTriangle(1);
    p.flags = 0x011;
    // The track's 11 matches the material of the triangle's face, which ties the track to that
    // submesh. Its keys go from 40 at parameter 0 to 80 at parameter 100.
    p.tracks.alpha = {TrackLayout{11, {{0, {40}}, {100, {80}}}}};
    layout.parts.push_back(p);
    auto loaded = load(writeKeyframeModelV2(layout));
    ASSERT_NE(loaded->meshes, nullptr);
    const Mesh& mesh = loaded->meshes[0];
    EXPECT_TRUE(mesh.flags & kMeshOwnsVertices);
    ASSERT_TRUE(mesh.flags & kMeshAlphaTracks);
    EXPECT_EQ(mesh.alphaTrackIndex[0], 0);
    // No pool is made here, because the static mesh brings its own vertices.
    MeshInstance instance(0);
    ASSERT_EQ(instance.bindMesh(&loaded->meshes[0]), 0);
    ASSERT_NE(instance.alphaBytes, nullptr);
    // Binding fills in 128, before a track has been applied.
    EXPECT_EQ(instance.alphaBytes[0], 128);
    AnimationPlayer* player = createAnimationPlayer(loaded->model);
    player->setAnimation(0, 17, 0);
    // Half of the single frame, so the parameter moves on although the vertices stand still: 50 of
    // 100 gives 40 + 20 = 60.
    player->time = 512;  // parameter 50
    player->applyAlphaTrack(instance, 0);
    EXPECT_EQ(instance.alphaBytes[0], 60);
    destroyZeroed(player);
}
