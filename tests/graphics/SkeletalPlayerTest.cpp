// The skeletal player: keys and blends of the pose, the bone chain, the
// pose cache, skinning and part placement, tags, tracks and the root.
#include "core/files/MemoryStream.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/SkeletalModel.h"
#include "graphics/models/SkeletalPlayer.h"
#include "tests/graphics/ModelFixture.h"

#include <functional>

namespace {

// Checks the fixed-point animation code by building small models in memory, posing them through a
// player and comparing the results with values worked out by hand. start() writes a layout to a
// model, loads it and creates the player. A test then sets the player's public state and calls
// computePose(), which fills bone matrices in the shared runtime. Vertex writing, tag lookups and
// part placement build on that pose, so they come after it. The pose is cached in the runtime too,
// not in the player, so a change of state has to be noticed through the cache key.
class SkeletalPlayerTest : public ModelTest {
protected:
    void TearDown() override {
        // The player goes first because it was created from the model that loaded owns; the base
        // fixture is torn down last.
        destroyZeroed(player);
        loaded.reset();
        ModelTest::TearDown();
    }
    // Loads the model and makes its player, animation 0 playing.
    void start(const SkeletalModelLayout& layout, const ModelSelection& selection = {}) {
        loaded = load(writeSkeletalModel(layout), selection);
        ASSERT_NE(loaded->model, nullptr);
        // The downcast is unchecked and relies on start() being given skeletal layouts, for which
        // the factory makes a SkeletalPlayer.
        player = static_cast<SkeletalPlayer*>(createAnimationPlayer(loaded->model));
        ASSERT_NE(player, nullptr);
        player->setAnimation(0, 17, 0);
    }
    // Refers to the runtime's shared matrix, not to a copy, so the value changes with the next
    // pose computed by any player. Elements 9 to 11 are the translation in sixteenths of a unit;
    // in the rotation part 0x4000 is 1.0.
    const BoneMatrix& bone(int b) { return rt().boneMatrices[b]; }

    std::unique_ptr<LoadedModel> loaded;
    SkeletalPlayer* player = nullptr;
};

}  // namespace

// Time counts 1024 per key. On a whole frame the key's rotation is taken unblended, and its
// translation is stored x 16.
TEST_F(SkeletalPlayerTest, WholeFramesTakeTheirKeyExactly) {
    SkeletalModelLayout layout = chainModel(1, 6);
    layout.animations[0].firstKey = 1;
    layout.animations[0].keyCount = 5;
    layout.keys[4] = SkeletalKeyLayout{{7, -8, 9}, QuaternionLayout{100, 200, 300, 4000}};
    start(layout);
    player->rootMotion = 1;
    // 3072 is frame 3; with firstKey 1 that is keys[4], the one key given distinctive values.
    // Ignoring firstKey would read keys[3] instead.
    player->time = 3072;
    player->computePose();
    const Quaternion& r = rt().poseRows[0][0];
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.w, 4000);
    EXPECT_EQ(bone(0).m[9], 7 * 16);
    EXPECT_EQ(bone(0).m[10], -8 * 16);
    EXPECT_EQ(bone(0).m[11], 9 * 16);
    // Without root motion only the vertical coordinate moves the pose.
    player->rootMotion = 0;
    // The time is unchanged, so this recomputes only because root motion is part of the cache key.
    player->computePose();
    EXPECT_EQ(bone(0).m[9], 0);
    EXPECT_EQ(bone(0).m[11], 9 * 16);
}

