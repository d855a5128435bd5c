// The keyframe model: its stream, its part meshes and bands, and its player.
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/KeyframeModel.h"
#include "graphics/models/KeyframePlayer.h"
#include "tests/graphics/ModelFixture.h"

#include <algorithm>

namespace {

// The cast is unchecked, so pass only models read from a writeKeyframeModel stream.
KeyframeModel* keyframe(Model* m) { return static_cast<KeyframeModel*>(m); }

// One part of three vertices and the given faces, one animation of one
// frame (a static model).
KeyframeModelLayout singlePart(KeyframePartLayout part, int32_t frames = 1) {
    KeyframeModelLayout layout;
    std::vector<std::array<int16_t, 3>> vertices;
    // Vertex v lies at x = 10 v, so three vertices stand at 0, 10 and 20. A negative count adds
    // none, which lets a refused case go through this helper as well.
    for (int16_t v = 0; v < part.vertexCount; v++) vertices.push_back({static_cast<int16_t>(10 * v), 0, 0});
    layout.parts.push_back(part);
    KeyframeAnimationLayout a;
    // All frames are alike, and a count of 0 leaves the animation without frames.
    for (int32_t f = 0; f < frames; f++) a.frames.push_back(keyframeFrame({0, 0, 0}, vertices));
    layout.animations.push_back(a);
    return layout;
}

}  // namespace

// The fixture under this file's name, which a filter by it finds.
class KeyframeModelTest : public ModelTest {};

// Each case writes one face and compares what the reader keeps for the part with what it keeps for
// the face. Bit 0x10 announces runs and is gone from the stored part flags, while a run's own
// flags decide what the face holds.
TEST_F(KeyframeModelTest, KeyframePartAndRunFlags) {
    struct Case {
        const char* what;
        uint8_t partFlags;
        std::vector<std::pair<int16_t, uint8_t>> runs;
        int16_t storedFlags;   // of the part
        int16_t faceFlags;     // of its faces
        uint16_t texture;      // 0 when not read
        uint32_t colour;
    };
    const Case cases[] = {
        {"flag byte 0 is textured", 0x00, {}, 0x01, 0x01, 9, 0x00FFFFFF},
        {"0x10 is read as 0x11, a run of flags 0 has nothing", 0x10, {{1, 0}}, 0x01, 0x00, 0, 0x00FFFFFF},
        {"run flags replace the part's", 0x11, {{1, 0x02}}, 0x01, 0x02, 0, 0x00F8FCF8},
        {"colours only", 0x02, {}, 0x02, 0x02, 0, 0x00ABCDEF},
    };
    for (const Case& c : cases) {
        KeyframePartLayout p = trianglePart(9);
        p.flags = c.partFlags;
        p.runs = c.runs;
        // With 0x10 set the colours are 16-bit: 0xFFFF widens to 31 x 8 = 248, 63 x 4 = 252 and
        // 248, which is 0xF8FCF8. Without it the 24-bit value is kept as written.
        p.faces[0].colours = {(c.partFlags & 0x10) ? 0xFFFFu : 0xABCDEFu, 0xFFFFu, 0xFFFFu};
        Model* m = read(writeKeyframeModel(singlePart(p)));
        ASSERT_NE(m, nullptr) << c.what;
        const KeyframePart& part = keyframe(m)->parts[0];
        EXPECT_EQ(part.flags, c.storedFlags) << c.what;
        EXPECT_EQ(part.faces[0].flags, c.faceFlags) << c.what;
        EXPECT_EQ(part.faces[0].textureId, c.texture) << c.what;
        EXPECT_EQ(part.faces[0].colours[0], c.colour) << c.what;
        // A model from read belongs to the test, so each turn destroys its own before the next.
        destroyZeroed(m);
    }
}

