// Animation figures: skinning 2,000 vertices on a 40-bone skeleton,
// decoding the bone rotations of a late key of a long animation, and
// interpolating 1,000 vertices of a keyframe model.
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/models/KeyframePlayer.h"
#include "graphics/models/ModelStream.h"
#include "graphics/models/SkeletalModel.h"
#include "graphics/models/SkeletalPlayer.h"
#include "level/Level.h"
#include "tools/formats/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {

// Four benchmarks time the animation code on models made in memory: a layout is written to bytes,
// read back as a Model and played by an AnimationPlayer. The game is built once and shared, as
// later calls return at once, and it must exist before the players run because pose rows and the
// vertex pool are reached through gGame. Building the models and freeing them stay outside the
// timed loops. Each benchmark destroys its player before the model that player was created from.
void makeGame() {
    if (gGame) return;
    void* memory = allocPlain(sizeof(Game));
    gGame = new (memory) Game;
    gGame->sharedRuntime = createZeroed<SharedRuntime>();
    gGame->sharedRuntime->animationStep = 1706;
    gGame->level = createZeroed<Level>();
}

// Callers pass a temporary, so the bytes are gone once the calling statement ends. The caller owns
// the returned model and releases it with destroyZeroed; a model that can't be read ends the
// program.
Model* readBytes(const Bytes& bytes) {
    ModelStream s(bytes.data(), bytes.size());
    Model* m = readModel(s, {}, static_cast<int64_t>(bytes.size()));
    if (!m) std::abort();
    return m;
}

// A 40-bone chain, one animation of `keys` keys whose rows turn every bone
// a little at each key (narrow entries after key 0), and one skinned part
// of `vertices` vertices on two bones each.
Bytes skeleton(int16_t keys, int16_t vertices) {
    SkeletalModelLayout layout;
    layout.bones = 40;
    // Bone 0 heads the chain and has no entry, so the table holds 39 rows, as does each row of
    // rotations below. The entry for bone 5 names bone 4.
    for (int16_t b = 1; b < 40; b++)
        layout.boneTable.push_back(SkeletalBoneLayout{static_cast<int16_t>(b - 1), static_cast<int16_t>(b - 1), 64, 16, 0});
    SkeletalAnimationLayout a{0, 1000, 0, keys, -1, {}, {}};
    for (int16_t k = 0; k < keys; k++) {
        if (k > 0) a.masks.push_back(0);
        // Key 0 holds a whole rotation of about unit length at a scale of 4096: 300 and 4085
        // squared add up to 16,777,225, against 16,777,216. Later keys hold only small
        // differences, so by key 29 the third component has grown from 300 to 358. Key 0 gets no
        // mask, which leaves one mask fewer than there are keys.
        std::vector<QuaternionLayout> row(39, k == 0 ? QuaternionLayout{0, 0, 300, 4085} : QuaternionLayout{1, -1, 2, 0});
        a.entries.push_back(row);
    }
    layout.animations.push_back(a);
    for (int16_t k = 0; k < keys; k++) layout.keys.push_back(SkeletalKeyLayout{{static_cast<int16_t>(k), 0, 5}, {}});
    SkeletalPartLayout p;
    // Each vertex hangs on bones v % 40 and (v + 7) % 40, which always differ; vertex 35 uses
    // bones 35 and 2. The two weights add up to 8192.
    for (int16_t v = 0; v < vertices; v++)
        p.skin.push_back({InfluenceLayout{static_cast<int16_t>(v % 40), 6000, static_cast<int16_t>(v), 10, 20},
                          InfluenceLayout{static_cast<int16_t>((v + 7) % 40), 2192, -5, static_cast<int16_t>(v), 3}});
    // The single face uses vertices 0 to 2, so a part needs at least 3 vertices, the number the
    // decoding benchmark asks for.
    p.faces.push_back(ModelFaceLayout{0, 1, 2, 0, {}, {}});
    layout.parts.push_back(p);
    layout.withBoxes = true;
    layout.boxes = {{0, 0, 0, 0, 0, 0}};
    // Entries beyond 149,904 bytes are read with compact weights.
    layout.compactWeights = writeSkeletalModel(layout).size() > 149904;
    // The first write only measured the size with full weights. For the compact form they are
    // divided by 64, turning 6000 and 2192 into 93 and 34, and the model is written again with the
    // new values.
    if (layout.compactWeights)
        for (auto& v : layout.parts[0].skin)
            for (InfluenceLayout& in : v) in.weight = static_cast<int16_t>(in.weight / 64);
    return writeSkeletalModel(layout);
}

