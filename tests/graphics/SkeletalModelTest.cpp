// The skeletal model format: header, keys and rows, skinned and rigid
// parts, tags, tracks, the level model's selection and the boxes.
#include "graphics/models/SkeletalModel.h"
#include "graphics/models/SkeletalPlayer.h"
#include "tests/graphics/ModelFixture.h"

#include <functional>

namespace {

SkeletalModel* skeletal(Model* m) { return static_cast<SkeletalModel*>(m); }

Quaternion q(int16_t x, int16_t y, int16_t z, int16_t w) { return Quaternion{x, y, z, w}; }

bool same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

}  // namespace

// The fixture under this file's name, which a filter by it finds.
class SkeletalModelTest : public ModelTest {};

TEST_F(SkeletalModelTest, SkeletalRowEntriesAreWideOrNarrowByTheMask) {
    // G = 4, two keys; key 1's mask 6 makes bones 1 and 2 wide and bone 3
    // narrow. A box table after the rows is read in place only when the
    // entries took 8, 8 and 4 bytes.
    SkeletalModelLayout layout = chainModel(4, 2);
    SkeletalAnimationLayout& a = layout.animations[0];
    a.masks = {6};
    a.entries[0] = {{1, 2, 3, 4000}, {5, 6, 7, 4001}, {9, 10, 11, 4002}};
    a.entries[1] = {{100, 200, 300, 400}, {-100, -200, -300, -400}, {-3, 5, 7, 9}};
    layout.withBoxes = true;
    layout.boxes = {{-11, -12, -13, 14, 15, 16}};
    Model* m = read(writeSkeletalModel(layout));
    ASSERT_NE(m, nullptr);
    const SkeletalModel& s = *skeletal(m);
    EXPECT_EQ(s.animations[0].wideCount, 3 + 2);
    EXPECT_TRUE(same(s.boneRotation(s.animations[0], 1, 1), q(100, 200, 300, 400)));
    EXPECT_TRUE(same(s.boneRotation(s.animations[0], 1, 2), q(-100, -200, -300, -400)));
    EXPECT_TRUE(same(s.boneRotation(s.animations[0], 1, 3), q(9 - 3, 10 + 5, 11 + 7, 4002 + 9)));
    EXPECT_EQ(m->boxTable[0].minX, -11);
    EXPECT_EQ(m->boxTable[0].maxZ, 16);
    destroyZeroed(m);
}

TEST_F(SkeletalModelTest, SkeletalBonesFrom32OnAreAlwaysNarrow) {
    SkeletalModelLayout layout = chainModel(40, 4);
    SkeletalAnimationLayout& a = layout.animations[0];
    a.masks = {0xFFFFFFFFu, 0, 0};
    a.entries[0][32] = {1, 2, 3, 4};     // bone 33 at key 0: four bytes
    a.entries[1][32] = {1, 1, 1, 1};
    a.entries[1][4] = {7, 7, 7, 7};      // bone 5's last wide entry at key 1
    a.entries[2][4] = {1, 2, 3, 4};
    a.entries[3][4] = {-1, -1, -1, -1};
    layout.withBoxes = true;
    layout.boxes = {{1, 2, 3, 4, 5, 6}};
    Model* m = read(writeSkeletalModel(layout));
    ASSERT_NE(m, nullptr);
    const SkeletalModel& s = *skeletal(m);
    EXPECT_TRUE(same(s.boneRotation(s.animations[0], 0, 33), q(1, 2, 3, 4)));
    EXPECT_TRUE(same(s.boneRotation(s.animations[0], 3, 33), q(2, 3, 4, 5)));
    // Key 3 of bone 5: the key-1 value plus the narrow entries of keys 2 and 3.
    EXPECT_TRUE(same(s.boneRotation(s.animations[0], 3, 5), q(7, 8, 9, 10)));
    EXPECT_EQ(m->boxTable[0].maxZ, 6);
    destroyZeroed(m);
}