// A quaternion and its negative are the same rotation. When the dot product of two keys is
// negative the second is subtracted instead of added, which keeps the blend on the short way
// round.
TEST_F(SkeletalPlayerTest, BlendsFollowTheSignOfTheDotProduct) {
    SkeletalModelLayout layout = chainModel(2, 2);
    // The dot product of these two root rotations is 4096 x -4096, so this pair takes the
    // subtracting branch.
    layout.keys[0].rotation = {100, 0, 0, 4096};
    layout.keys[1].rotation = {0, 0, 0, -4096};
    layout.keys[1].translation = {30, 20, 50};
    // Entries are indexed by key, then by bone less one: the root takes its rotation from keys, so
    // entry 0 belongs to bone 1.
    layout.animations[0].entries[0][0] = {0, 0, 0, 4096};
    layout.animations[0].entries[1][0] = {20, 0, 0, -8};  // narrow: key 1 is (20, 0, 0, 4088)
    start(layout);
    // Halfway between keys 0 and 1, so both weights are 512. The root's x becomes 50 and its w
    // 4096; adding without the sign change would bring w to 0.
    player->time = 512;
    player->computePose();
    const Quaternion& r0 = rt().poseRows[0][0];
    EXPECT_EQ(r0.x, (100 * 512) >> 10);   // (q0 - q1) x 512 >> 10
    EXPECT_EQ(r0.w, (4096 * 512 + 4096 * 512) >> 10);
    const Quaternion& r1 = rt().poseRows[0][1];
    EXPECT_EQ(r1.x, 10);
    EXPECT_EQ(r1.w, (4096 * 512 + 4088 * 512) >> 10);
    // Root: ((1024 - w) x K0 + w x K1) >> 6, only z without root motion.
    EXPECT_EQ(bone(0).m[11], ((512 * 30 + 512 * 50) >> 6));

    Quaternion out;
    // The weights belong to the first and second quaternion in that order and add up to 1024. Here
    // x is 89600 >> 10, so 87.5 is cut to 87.
    blendQuaternions(out, Quaternion{100, 0, 0, 4096}, Quaternion{50, 0, 0, 4096}, 768, 256);
    EXPECT_EQ(out.x, (768 * 100 + 256 * 50) >> 10);
    Quaternion in{100, 0, 0, 4096};
    // The in-place form takes just the second weight; the first is 1024 - 256 = 768. The dot
    // product is negative, so w adds up to 4096 again while x falls to 75.
    blendQuaternionInPlace(in, Quaternion{0, 0, 0, -4096}, 256);
    EXPECT_EQ(in.x, 75);
    EXPECT_EQ(in.w, 4096);
}

TEST_F(SkeletalPlayerTest, BoneChainCarriesParentsRotationAndOffset) {
    SkeletalModelLayout layout = chainModel(3, 1);
    // Bone 1 turns a quarter about z, taking x onto -y: its child's offset
    // (160, 0, 0) runs along the turned axis.
    layout.animations[0].entries[0][0] = {0, 0, 2896, 2896};
    // 2896 is 4096 divided by the square root of 2, rounded, which is why the turned values below
    // are compared with a tolerance.
    start(layout);
    player->computePose();
    EXPECT_EQ(bone(1).m[9], 160);
    EXPECT_EQ(bone(1).m[10], 0);
    EXPECT_NEAR(bone(2).m[9], 160, 1);
    EXPECT_NEAR(bone(2).m[10], -160, 1);
    EXPECT_NEAR(bone(2).m[1], -0x4000, 4);  // the rotation carried down
}

// A pose already in place is recognised by the player's state. The test plants 12345 in a bone
// matrix: if it survives computePose() the cache was hit, if it is overwritten the pose was
// computed.
TEST_F(SkeletalPlayerTest, PoseIsComputedOncePerKey) {
    start(chainModel(2, 3));
    player->time = 1024;
    player->computePose();
    rt().boneMatrices[1].m[9] = 12345;
    player->computePose();
    EXPECT_EQ(bone(1).m[9], 12345) << "the same key: nothing recomputed";
    struct Change {
        const char* what;
        std::function<void(SkeletalPlayer&)> apply;
    };
    // The changes pile up on the same player, so each must differ from the state the one before
    // left, not from the initial state. The last one ends with animation 0 and previous animation
    // 5.
    const Change changes[] = {
        {"time", [](SkeletalPlayer& p) { p.time = 1500; }},
        {"blend", [](SkeletalPlayer& p) { p.blend = 10; }},
        {"root motion", [](SkeletalPlayer& p) { p.rootMotion = 1; }},
        {"cross-fade", [](SkeletalPlayer& p) { p.previousId = 0, p.animationId = 0, p.previousId = 5; }},
    };
    for (const Change& c : changes) {
        c.apply(*player);
        rt().boneMatrices[1].m[9] = 12345;
        player->computePose();
        EXPECT_NE(bone(1).m[9], 12345) << c.what;
    }
    // Another player of the same model in the same state finds the pose in
    // place; forgetting the pose makes the next request compute it.
    AnimationPlayer* twin = createAnimationPlayer(loaded->model);
    // These six fields, together with the model, are copied so that both players ask for the same
    // pose; a difference in one could cause a recomputation and fail the check below.
    twin->animationId = player->animationId;
    twin->previousId = player->previousId;
    twin->time = player->time;
    twin->crossFadeTime = player->crossFadeTime;
    twin->blend = player->blend;
    twin->rootMotion = player->rootMotion;
    rt().boneMatrices[1].m[9] = 12345;
    twin->computePose();
    EXPECT_EQ(bone(1).m[9], 12345);
    destroyZeroed(twin);
    // Static because the cache is shared by the players. Nothing in the player's state changed, so
    // without this call the planted value would survive.
    SkeletalPlayer::invalidatePoseCache();
    rt().boneMatrices[1].m[9] = 12345;
    player->computePose();
    EXPECT_NE(bone(1).m[9], 12345);
}