// The pose is computed once before the loop, so the figure covers skinning alone.
void SkinTwoThousandVerticesOnFortyBones(benchmark::State& state) {
    makeGame();
    Model* model = readBytes(skeleton(30, 2000));
    SkeletalPlayer* player = static_cast<SkeletalPlayer*>(createAnimationPlayer(model));
    player->setAnimation(0, 17, 0);
    // A key lasts 1024 units of time, so this lies between keys 5 and 6, and the pose is a blend
    // rather than an exact key.
    player->time = 5 * 1024 + 300;
    player->computePose();
    const SkeletalPart& part = *static_cast<SkeletalModel*>(model)->part(0);
    Vertex* vertices = allocVertexArray(2000);
    for (auto _ : state) {
        player->skinVertices(2000, vertices, part);
        // Marking a value of the last vertex as used keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(vertices[1999].modelX);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    freeVertexArray(vertices);
    destroyZeroed(player);
    destroyZeroed(model);
}
BENCHMARK(SkinTwoThousandVerticesOnFortyBones);

// The whole pose of a new time each round (the cache never holds it), then
// the skinning.
void PoseAndSkinTwoThousandVertices(benchmark::State& state) {
    makeGame();
    Model* model = readBytes(skeleton(30, 2000));
    SkeletalPlayer* player = static_cast<SkeletalPlayer*>(createAnimationPlayer(model));
    player->setAnimation(0, 17, 0);
    const SkeletalPart& part = *static_cast<SkeletalModel*>(model)->part(0);
    Vertex* vertices = allocVertexArray(2000);
    int32_t t = 0;
    for (auto _ : state) {
        // Thirty keys have 29 gaps, so the remainder keeps the time short of the last key. Each
        // step is about 1.67 keys: the 17th round is at 29,002 and the 18th wraps to 1,012.
        player->time = t = (t + 1706) % (29 * 1024);
        player->computePose();
        player->skinVertices(2000, vertices, part);
        benchmark::DoNotOptimize(vertices[0].modelY);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    freeVertexArray(vertices);
    destroyZeroed(player);
    destroyZeroed(model);
}
BENCHMARK(PoseAndSkinTwoThousandVertices);

// Key 1,990 of 2,000 between two keys: every bone sums its narrow entries
// back to key 0.
void DecodeALateKeyOfALongAnimation(benchmark::State& state) {
    makeGame();
    Model* model = readBytes(skeleton(2000, 3));
    SkeletalPlayer* player = static_cast<SkeletalPlayer*>(createAnimationPlayer(model));
    player->setAnimation(0, 17, 0);
    // The rotations are decoded into a row of the shared runtime, not a local buffer. It must hold
    // all 40 bones, since row[39] is read below.
    Quaternion* row = gGame->sharedRuntime->poseRows[0];
    Vec3 root{};
    for (auto _ : state) {
        // Half way between keys 1990 and 1991, both of which exist among the 2000 keys.
        player->decodeRow(0, 1990 * 1024 + 512, row, root);
        benchmark::DoNotOptimize(row[39].w);
    }
    state.SetItemsProcessed(state.iterations() * 40);
    destroyZeroed(player);
    destroyZeroed(model);
}
BENCHMARK(DecodeALateKeyOfALongAnimation);

void InterpolateOneThousandKeyframeVertices(benchmark::State& state) {
    makeGame();
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    part.vertexCount = 1000;
    part.faces.push_back(KeyframeFaceLayout{});
    layout.parts.push_back(part);
    KeyframeAnimationLayout a;
    for (int16_t f = 0; f < 10; f++) {
        // A frame is three leading values followed by x, y and z for each of the 1000 vertices,
        // 3003 numbers in all. Each frame adds 7 to the coordinates of the one before, so there is
        // always a difference to interpolate.
        std::vector<int16_t> frame = {0, 0, 0};
        for (int16_t v = 0; v < 1000; v++)
            for (int16_t c = 0; c < 3; c++) frame.push_back(static_cast<int16_t>(v * 3 + c + f * 7));
        a.frames.push_back(frame);
    }
    layout.animations.push_back(a);
    layout.animations.push_back(a);
    Model* model = readBytes(writeKeyframeModel(layout));
    Mesh* meshes = Mesh::createArray(1);
    model->buildMeshes(meshes, 0);
    // The vertices are written to the level's pool rather than to the instance, so the pool has to
    // exist before the loop and hold at least the part's 1000 vertices.
    gGame->level->vertexPool = allocVertexArray(1100);
    MeshInstance instance(0);
    instance.bindMesh(&meshes[0]);
    AnimationPlayer* player = createAnimationPlayer(model);
    player->setAnimation(0, 17, 0);
    int32_t t = 0;
    for (auto _ : state) {
        // Ten frames have nine gaps, so the time stays below the last frame; the sixth round wraps
        // from 10,236 to 1,020.
        player->time = t = (t + 1706) % (9 * 1024);
        player->writeVertices(instance, 0, 0);
        benchmark::DoNotOptimize(gGame->level->vertexPool[999].modelZ);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    destroyZeroed(player);
    freeVertexArray(gGame->level->vertexPool);
    // The game outlives this benchmark, so the pointer is cleared to leave no freed pool behind in
    // the level.
    gGame->level->vertexPool = nullptr;
    Mesh::destroyArray(meshes);
    destroyZeroed(model);
}
BENCHMARK(InterpolateOneThousandKeyframeVertices);

}  // namespace

BENCHMARK_MAIN();