TEST_F(SkeletalModelTest, SkeletalReaderRefusesBadCountsAndIndices) {
    struct Case {
        const char* what;
        std::function<void(SkeletalModelLayout&)> change;
    };
    const Case cases[] = {
        {"61 bones", [](SkeletalModelLayout& s) { s = chainModel(61, 1); }},
        {"a parent after its bone", [](SkeletalModelLayout& s) { s.boneTable[1].rotationParent = 2; }},
        {"a translation parent of its own", [](SkeletalModelLayout& s) { s.boneTable[0].translationParent = 1; }},
        {"an influence on a bone past the skeleton", [](SkeletalModelLayout& s) { s.parts[0].skin[1][0].bone = 3; }},
        {"a negative influence bone", [](SkeletalModelLayout& s) { s.parts[0].skin[1][0].bone = -1; }},
        {"influences beyond their total", [](SkeletalModelLayout& s) { s.parts[0].influenceTotal = 2; }},
        {"a face corner past the vertices", [](SkeletalModelLayout& s) { s.parts[0].faces[0].c = 3; }},
        {"keys past the key table", [](SkeletalModelLayout& s) { s.animations[0].firstKey = 1; }},
        {"a negative key count", [](SkeletalModelLayout& s) { s.animations[0].keyCount = -1; }},
        {"wide entries beyond the wide count", [](SkeletalModelLayout& s) { s.animations[0].wideCount = 1; }},
        {"a tag on a bone past the skeleton",
         [](SkeletalModelLayout& s) { s.parts[0].pointTags.push_back(SkeletalTagLayout{3, 0, 0, 0, {}, 0}); }},
        {"tags beyond the tag total",
         [](SkeletalModelLayout& s) {
             s.parts[0].orientedTags.push_back(SkeletalTagLayout{});
             s.orientedTagTotal = 0;
         }},
        {"a rigid part on a bone past the skeleton", [](SkeletalModelLayout& s) { s.parts.push_back(rigidTriangle(0, 3)); }},
        {"a corner track that does not exist",
         [](SkeletalModelLayout& s) {
             s.parts[0].flags |= 0x20;
             s.parts[0].tracks.texCoordCorners = {-1, 0, 1};
             s.parts[0].tracks.texCoord = {TrackLayout{}, TrackLayout{}};
         }},
        {"alpha keys beyond their total",
         [](SkeletalModelLayout& s) {
             s.parts[0].flags |= 0x10;
             s.parts[0].tracks.alpha = {TrackLayout{0, {{0, {1}}, {5, {2}}}}};
             s.parts[0].tracks.alphaKeys = 1;
         }},
    };
    for (const Case& c : cases) {
        SkeletalModelLayout layout = chainModel(3, 2);
        c.change(layout);
        EXPECT_EQ(read(writeSkeletalModel(layout)), nullptr) << c.what;
        EXPECT_EQ(gGame->liveTriangleCount, 0) << c.what;
    }
    const Bytes good = writeSkeletalModel(chainModel(3, 2));
    Model* m = read(good);
    ASSERT_NE(m, nullptr);
    destroyZeroed(m);
    for (size_t n = 4; n < good.size(); n += 3) {
        const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        ASSERT_EQ(read(cut), nullptr) << n;
    }
}

TEST_F(SkeletalModelTest, SkeletalBoxesAreReadOrComputed) {
    // Three keys moving the root 10 units a key along x (sixteenths x 16).
    SkeletalModelLayout layout = chainModel(1, 3);
    layout.parts.push_back(rigidTriangle(-1, 0));
    Model* m = read(writeSkeletalModel(layout));
    ASSERT_NE(m, nullptr);
    // Skinned part 0: vertices at x 0, 10, 20 model units; root z 30 x 16
    // moves the skinned vertices (root motion 0 keeps only z).
    // The boxes leave the root translation out: the player adds it.
    const ModelBox b0 = m->boxTable[0];
    EXPECT_EQ(b0.minX, 0);
    EXPECT_EQ(b0.maxX, 20);
    EXPECT_EQ(b0.minZ, 0);
    // Rigid part 1 follows the root key: (translation + (v << 4)) >> 4.
    const ModelBox b1 = m->boxTable[1];
    EXPECT_EQ(b1.minX, 0);
    EXPECT_EQ(b1.maxX, 20 / 16 + 10);
    EXPECT_EQ(b1.minY, 20 / 16);
    EXPECT_EQ(rt().poseCache.model, nullptr);
    destroyZeroed(m);

    layout.withBoxes = true;
    layout.boxes = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    m = read(writeSkeletalModel(layout));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->boxTable[1].minX, 7);
    int32_t lo[3], hi[3];
    m->animationBox(0, 0, 1, lo, hi);
    EXPECT_EQ(hi[2], 12);
    EXPECT_EQ(m->duration(0), 1000);
    EXPECT_EQ(m->duration(1), 0);
    EXPECT_EQ(m->duration(-1), 0);
    destroyZeroed(m);
}