TEST_F(SkeletalPlayerTest, UnloadingTheModelForgetsItsPose) {
    start(chainModel(2, 3));
    player->computePose();
    EXPECT_EQ(rt().poseCache.model, loaded->model);
    destroyZeroed(player);
    // Cleared so that TearDown() does not destroy the same player a second time.
    player = nullptr;
    loaded.reset();
    // The cache holds a bare model pointer. Left in place, it could match a later model loaded at
    // the same address and pass off an old pose as its own.
    EXPECT_EQ(rt().poseCache.model, nullptr);
}

TEST_F(SkeletalPlayerTest, PoseAtAnotherAnimationOrTime) {
    SkeletalModelLayout layout = chainModel(1, 3);
    start(layout);
    player->time = 2048;
    player->rootMotion = 1;
    // The arguments override the player's own time for this pose: key 1 has root x 10, while the
    // player stands at key 2 with x 20.
    player->computePoseAt(0, 1024);
    EXPECT_EQ(bone(0).m[9], 10 * 16);
    // An unknown animation or a time outside it means the current ones.
    player->computePoseAt(4, 99999);
    // Both arguments are out of range, so animation 0 at time 2048 is used, which is key 2.
    EXPECT_EQ(bone(0).m[9], 20 * 16);
    player->computePoseAt(-1, -1);
    EXPECT_EQ(bone(0).m[9], 20 * 16);
}

TEST_F(SkeletalPlayerTest, RestoredCrossFadeBlendsThePreviousAnimation) {
    SkeletalModelLayout layout = chainModel(1, 2);
    SkeletalAnimationLayout other = layout.animations[0];
    // The copy keeps the same firstKey, so both animations read the same two keys and differ here
    // just in the time they are sampled at.
    layout.animations.push_back(other);
    layout.keys[1].translation = {0, 0, 110};
    start(layout);
    player->animationId = 0;
    player->previousId = 1;
    player->time = 0;         // root z 30
    player->crossFadeTime = 1024;  // root z 110
    // The blend is the weight of the previous animation out of 1024: a quarter of 110 plus three
    // quarters of 30 gives 50, stored as 800.
    player->blend = 256;
    player->computePose();
    EXPECT_EQ(bone(0).m[11], (256 * 110 * 16 + 768 * 30 * 16) >> 10);

    // A saved blend outside 0..1024 is held to it: all of the previous
    // animation, or none.
    const struct {
        uint16_t saved;
        // The saved 16 bits are read as signed: 0x7FFF is 32767 and is held to 1024, while 0x8000
        // is -32768 and is held to 0.
        int32_t blend, rootZ;
    } cases[] = {{0x7FFF, 1024, 110}, {0x8000, 0, 30}, {1024, 1024, 110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        uint8_t record[kAnimationStateRecordSize] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x11, 0, 0};
        // The blend sits in bytes 8 and 9 of the record, low byte first.
        record[8] = static_cast<uint8_t>(c.saved & 0xFF);
        record[9] = static_cast<uint8_t>(c.saved >> 8);
        MemoryStream in(record, sizeof record);
        player->readState(in);
        EXPECT_EQ(player->blend, c.blend);
        player->computePose();
        EXPECT_EQ(bone(0).m[11], c.rootZ * 16);
    }
}