TEST_F(KeyframeModelTest, KeyframeRunOfLengthZeroHoldsToTheEnd) {
    KeyframePartLayout p;
    p.vertexCount = 3;
    p.flags = 0x10;
    // A run length of 0 stands for all faces that remain. Were it taken as no faces, the textures
    // 4, 5 and 6 would not come through below.
    p.runs = {{0, 0x01}};
    for (uint16_t t : {4, 5, 6}) {
        KeyframeFaceLayout f;
        f.texture = t;
        p.faces.push_back(f);
    }
    KeyframeModelLayout layout = singlePart(p);
    // Frames packed in one byte a value for the whole frame.
    layout.animations[0].runs = {{0, 1}};
    // The vertex values fit a signed byte, and -5 shows that the sign survives the widening to
    // int32.
    layout.animations[0].frames[0] = keyframeFrame({1000, 0, 0}, {{-5, 7, 100}, {1, 2, 3}, {4, 5, 6}});
    Model* m = read(writeKeyframeModel(layout));
    ASSERT_NE(m, nullptr);
    const KeyframePart& part = keyframe(m)->parts[0];
    for (int i = 0; i < 3; i++) EXPECT_EQ(part.faces[i].textureId, 4 + i);
    int32_t v[3];
    ASSERT_TRUE(keyframe(m)->restVertex(0, 0, v));
    EXPECT_EQ(v[0], -5);
    EXPECT_EQ(v[2], 100);
    // The second argument is the vertex: vertex 2 is {4, 5, 6}, so v[1] is 5.
    ASSERT_TRUE(keyframe(m)->restVertex(0, 2, v));
    EXPECT_EQ(v[1], 5);
    destroyZeroed(m);
}

// The mesh swaps the first two corners of a face, and the texture coordinates and colours must
// move with their vertex. The corners 2, 0, 1 and the differing values make a mix-up visible.
TEST_F(KeyframeModelTest, KeyframeFacesBecomeTrianglesBAC) {
    KeyframePartLayout p = trianglePart(3);
    p.flags = 0x12;
    // The run's flags replace the part's, so this one face carries texture, colours and palette
    // row together.
    p.runs = {{1, 0x0B}};
    KeyframeFaceLayout& f = p.faces[0];
    f.a = 2;
    f.b = 0;
    f.c = 1;
    f.texture = 3;
    f.paletteRow = 2;
    // Pairs in the order a, b, c: a has (10, 11), b has (20, 21) and c has (30, 31). Triangle
    // corner 0 is b, hence u = 20 there.
    f.uv = {10, 11, 20, 21, 30, 31};
    f.colours = {0xFFFF, 0x001F, 0x07E0};
    auto loaded = load(writeKeyframeModel(singlePart(p)));
    ASSERT_NE(loaded->meshes, nullptr);
    const Mesh& mesh = loaded->meshes[0];
    ASSERT_EQ(mesh.subMeshCount, 1);
    EXPECT_EQ(mesh.materialIds[0], 3);
    const Triangle& t = mesh.subMeshes[0][0];
    EXPECT_EQ(t.vertexIndices[0], 0);  // b
    EXPECT_EQ(t.vertexIndices[1], 2);  // a
    EXPECT_EQ(t.vertexIndices[2], 1);  // c
    EXPECT_EQ(t.corners[0].u, 20);
    EXPECT_EQ(t.corners[1].v, 11);
    EXPECT_EQ(t.corners[2].u, 30);
    // b's colour 0x001F, a's 0xFFFF (248, 252, 248), c's 0x07E0.
    EXPECT_EQ(t.corners[0].r, 248);
    EXPECT_EQ(t.corners[0].g, 0);
    EXPECT_EQ(t.corners[1].r, 248);
    EXPECT_EQ(t.corners[1].g, 252);
    EXPECT_EQ(t.corners[1].b, 248);
    EXPECT_EQ(t.corners[2].g, 252);
    EXPECT_EQ(t.paletteRow, 2);
}