TEST_F(SkeletalModelTest, SkeletalCompactWeightsTakeAByte) {
    SkeletalModelLayout layout = chainModel(2, 1);
    layout.compactWeights = true;
    layout.parts[0].skin = {{InfluenceLayout{1, 128, 16, 0, 0}}, {InfluenceLayout{0, 64, 0, 0, 0}, InfluenceLayout{1, 64, 0, 0, 0}},
                          {InfluenceLayout{0, 200, 0, 0, 0}}};
    layout.withBoxes = true;
    layout.boxes = {{0, 0, 0, 0, 0, 0}};
    layout.padTo = 149905;
    Model* m = read(writeSkeletalModel(layout));
    ASSERT_NE(m, nullptr);
    const SkeletalPart* p = skeletal(m)->part(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->influences[0].bone, 1);
    EXPECT_EQ(p->influences[0].weight, 8192);
    EXPECT_EQ(p->influences[0].x, 16);
    EXPECT_EQ(p->influences[2].weight, 4096);
    EXPECT_EQ(p->influences[3].weight, 200 * 64);
    destroyZeroed(m);
}

// The second own-track form stores a u32 length L, then (2D + 7) >> 8
// bytes for D frames, then L bytes; the tag after it is read in place.
TEST_F(SkeletalModelTest, SkeletalSecondOwnTrackFormTakesItsLengthTableAndBytes) {
    struct Case {
        int16_t frames;
        uint32_t length;
        int64_t table;  // (2D + 7) >> 8
    };
    for (const Case c : {Case{20, 33, 0}, Case{124, 0, 0}, Case{125, 7, 1}, Case{1000, 2, 7}, Case{32767, 1, 256}}) {
        auto layoutWith = [&](int16_t ownTrackFlag) {
            SkeletalModelLayout layout = chainModel(1, 2);
            SkeletalPartLayout second = rigidTriangle(-1, 0);
            second.flags = 0x201;
            second.ownTrackFlag = ownTrackFlag;
            second.ownTrackFrameCount = c.frames;
            second.secondFormLength = c.length;
            second.pointTags = {SkeletalTagLayout{0, 5, 6, 7, {}, 2}};
            layout.parts.push_back(second);
            return writeSkeletalModel(layout);
        };
        const Bytes with = layoutWith(1), without = layoutWith(0);
        EXPECT_EQ(static_cast<int64_t>(with.size() - without.size()), 4 + c.table + c.length) << c.frames;
        Model* m = read(with);
        ASSERT_NE(m, nullptr) << c.frames;
        EXPECT_EQ(skeletal(m)->part(1)->ownTrack, nullptr);
        EXPECT_EQ(skeletal(m)->pointTags[0].y, 6) << c.frames;
        destroyZeroed(m);
    }
}

