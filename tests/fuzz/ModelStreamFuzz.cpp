/*
 * Reads the input as a model twice, first with a default selection and then with one that drops an
 * animation, a material and a part group. Each model that reads goes through mesh building,
 * posing, box and tag queries and drawing, with its meshes left out if they cannot be built. The
 * level's vertex pool is shared state: it is replaced before each run of exercise, then freed and
 * cleared at the end. The result is 1 when either selection gave a model.
 */
#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "graphics/models/ModelStream.h"
#include "level/Level.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

// Parts, animations and tags tried per model: enough to reach every path.
constexpr int32_t kParts = 6;
constexpr int32_t kAnimations = 4;
constexpr int32_t kTags = 3;

// Null meshes are allowed: every instance then stays null, and only the player's own queries run.
void exercise(Model& model, Mesh* meshes, Renderer* renderer) {
    AnimationPlayer* player = createAnimationPlayer(&model);
    if (!player) return;
    // Instances has kParts slots, so a model of 10 parts uses 6 and one of 2 uses 2.
    const int32_t parts = model.partCount < kParts ? model.partCount : kParts;
    MeshInstance* instances[kParts] = {};
    for (int32_t p = 0; p < parts && meshes; p++) {
        instances[p] = createZeroed<MeshInstance>(static_cast<int16_t>(p));
        // A failed bind empties the slot, which the null check before writeVertices relies on.
        if (instances[p] && instances[p]->bindMesh(&meshes[p]) != 0) destroyZeroed(instances[p]), instances[p] = nullptr;
        if (instances[p]) instances[p]->player = player;
    }
    // The low bits of a vary the arguments: -1 gives 0x11 and 254, 0 gives 0x0A and 0, 2 gives
    // 0x0A and 254.
    for (int32_t a = -1; a <= kAnimations; a++) {
        player->animationId = -1;
        player->setAnimation(a, a & 1 ? 0x11 : 0x0A, a & 2 ? 254 : 0);
        for (int32_t tick = 0; tick < 4; tick++) {
            player->advance(tick & 1);
            // The last tick overwrites the time after advance, so the pose is computed from
            // 4194304 or from a negative time.
            if (tick == 3) player->time = a & 1 ? 1 << 22 : -5000;
            player->computePose();
            player->computePoseAt(a + 1, tick * 700);
            player->computePose();
            // Starts one below the first part and ends one past the last tried, so the queries
            // also get indices that have no instance.
            for (int32_t p = -1; p <= parts; p++) {
                int32_t lo[3], hi[3];
                player->currentBox(p, lo, hi);
                for (int32_t t = -1; t < kTags; t++) {
                    BoneMatrix m{};
                    Vec3 v{};
                    int32_t x, y, z, rotation[4];
                    player->tagMatrix(m, p, t, 4);
                    player->tagWorldPosition(x, y, z, p, t, 8);
                    player->tagLocalMatrix(m, p, t, 8);
                    player->tagPosition(v, p, t, 4);
                    player->tagPositionRotation(v, rotation, p, t, 4);
                }
                // Instances can only be indexed from 0 to parts - 1; the queries above take p
                // unchecked.
                if (p < 0 || p >= parts || !instances[p]) continue;
                player->writeVertices(*instances[p], p, a & 3);
                if (renderer) {
                    instances[p]->materialFilter = static_cast<uint8_t>(a & 1 ? 255 : a);
                    instances[p]->draw(*renderer, a & 2 ? 0x3000u : 0, tick & 1, 0);
                    instances[p]->drawTranslucent(*renderer);
                }
            }
        }
    }
    Vec3 r;
    Quaternion q;
    player->rootPosition(r, 1 << 20, 0);
    player->rootRotation(q, 0, 1 << 20);
    // Instances go first, as each bound one holds a pointer to the player.
    for (MeshInstance* i : instances) destroyZeroed(i);
    destroyZeroed(player);
}

}  // namespace

int fuzzModelStream(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !game->level) return 0;
    Level& level = *game->level;
    // The shared vertex pool is made and freed here.
    fuzz::forgetSampleLevel();
    Renderer* renderer = game->renderer;
    if (renderer) {
        renderer->beginFrame();
        renderer->currentMatrix() = Matrix{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -3200}};
    }
    const uint16_t animations[] = {1}, materials[] = {3}, groups[] = {0};
    bool accepted = false;
    for (int32_t pass = 0; pass < 2; pass++) {
        ModelSelection selection;
        if (pass == 1) {
            selection.levelModel = 1;
            selection.animationDrops = animations;
            selection.animationDropCount = 1;
            selection.materialDrops = materials;
            selection.materialDropCount = 1;
            selection.partGroupDrops = groups;
            selection.partGroupDropCount = 1;
        }
        // A new stream for each pass makes the second selection read from the first byte again.
        ModelStream stream(data, size);
        Model* model = readModel(stream, selection, static_cast<int64_t>(size));
        if (!model) continue;
        accepted = true;
        Mesh* meshes = Mesh::createArray(model->partCount);
        // On failure the model is still exercised, without meshes.
        if (meshes && model->buildMeshes(meshes, pass) != 0) {
            Mesh::destroyArray(meshes);
            meshes = nullptr;
        }
        // A pool smaller than most meshes, then one that fits them.
        for (int32_t room : {3, 100 + level.vertexPoolSize}) {
            // Both sizes are fixed before the loop starts: a vertexPoolSize of 900 gives rooms of
            // 3 and 1000.
            freeVertexArray(level.vertexPool);
            level.vertexPool = allocVertexArray(room);
            exercise(*model, meshes, renderer);
        }
        Mesh::destroyArray(meshes);
        destroyZeroed(model);
    }
    freeVertexArray(level.vertexPool);
    level.vertexPool = nullptr;
    level.vertexPoolSize = 0;
    // Drops whatever the draws queued, since their instances are already destroyed.
    level.transparentQueue.count = 0;
    return accepted ? 1 : 0;
}