TEST_F(SkeletalPlayerTest, SkinnedAndRigidPartsWriteTheirVertices) {
    SkeletalModelLayout layout = chainModel(2, 1);
    layout.parts[0].skin[2] = {InfluenceLayout{0, 4096, 160, 0, 0}, InfluenceLayout{1, 4096, 0, 160, 0}};
    // Part 1 hangs on part 0, which is skinned, so the second argument picks the bone it follows,
    // here bone 1.
    layout.parts.push_back(rigidTriangle(0, 1));
    layout.parts.back().flags = 0x101;
    start(layout);
    makePool(8);
    MeshInstance skinned(0), rigid(1);
    ASSERT_NE(loaded->meshes, nullptr);
    // One animation of one key: the meshes own their vertices.
    ASSERT_EQ(skinned.bindMesh(&loaded->meshes[0]), 0);
    ASSERT_EQ(rigid.bindMesh(&loaded->meshes[1]), 0);
    player->computePose();
    // Skinning writes the vertices already posed in model space, so a part matrix other than the
    // identity would move them twice.
    EXPECT_EQ(player->writeVertices(skinned, 0, 0), 1);
    const Vertex* v = loaded->meshes[0].vertexArray();
    // Weights of 8192 add up to 1.0: offsets of 160 sixteenths are 10 units,
    // the root's z 30 x 16 adds 30.
    EXPECT_EQ(v[1].modelX, 10);
    EXPECT_EQ(v[1].modelZ, 30);
    // Half on bone 0 (offset x 160), half on bone 1 at x 160 (offset y 160).
    EXPECT_EQ(v[2].modelX, 10);
    // In sixteenths, x is (160 + 160) / 2 = 160 and y is (0 + 160) / 2 = 80, which makes 10 and 5
    // units.
    EXPECT_EQ(v[2].modelY, 5);
    // The skinned part leaves the identity as its part matrix.
    EXPECT_EQ(rt().partMatrix.m[0], 4096);
    EXPECT_EQ(rt().partMatrix.m[9], 0);

    EXPECT_EQ(player->writeVertices(rigid, 1, 0), 1);
    const Vertex* r = loaded->meshes[1].vertexArray();
    // A rigid part keeps its rest positions; its movement goes into the part matrix instead, which
    // therefore has to be used before another part is written.
    EXPECT_EQ(r[1].modelX, 10);
    EXPECT_EQ(rt().partMatrix.m[9], 160);  // bone 1's translation
    EXPECT_EQ(rt().partMatrix.m[11], 30 * 16);
    EXPECT_EQ(player->writeVertices(rigid, 2, 0), 0);
    EXPECT_EQ(player->writeVertices(rigid, -1, 0), 0);
}

TEST_F(SkeletalPlayerTest, LevelModelSkinsOneMaterialOfPartZero) {
    SkeletalModelLayout layout = chainModel(1, 2);
    SkeletalPartLayout& p0 = layout.parts[0];
    p0.skin.assign(4, {InfluenceLayout{0, 8192, 160, 0, 0}});
    // The first face uses vertices 0 to 2 with material 3, the second 1 to 3 with material 4, so
    // vertices 0 and 3 each belong to a single material.
    p0.faces = {ModelFaceLayout{0, 1, 2, 3, {}, {}}, ModelFaceLayout{1, 2, 3, 4, {}, {}}};
    layout.parts.push_back(rigidTriangle(-1, 0));
    ModelSelection selection;
    selection.levelModel = 1;
    start(layout, selection);
    makePool(8);
    ASSERT_NE(loaded->meshes, nullptr);
    MeshInstance part0(0), part1(1);
    ASSERT_EQ(part0.bindMesh(&loaded->meshes[0]), 0);
    ASSERT_EQ(part1.bindMesh(&loaded->meshes[1]), 0);
    Vertex* pool = level().vertexPool;
    // The marker -1 shows which vertices were written, since a skinned one ends at x 10.
    for (int i = 0; i < 8; i++) pool[i].modelX = -1;
    player->computePose();
    // For part 0 of a level model the third argument selects the material to skin. The result is 0
    // even though vertices were written, so it does not tell whether the pool changed.
    EXPECT_EQ(player->writeVertices(part0, 0, 3), 0);
    EXPECT_EQ(pool[0].modelX, 10);
    EXPECT_EQ(pool[3].modelX, -1) << "vertex 3 is not used by material 3";
    EXPECT_EQ(player->writeVertices(part0, 0, 128), 0);
    EXPECT_EQ(player->currentBoxInto(&part0, 0), 1);
    EXPECT_EQ(player->currentBoxInto(&part1, 1), 0);
    // Other parts: the part matrix halves its translation, the rest
    // positions are shifted by 8 - 5.
    EXPECT_EQ(player->writeVertices(part1, 1, 0), 1);
    EXPECT_EQ(pool[1].modelX, 10 << 3);
    EXPECT_EQ(rt().partMatrix.m[11], 30 >> 1);
}