TEST_F(SkeletalModelTest, SkeletalRigidPartsBakeAndSkipTheirTracks) {
    SkeletalModelLayout layout = chainModel(1, 2);
    // Baked: a half turn about z and a translation; 30,000 x 256 x 0x4000
    // passes 32 bits.
    SkeletalPartLayout baked = rigidTriangle(-1, 0);
    baked.flags = 0x101;
    baked.vertices = {{30000, 0, 0}, {0, 100, 0}, {0, 0, 7}};
    baked.translation = {100, 0, 0};
    baked.rotation = {0, 0, 4096, 0};
    baked.ownTrackFlag = 1;  // not read with 0x100
    layout.parts.push_back(baked);
    // The second own-track form: a length, two bits a frame, the bytes.
    SkeletalPartLayout second = rigidTriangle(-1, 0);
    second.flags = 0x201;
    second.ownTrackFlag = 1;
    second.ownTrackFrameCount = 20;
    second.secondFormLength = 33;
    second.pointTags = {SkeletalTagLayout{0, 5, 6, 7, {}, 2}};
    layout.parts.push_back(second);
    // The first form keeps its frames.
    SkeletalPartLayout first = rigidTriangle(-1, 0);
    first.ownTrackFlag = 1;
    first.ownTrack = {OwnTrackFrameLayout{{1, 2, 3}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
                      OwnTrackFrameLayout{{4, 5, 6}, {0, 4096, 0, -4096, 0, 0, 0, 0, 4096}}};
    layout.parts.push_back(first);
    Model* m = read(writeSkeletalModel(layout));
    ASSERT_NE(m, nullptr);
    const SkeletalModel& s = *skeletal(m);
    const SkeletalPart* b = s.part(1);
    // Rotated by a half turn about z: x and y change sign.
    EXPECT_EQ(b->rest[0], static_cast<int16_t>(100 - 30000));
    EXPECT_EQ(b->rest[4], -100);
    EXPECT_EQ(b->rest[3], 100);
    EXPECT_EQ(b->rest[8], 7);
    EXPECT_EQ(b->ownTrack, nullptr);
    EXPECT_EQ(s.part(2)->ownTrack, nullptr);
    EXPECT_EQ(s.pointTags[0].x, 5);
    EXPECT_EQ(s.pointTags[0].bone, -1);
    ASSERT_NE(s.part(3)->ownTrack, nullptr);
    EXPECT_EQ(s.part(3)->ownTrack[1].ty, 5);
    EXPECT_EQ(s.part(3)->ownTrack[1].rotation[3], -4096);
    destroyZeroed(m);
}

TEST_F(SkeletalModelTest, SkeletalLevelModelSelection) {
    // 46 parts: the skinned part 0 with four materials, then empty rigid
    // parts; three animations, the middle one dropped.
    SkeletalModelLayout layout = chainModel(2, 2);
    SkeletalPartLayout& p0 = layout.parts[0];
    p0.skin.assign(6, {InfluenceLayout{0, 8192, 0, 0, 0}});
    p0.faces = {ModelFaceLayout{0, 1, 2, 3, {}, {}}, ModelFaceLayout{2, 3, 4, 9, {}, {}}, ModelFaceLayout{0, 2, 5, 128, {}, {}},
                ModelFaceLayout{4, 3, 0, 3, {}, {}}};
    for (int i = 1; i < 46; i++) {
        SkeletalPartLayout empty = rigidTriangle(-1, 0);
        empty.vertices.clear();
        empty.faces.clear();
        layout.parts.push_back(empty);
    }
    SkeletalAnimationLayout second = layout.animations[0];
    second.firstKey = 2;
    SkeletalAnimationLayout third = layout.animations[0];
    third.firstKey = 4;
    layout.animations.push_back(second);
    layout.animations.push_back(third);
    for (int16_t k = 2; k < 6; k++) layout.keys.push_back(SkeletalKeyLayout{{static_cast<int16_t>(100 * k), 0, 0}, {}});
    layout.withBoxes = false;

    const uint16_t animations[] = {1};
    const uint16_t materials[] = {9};
    const uint16_t groups[] = {0, 2};
    ModelSelection selection;
    selection.levelModel = 1;
    selection.animationDrops = animations;
    selection.animationDropCount = 1;
    selection.materialDrops = materials;
    selection.materialDropCount = 1;
    selection.partGroupDrops = groups;
    selection.partGroupDropCount = 2;
    Model* m = read(writeSkeletalModel(layout), selection);
    ASSERT_NE(m, nullptr);
    const SkeletalModel& s = *skeletal(m);
    for (int p = 0; p < 46; p++)
        EXPECT_EQ(m->hasPart(p), p == 0 || (p >= 16 && p <= 30)) << p;
    EXPECT_FALSE(m->hasAnimation(1, 0));
    // Keys of the dropped animation are gone; the third now starts at key 2.
    EXPECT_EQ(s.keyCount, 4);
    EXPECT_EQ(s.animations[2].firstKey, 2);
    EXPECT_EQ(s.keys[2].tx, 400);
    EXPECT_EQ(m->frameCount(1), 0);
    EXPECT_EQ(s.animations[1].masks, nullptr);
    EXPECT_NE(s.animations[2].masks, nullptr);
    // The face of material 9 is dropped; every vertex is still used by a
    // kept face (vertex 5 by the face of material 128).
    const SkeletalPart* p0r = s.part(0);
    EXPECT_EQ(p0r->faceCount, 3);
    EXPECT_EQ(p0r->faces[1].material, 128);
    for (int v = 0; v < 6; v++) EXPECT_GE(p0r->skin[v].first, 0) << v;
    // Material lists: material 3 lists 0, 1, 2, 4, 3 in face order; 128 is
    // not listed.
    const MaterialVertexLists* lists = m->materialVertexLists();
    ASSERT_NE(lists, nullptr);
    const MaterialVertexList& l3 = lists->lists[3];
    ASSERT_EQ(l3.count, 5);
    const uint16_t order[] = {0, 1, 2, 4, 3};
    for (int i = 0; i < 5; i++) EXPECT_EQ(l3.vertices[i], order[i]);
    EXPECT_EQ(lists->lists[9].count, 0);
    EXPECT_EQ(lists->lists[127].count, 0);
    // One box per animation, measured on part 0 only.
    EXPECT_EQ(s.singleBox, 1);
    EXPECT_EQ(m->boxCount, 3);
    destroyZeroed(m);
}

TEST_F(SkeletalModelTest, SkeletalLevelModelDropsVerticesOnlyDroppedFacesUse) {
    SkeletalModelLayout layout = chainModel(2, 1);
    SkeletalPartLayout& p0 = layout.parts[0];
    p0.skin.assign(5, {InfluenceLayout{0, 8192, 0, 0, 0}, InfluenceLayout{1, 0, 0, 0, 0}});
    p0.influenceTotal = 6;  // room for the kept vertices only
    p0.faces = {ModelFaceLayout{0, 1, 2, 1, {}, {}}, ModelFaceLayout{2, 3, 4, 2, {}, {}}};
    const uint16_t materials[] = {2};
    ModelSelection selection;
    selection.levelModel = 1;
    selection.materialDrops = materials;
    selection.materialDropCount = 1;
    auto loaded = load(writeSkeletalModel(layout), selection);
    ASSERT_NE(loaded->model, nullptr);
    const SkeletalPart* p = skeletal(loaded->model)->part(0);
    EXPECT_EQ(p->skin[2].count, 2);
    EXPECT_EQ(p->skin[3].first, -1);
    EXPECT_EQ(p->skin[4].first, -1);
    EXPECT_EQ(p->influenceCount, 6);
    ASSERT_NE(loaded->meshes, nullptr);
    EXPECT_EQ(loaded->meshes[0].triangleCounts[0], 1);
}

TEST_F(SkeletalModelTest, SkeletalMeshesTakeMaterialsFlagsAndAlphaTracks) {
    SkeletalModelLayout layout = chainModel(1, 1);
    SkeletalPartLayout& p = layout.parts[0];
    p.flags = 0x073;
    p.faces = {ModelFaceLayout{0, 1, 2, 5, {1, 2, 3, 4, 5, 6}, {0x0000F8u, 0x00F800u, 0xF80000u}},
               ModelFaceLayout{2, 1, 0, 6, {}, {}}};
    p.tracks.alpha = {TrackLayout{6, {{0, {64}}}}, TrackLayout{5, {{0, {32}}}}, TrackLayout{6, {{0, {16}}}}};
    p.tracks.texCoordCorners = {-1, -1, -1, -1, -1, -1};
    p.tracks.texCoord = {TrackLayout{}};
    p.tracks.colourCorners = {-1, -1, -1, -1, -1, -1};
    p.tracks.colour = {TrackLayout{}};
    auto loaded = load(writeSkeletalModel(layout));
    ASSERT_NE(loaded->model, nullptr);
    ASSERT_NE(loaded->meshes, nullptr);
    const Mesh& mesh = loaded->meshes[0];
    EXPECT_EQ(mesh.flags & (kMeshColourTracks | kMeshTexCoordTracks | kMeshAlphaTracks),
              kMeshColourTracks | kMeshTexCoordTracks | kMeshAlphaTracks);
    EXPECT_TRUE(mesh.flags & kMeshOwnsVertices);  // one animation of one key
    ASSERT_EQ(mesh.subMeshCount, 2);
    EXPECT_EQ(mesh.alphaTrackIndex[0], 1);
    EXPECT_EQ(mesh.alphaTrackIndex[1], 2);  // the last track of material 6
    const Triangle& t = mesh.subMeshes[0][0];
    EXPECT_EQ(t.vertexIndices[0], 1);
    EXPECT_EQ(t.corners[0].u, 3);
    EXPECT_EQ(t.corners[1].r, 248);  // a's colour: red only
    EXPECT_EQ(t.corners[1].g, 0);
    EXPECT_EQ(t.corners[0].g, 248);
    EXPECT_EQ(t.corners[2].b, 248);
}