TEST_F(KeyframeModelTest, KeyframeMaterialsSplitTheFacesAndWrapIsRefused) {
    KeyframePartLayout p;
    p.vertexCount = 3;
    // Texture 5 comes twice, so four faces give three submeshes, and the two faces with 5 share
    // submesh 0.
    for (uint16_t t : {5, 6, 5, 7}) {
        KeyframeFaceLayout f;
        f.texture = t;
        p.faces.push_back(f);
    }
    auto loaded = load(writeKeyframeModel(singlePart(p)));
    ASSERT_NE(loaded->meshes, nullptr);
    const Mesh& mesh = loaded->meshes[0];
    ASSERT_EQ(mesh.subMeshCount, 3);
    EXPECT_EQ(mesh.triangleCounts[0], 2);
    EXPECT_EQ(mesh.materialIds[2], 7);

    // 256 materials do not fit the mesh's 8-bit count: the meshes fail
    // instead of wrapping to no materials.
    for (int32_t n : {255, 256, 257}) {
        KeyframePartLayout many;
        many.vertexCount = 3;
        for (int32_t t = 0; t < n; t++) {
            KeyframeFaceLayout f;
            f.texture = static_cast<uint16_t>(t);
            many.faces.push_back(f);
        }
        auto big = load(writeKeyframeModel(singlePart(many)));
        // Only the meshes fail. The model is read all the same, so a caller has to look at both
        // pointers.
        ASSERT_NE(big->model, nullptr);
        EXPECT_EQ(big->meshes != nullptr, n == 255) << n;
    }
}