TEST_F(SkeletalPlayerTest, PartLinksEndAtAZeroMatrixInACycle) {
    SkeletalModelLayout layout = chainModel(1, 1);
    layout.parts.push_back(rigidTriangle(2, 2));  // part 1 follows part 2 ...
    layout.parts.push_back(rigidTriangle(1, 1));  // ... which follows part 1
    layout.parts.push_back(rigidTriangle(4, 4));  // part 3 follows the later part 4
    SkeletalPartLayout root = rigidTriangle(-1, 0);
    root.ownTrackFlag = 1;
    root.ownTrack = {OwnTrackFrameLayout{{160, 320, 480}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}}};
    layout.parts.push_back(root);
    layout.parts.push_back(rigidTriangle(9, 9));  // an index past the parts
    start(layout);
    player->computePose();
    BoneMatrix m;
    const SkeletalModel& s = *static_cast<SkeletalModel*>(loaded->model);
    for (int part : {1, 2, 5}) {
        // Filled with ones first, so the zeros must have been written by bonePose() and not left
        // over.
        m = BoneMatrix{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
        // Parts 1 and 2 point at each other and part 5 points past the last part. Such links have
        // no root to end at, so the walk has to stop by itself and gives a zero matrix.
        s.bonePose(part, m, 0, 0, 4);
        for (int i = 0; i < 12; i++) EXPECT_EQ(m.m[i], 0) << part << " " << i;
    }
    s.bonePose(3, m, 0, 0, 4);
    EXPECT_EQ(m.m[0], 0x4000);
    EXPECT_EQ(m.m[9], 160 + 0);
    // Part 4's own offset of 320 plus the y 20 of root key 0. The root key is added whole and not
    // x 16, unlike in the bone matrices.
    EXPECT_EQ(m.m[10], 320 + 20);
    EXPECT_EQ(m.m[11], 480 + 30);
    s.bonePose(0, m, 0, 0, 4);  // skinned: identity
    EXPECT_EQ(m.m[4], 0x4000);
    EXPECT_EQ(m.m[9], 0);
}