TEST_F(KeyframeModelTest, KeyframeBoxesAndLeftOutAnimations) {
    KeyframeModelLayout layout;
    layout.parts.push_back(trianglePart());
    KeyframePartLayout empty;
    // A part without vertices takes no values from the frames, so the frames below hold part 0's
    // three vertices alone.
    empty.vertexCount = 0;
    layout.parts.push_back(empty);
    for (int a = 0; a < 3; a++) {
        KeyframeAnimationLayout anim;
        anim.frames.push_back(keyframeFrame({0, 0, 0}, {{-3, 4, 5}, {6, -7, 8}, {1, 1, -9}}));
        // The second frame widens the box only at minX: -30 comes from here, the other limits from
        // the first frame. A box taken from a single frame would miss one or the other.
        anim.frames.push_back(keyframeFrame({0, 0, 0}, {{-30, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
        layout.animations.push_back(anim);
    }
    // Animation 1 exists and is left out; 9 is past the three animations and has to be ignored
    // without harm to the rest.
    const uint16_t drops[] = {1, 9};
    ModelSelection selection;
    selection.animationDrops = drops;
    selection.animationDropCount = 2;
    Model* m = read(writeKeyframeModel(layout), selection);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->frameCount(0), 2);
    // A left-out animation keeps its number but reports no frames, so the ids after it do not
    // shift. Animation 3 is out of range and reports 0 as well.
    EXPECT_EQ(m->frameCount(1), 0);
    EXPECT_EQ(m->frameCount(3), 0);
    EXPECT_EQ(m->dropMask[1], 1);
    // Boxes are stored by animation x part count + part. With two parts, entry 1 is animation 0,
    // part 1, and entry 2 is animation 1, part 0.
    const ModelBox b = m->boxTable[0];
    EXPECT_EQ(b.minX, -30);
    EXPECT_EQ(b.minY, -7);
    EXPECT_EQ(b.minZ, -9);
    EXPECT_EQ(b.maxX, 6);
    EXPECT_EQ(b.maxZ, 8);
    const ModelBox e = m->boxTable[1];  // the part without vertices
    EXPECT_EQ(e.minX, -7937);
    EXPECT_EQ(e.maxZ, 7937);
    const ModelBox dropped = m->boxTable[2];
    // The OR is 0 only if each of the three values is 0, so one check covers them.
    EXPECT_EQ(dropped.minX | dropped.maxX | dropped.maxZ, 0);
    destroyZeroed(m);
}

// Each case breaks one value of a stream that is otherwise good, so a refusal can only come from
// that value. The reader must return null and not a partly filled model.
TEST_F(KeyframeModelTest, KeyframeReaderRefusesBadCounts) {
    struct Case {
        const char* what;
        KeyframeModelLayout layout;
    };
    std::vector<Case> cases;
    {
        KeyframePartLayout p = trianglePart();
        // Three vertices allow the corners 0 to 2, so 3 is the first one outside.
        p.faces[0].c = 3;
        cases.push_back({"a corner past the part's vertices", singlePart(p)});
    }
    {
        KeyframePartLayout p = trianglePart();
        p.faces[0].a = -1;
        cases.push_back({"a negative corner", singlePart(p)});
    }
    {
        KeyframeModelLayout s = singlePart(trianglePart());
        // The total is stated apart from the parts; one face against a total of 0 has to be caught
        // before it is stored.
        s.faceTotal = 0;
        cases.push_back({"faces beyond the face total", s});
    }
    {
        KeyframeModelLayout s = singlePart(trianglePart());
        s.vertexTotal = 2;
        cases.push_back({"vertices beyond the vertex total", s});
    }
    {
        KeyframePartLayout p = trianglePart();
        p.vertexCount = -3;
        cases.push_back({"a negative vertex count", singlePart(p)});
    }
    for (Case& c : cases) {
        Bytes bytes = writeKeyframeModel(c.layout);
        EXPECT_EQ(read(bytes), nullptr) << c.what;
    }
    // Every cut of a good stream is refused.
    const Bytes good = writeKeyframeModel(linearRootModel(2, 3));
    // Stops one byte short of the whole stream, as the full length has to load.
    for (size_t n = 2; n < good.size(); n++) {
        const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        ASSERT_EQ(read(cut), nullptr) << n;
    }
    // A frame count that claims more than the entry holds: the last
    // animation's count stands before its name, its byte and three frames
    // of four vectors.
    Bytes huge = good;
    // Counts back from the end: 72 bytes of frames (a root and three vertices of three int16 each
    // make 24 a frame), 1 byte, 5 of name and the 2 of the count itself.
    const size_t count = huge.size() - 3 * 24 - 1 - 5 - 2;
    // Guards the offset: if the writer's layout changes, the test stops here instead of altering
    // some other byte.
    ASSERT_EQ(huge[count], 3);
    // The count is stored low byte first, so 3 becomes 0x7F03 = 32515 frames, about 780,000 bytes
    // that the entry does not have.
    huge[count + 1] = 0x7F;
    EXPECT_EQ(read(huge), nullptr);
}

// A model is static when it has one animation of at most one frame. Its mesh then keeps its own
// vertices and has its bounds computed at load; two frames or a second animation, even an
// identical one, send it to the shared vertex pool.
TEST_F(KeyframeModelTest, KeyframeStaticPartsOwnTheirVerticesAndBands) {
    struct Case {
        int32_t animations, frames;
        bool isStatic;
    };
    for (const Case c : {Case{1, 1, true}, Case{1, 0, true}, Case{1, 2, false}, Case{2, 1, false}}) {
        KeyframeModelLayout layout = singlePart(trianglePart(), c.frames);
        if (c.animations == 2) layout.animations.push_back(layout.animations[0]);
        auto loaded = load(writeKeyframeModel(layout));
        ASSERT_NE(loaded->meshes, nullptr);
        const Mesh& mesh = loaded->meshes[0];
        EXPECT_EQ((mesh.flags & kMeshOwnsVertices) != 0, c.isStatic) << c.animations << " " << c.frames;
        EXPECT_EQ((mesh.flags & kMeshStatic) != 0, c.isStatic);
        EXPECT_EQ((mesh.flags & kMeshBoundsComputed) != 0, c.isStatic);
        if (!c.isStatic) {
            EXPECT_EQ(mesh.vertexArray(), level().vertexPool);
        }
    }
    // Two of the cases use the pool with three vertices each, yet its size ends at 3 and not at 6.
    EXPECT_EQ(level().vertexPoolSize, 3);
}

// A static strip of triangles along x; each triangle lies in exactly one
// band, the band of its smallest x, bounds inclusive, and a band reaches
// as far as its triangles do.
TEST_F(KeyframeModelTest, KeyframeLongStaticPartsAreCutIntoBands) {
    struct Case {
        int16_t length;
        int32_t bands;
    };
    // 4000 is still left whole and 4001 is cut. In the cut cases the band width is 2000 by whole
    // division: 4001 / 2, 12000 / 6 and 12001 / 6.
    for (const Case c : {Case{4000, 1}, Case{4001, 2}, Case{12000, 6}, Case{12001, 6}}) {
        std::vector<int16_t> xs;
        for (int32_t x = 0; x < c.length; x += 250) xs.push_back(static_cast<int16_t>(x));
        // Closes the strip at its exact length, which makes the last triangle as narrow as 1 for
        // 4001 and 12001.
        xs.push_back(c.length);
        const KeyframeModelLayout layout = stripModel(xs, {160, 32, 16});
        auto loaded = load(writeKeyframeModel(layout));
        ASSERT_NE(loaded->meshes, nullptr);
        const Mesh& mesh = loaded->meshes[0];
        EXPECT_EQ(mesh.maxX - mesh.minX, c.length);
        if (c.bands == 1) {
            EXPECT_FALSE(mesh.hasBands());
            // The root's x of 160 is shifted down by 4 bits: 160 / 16 = 10.
            EXPECT_EQ(keyframe(loaded->model)->restPosition.x, 10);
            continue;
        }
        ASSERT_TRUE(mesh.hasBands()) << c.length;
        const int32_t width = c.length / c.bands;
        int32_t total = 0;
        for (int32_t s = 0; s < mesh.subMeshCount; s++) {
            total += mesh.triangleCounts[s];
            // Submeshes do not state their band, so it is worked out from the lower bound. The
            // next line can leave minX out because the strip starts at 0.
            const int32_t band = (mesh.bandLower[s] - mesh.minX) / width;
            EXPECT_EQ(mesh.bandLower[s], band * width);
            // Starts at the nominal upper bound, and the last band takes what the whole division
            // left over: for 4001 the bounds are 0 to 2000 and 2000 to 4001.
            int32_t reach = band == c.bands - 1 ? c.length : (band + 1) * width;
            for (int32_t i = 0; i < mesh.triangleCounts[s]; i++) {
                const Triangle& t = mesh.subMeshes[s][i];
                // The mesh stores a face as b, a, c, so slot 1 is the strip's left vertex and slot
                // 0 its right one.
                const int32_t smallest = xs[t.vertexIndices[1]];
                const int32_t largest = xs[t.vertexIndices[0]];
                EXPECT_GE(smallest, mesh.bandLower[s]);
                EXPECT_LE(largest, mesh.bandUpper[s]) << "the band holds its whole triangle";
                // For length 4001 the triangle from 2000 to 2250 starts on the shared bound and
                // goes to band 0, whose upper bound thereby grows from 2000 to 2250.
                reach = std::max(reach, largest);
                // A vertex on a shared bound belongs to the band below.
                if (band > 0) {
                    EXPECT_GT(smallest, mesh.bandLower[s]);
                }
            }
            EXPECT_EQ(mesh.bandUpper[s], reach) << c.length << " " << s;
        }
        EXPECT_EQ(total, static_cast<int32_t>(xs.size()) - 1) << "every triangle in exactly one band";
        // The counter matches this mesh alone, so the triangles of earlier turns were given back
        // when their loaded object went out of scope.
        EXPECT_EQ(gGame->liveTriangleCount, total);
    }
}

TEST_F(KeyframeModelTest, KeyframePlayerInterpolatesVerticesInsideTheFrames) {
    KeyframeModelLayout layout = linearRootModel(1, 3);
    // Only vertex 0 differs in this frame; vertex 1 stays at 100 throughout and shows that
    // blending leaves an unmoving vertex exact.
    layout.animations[0].frames[2] = keyframeFrame({2048, 0, 64}, {{1024, 0, 0}, {100, 0, 0}, {0, 100, 0}});
    auto loaded = load(writeKeyframeModel(layout));
    ASSERT_NE(loaded->meshes, nullptr);
    // The mesh is not static, so its vertices live in the level's pool, and that is where the
    // results are read.
    makePool(10);
    MeshInstance instance(0);
    ASSERT_EQ(instance.bindMesh(&loaded->meshes[0]), 0);
    AnimationPlayer* player = createAnimationPlayer(loaded->model);
    player->setAnimation(0, 17, 0);
    struct Case {
        int32_t time, x;
    };
    // Time 1536 is halfway from frame 1 (0) to frame 2 (1024); a time in the
    // last frame or past it stays on the last frame; a negative one on the
    // first.
    for (const Case c : {Case{0, 0}, Case{1536, 512}, Case{2048, 1024}, Case{2900, 1024}, Case{99999, 1024}, Case{-500, 0}}) {
        // Set directly, so writeVertices itself has to cope with times outside the animation. A
        // frame lasts 1024 units.
        player->time = c.time;
        EXPECT_EQ(player->writeVertices(instance, 0, 0), 0);
        EXPECT_EQ(level().vertexPool[0].modelX, c.x) << c.time;
        EXPECT_EQ(level().vertexPool[1].modelX, 100) << c.time;
    }
    // A left-out or unknown animation writes nothing.
    level().vertexPool[0].modelX = 77;
    player->animationId = 5;
    player->writeVertices(instance, 0, 0);
    EXPECT_EQ(level().vertexPool[0].modelX, 77);
    destroyZeroed(player);
}

TEST_F(KeyframeModelTest, KeyframeTagsAndRoot) {
    KeyframeModelLayout layout;
    layout.parts.push_back(trianglePart());
    layout.tagCount = 1;
    KeyframeAnimationLayout a;
    for (int16_t f = 0; f < 2; f++) {
        std::vector<int16_t> frame = keyframeFrame({static_cast<int16_t>(160 * f), 320, 48}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        // A tag adds seven values behind the vertices: three of position and four of rotation.
        // Between the frames x goes from 100 to 200 and the last rotation value from 4096 to 3072.
        for (int16_t v : {static_cast<int16_t>(100 + 100 * f), int16_t{20}, int16_t{30}, int16_t{1}, int16_t{2},
                          int16_t{3}, static_cast<int16_t>(4096 - 1024 * f)})
            frame.push_back(v);
        a.frames.push_back(frame);
    }
    layout.animations.push_back(a);
    Model* m = read(writeKeyframeModel(layout));
    ASSERT_NE(m, nullptr);
    AnimationPlayer* player = createAnimationPlayer(m);
    player->setAnimation(0, 17, 0);
    // Halfway through frame 0, so tag x is 150 and the last rotation value 4096 - 512 = 3584.
    player->time = 512;
    Vec3 p{};
    int32_t rotation[4];
    ASSERT_EQ(player->tagPosition(p, 0, 0, 0), 0);
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 20);
    ASSERT_EQ(player->tagPositionRotation(p, rotation, 0, 0, 0), 0);
    EXPECT_EQ(rotation[3], 3584);
    // Now the shifted root is added: x is 80 >> 4 = 5 and y is 320 >> 4 = 20. Its z is not, or p.z
    // would be 33 instead of 30.
    player->rootMotion = 1;
    ASSERT_EQ(player->tagPosition(p, 0, 0, 0), 0);
    EXPECT_EQ(p.x, 150 + 5);
    EXPECT_EQ(p.y, 20 + 20);
    EXPECT_EQ(p.z, 30);
    struct Bad {
        int32_t animation, time, tag;
    };
    // Two frames end at time 2048. Here that time is refused, whereas writeVertices holds the last
    // frame.
    for (const Bad b : {Bad{1, 0, 0}, Bad{-1, 0, 0}, Bad{0, -1, 0}, Bad{0, 2048, 0}, Bad{0, 0, 1}}) {
        player->animationId = static_cast<int16_t>(b.animation);
        player->time = b.time;
        // Filled with a marker, since a refused call has to leave the output as it was.
        p = Vec3{9, 9, 9};
        EXPECT_EQ(player->tagPosition(p, 0, b.tag, 0), -1);
        EXPECT_EQ(p.x, 9);
    }
    Vec3 r;
    // Time and animation come from the arguments: the loop left the player at time 0, where x
    // would be 0 and not 80.
    player->rootPosition(r, 512, 0);
    EXPECT_EQ(r.x, 80);
    player->rootPositionShifted(r, 512, 0);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 20);
    Quaternion q;
    player->rootRotation(q, 0, 0);
    // These frames store no root rotation, so the result is the identity, with 4096 as one.
    EXPECT_EQ(q.w, 4096);
    // The player was created on the model, so it goes first.
    destroyZeroed(player);
    destroyZeroed(m);
}