TEST_F(SkeletalPlayerTest, TagsFollowTheirBoneOrPart) {
    SkeletalModelLayout layout = chainModel(2, 1);
    layout.parts[0].pointTags = {SkeletalTagLayout{1, 10, 20, 30, {}, 0}};
    layout.parts[0].orientedTags = {SkeletalTagLayout{1, 1, 2, 3, {0, 0, 0, 4096}, 1}, SkeletalTagLayout{-1, 4, 5, 6, {1, 2, 3, 4}, 0}};
    SkeletalPartLayout rigid = rigidTriangle(-1, 0);
    rigid.pointTags = {SkeletalTagLayout{0, 2, 0, 0, {}, 0}};
    layout.parts.push_back(rigid);
    start(layout);
    player->computePose();
    BoneMatrix m;
    // The last argument is the shift applied to the tag's offset. At 4 the offset is in
    // sixteenths, matching the bone's translation of 160, so x is 320.
    ASSERT_EQ(player->tagMatrix(m, 0, 0, 4), 0);
    EXPECT_EQ(m.m[9], (10 << 4) + 160);
    EXPECT_EQ(m.m[11], (30 << 4) + 30 * 16);
    int32_t x, y, z;
    ASSERT_EQ(player->tagWorldPosition(x, y, z, 0, 0, 4), 0);
    // The world position is shifted back down: 320 >> 4 is 20.
    EXPECT_EQ(x, 20);
    // A rigid part's tag follows the part: here the root key.
    ASSERT_EQ(player->tagMatrix(m, 1, 0, 4), 0);
    EXPECT_EQ(m.m[9], 2 << 4);
    // Through a rigid part the root's z arrives as plain 30, whereas the skinned part's tag above
    // gets it as 480 from the bone matrix.
    EXPECT_EQ(m.m[11], 30);
    // Part 0 has one point tag and there are two parts, so these try a tag and a part just past
    // the end and just below zero.
    for (auto [part, tag] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{2, 0}, std::pair{-1, 0}})
        EXPECT_EQ(player->tagMatrix(m, part, tag, 4), -1) << part << " " << tag;

    ASSERT_EQ(player->tagLocalMatrix(m, 0, 0, 8), 0);
    EXPECT_EQ(m.m[9], (1 << 8) + 160);
    ASSERT_EQ(player->tagLocalMatrix(m, 0, 1, 8), 0);
    // This tag's bone is -1, so no bone translation is added and the shifted offset stands alone.
    EXPECT_EQ(m.m[9], 4 << 8);
    Vec3 p;
    int32_t rotation[4];
    ASSERT_EQ(player->tagPositionRotation(p, rotation, 0, 1, 2), 0);
    EXPECT_EQ(p.z, 6 << 2);
    EXPECT_EQ(rotation[2], 3);
    p = Vec3{7, 7, 7};
    // Part 0 has no tag 2. The call returns no status, so the untouched position is the sign of
    // failure.
    player->tagPosition(p, 0, 2, 0);
    EXPECT_EQ(p.x, 7);
}

TEST_F(SkeletalPlayerTest, TracksSampleByTheAnimationParameter) {
    SkeletalModelLayout layout = chainModel(1, 10);
    SkeletalPartLayout& p = layout.parts[0];
    p.flags = 0x071;
    p.tracks.alpha = {TrackLayout{0, {{0, {0}}, {100, {128}}}}, TrackLayout{0, {{0, {0}}, {100, {300}}}}, TrackLayout{0, {}}};
    p.tracks.texCoordCorners = {-1, 0, 2};
    p.tracks.texCoord = {TrackLayout{0, {{0, {1, 2}}}}, TrackLayout{}, TrackLayout{}, TrackLayout{0, {{0, {30, 40}}, {1000, {130, 140}}}}};
    p.tracks.colourCorners = {0, 0, 0};
    p.tracks.colour = {TrackLayout{}, TrackLayout{0, {{0, {0x00FF0010}}, {200, {0x00000020}}}}};
    start(layout);
    // Start 0, end 1000, ten keys: time 5120 is parameter 500.
    player->time = 5120;
    EXPECT_EQ(player->animationParameter(), 500);
    player->time = 10240 + 1024;
    // Time wraps at the animation's length: 11264 - 10240 leaves 1024, one key of ten, or 100 of
    // 1000.
    EXPECT_EQ(player->animationParameter(), 100);
    struct Case {
        uint32_t parameter;
        int32_t track, alpha;
    };
    // Between keys an alpha is interpolated and held to 128: track 1 at 50 would be 150. Past the
    // last key the key's value is taken as it is, so 101 gives 300.
    for (const Case c : {Case{50, 0, 64}, Case{150, 0, 128}, Case{0, 0, 0}, Case{50, 1, 128}, Case{100, 1, 128},
                         Case{101, 1, 300}}) {
        int32_t a = -5;
        EXPECT_EQ(player->alphaAt(c.parameter, a, 0, c.track), 1);
        EXPECT_EQ(a, c.alpha) << c.parameter << " " << c.track;
    }
    int32_t a = -5;
    // Track 2 has no keys and track 3 does not exist. Both report 0 and leave the output alone, so
    // a caller can keep its default.
    EXPECT_EQ(player->alphaAt(50, a, 0, 2), 0);
    EXPECT_EQ(player->alphaAt(50, a, 0, 3), 0);
    EXPECT_EQ(a, -5);
    // A corner value v selects track v + 1: 2 selects track 3.
    int32_t u = 0, v = 0;
    ASSERT_EQ(player->texCoordAt(500, u, v, 0, 0, 2), 1);
    EXPECT_EQ(u, 80);
    EXPECT_EQ(v, 90);
    ASSERT_EQ(player->texCoordAt(500, u, v, 0, 0, 0), 1);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(player->texCoordAt(500, u, v, 0, 0, 1), 0);  // track 1 has no keys
    EXPECT_EQ(player->texCoordAt(500, u, v, 0, 1, 0), 0);  // no face 1
    int32_t r, g, b;
    ASSERT_EQ(player->colourAt(100, r, g, b, 0, 0, 1), 1);
    // Red is the low byte and blue the third: halfway, red is (0x10 + 0x20) / 2 and blue 0xFF / 2,
    // cut to 0x7F.
    EXPECT_EQ(r, 0x18);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0x7F);
}

// With no keys the animation has no length to scale the time by, so the parameter is the start
// value whatever the time.
TEST_F(SkeletalPlayerTest, ParameterWithoutKeysStaysAtItsStart) {
    SkeletalModelLayout layout = chainModel(1, 0);
    layout.animations[0].start = 70;
    layout.keys.clear();
    start(layout);
    player->time = 5000;
    EXPECT_EQ(player->animationParameter(), 70);
    player->computePose();
    Vec3 r{1, 1, 1};
    // The ones are overwritten by zero: a missing root key still gives a defined position.
    player->rootPosition(r, 0, 0);
    EXPECT_EQ(r.x, 0);
}

TEST_F(SkeletalPlayerTest, WritingAppliesTheCornerTracks) {
    SkeletalModelLayout layout = chainModel(1, 2);
    SkeletalPartLayout& p = layout.parts[0];
    p.flags = 0x061;
    // With one added, these select tracks 1, 2 and 0 for face corners 0, 1 and 2, whose u values
    // are 7, 9 and 5.
    p.tracks.texCoordCorners = {0, 1, -1};
    p.tracks.texCoord = {TrackLayout{0, {{0, {5, 6}}}}, TrackLayout{0, {{0, {7, 8}}}}, TrackLayout{0, {{0, {9, 10}}}}};
    p.tracks.colourCorners = {-1, -1, 0};
    p.tracks.colour = {TrackLayout{}, TrackLayout{0, {{0, {0x00332211}}}}};
    start(layout);
    makePool(4);
    MeshInstance instance(0);
    ASSERT_EQ(instance.bindMesh(&loaded->meshes[0]), 0);
    player->computePose();
    // Besides the vertices, this call writes sampled texture coordinates and colours into the
    // mesh's triangles.
    player->writeVertices(instance, 0, 0);
    const Triangle& t = loaded->meshes[0].subMeshes[0][0];
    // Triangle corner 0 is face corner 1 (track 2), corner 1 face corner 0.
    EXPECT_EQ(t.corners[0].u, 9);
    EXPECT_EQ(t.corners[1].u, 7);
    EXPECT_EQ(t.corners[2].v, 6);
    EXPECT_EQ(t.corners[2].r, 0x11);
    EXPECT_EQ(t.corners[2].b, 0x33);
    // Its colour value -1 selects track 0, which has no keys, so the corner keeps 255.
    EXPECT_EQ(t.corners[0].r, 255);
}

TEST_F(SkeletalPlayerTest, RootTrack) {
    start(chainModel(1, 3));
    Vec3 r;
    player->rootPosition(r, 1536, 0);
    // The root keys step x by 10, so time 1536, halfway from key 1 to key 2, gives 15.
    EXPECT_EQ(r.x, 15);
    player->rootPositionShifted(r, 1536, 0);
    // The shifted form halves the position and drops the fraction: 15 >> 1 is 7.
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.z, 15);
    player->rootPosition(r, 99999, 0);  // past the keys: the last one
    EXPECT_EQ(r.x, 20);
    Quaternion q;
    player->rootRotation(q, 0, 2);
    EXPECT_EQ(q.w, 4096);
    player->rootRotation(q, 3, 0);
    EXPECT_EQ(q.w, 4096);
}
