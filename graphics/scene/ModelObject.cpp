/*
 * Shows a library model as a placed object. setModel() finds or loads the model, builds one mesh
 * instance per part and hands them one player, which is freed again when the model has a single
 * pose. update() sets the fade, runs the countdown that shows or hides the object and advances the
 * player; draw() builds the matrix from transform, camera turns, heading and scale, then draws the
 * parts under it. save() and load() put a tail with the animation state behind the base record.
 */
#include "graphics/scene/ModelObject.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/BoundedReader.h"
#include "core/files/BoundedWriter.h"
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/library/ObjectLibrary.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/Level.h"

#include <algorithm>

namespace {

// Both bits are needed. save() and load() test this same mask, and nothing else in the stream
// tells that a tail follows, so a change to one test alone would shift every later read.
constexpr uint32_t kDrawnFlags = kSceneShown | kSceneActive;
// Distance in world units at which a camera-facing object stands in front
// of the camera.
constexpr int64_t kFaceCameraDistance = 300;

// Animating byte, play ticks, start delay, the player's state (only with a
// player) and alpha.
constexpr int32_t kAnimationTailSize = 1 + 2 + 2 + kAnimationStateRecordSize + 1;
// Byte 0 of the tail is the animating byte, 1 to 4 are the counters, and the player's state starts
// at 5 with alpha behind it. Without a player alpha itself sits at 5.
constexpr int32_t kTailCounters = 1;
constexpr int32_t kTailState = kTailCounters + 4;

ObjectLibrary* levelObjects() { return gGame && gGame->level ? &gGame->level->objectLibrary : nullptr; }

}  // namespace

ModelObject::ModelObject(uint16_t id, int32_t group) : SceneObject(id, group) { flags |= kSceneCullBackFaces; }

ModelObject::~ModelObject() { destroy(); }

// Leaves null pointers and a count of 0, so it can run again: setModel() calls it before each
// build, the destructor at the end.
void ModelObject::destroy() {
    destroyZeroed(player);
    player = nullptr;
    if (parts) {
        for (int32_t i = 0; i < partCount; i++) destroyZeroed(parts[i]);
        freeBlock(parts);
    }
    parts = nullptr;
    partCount = 0;
}

void ModelObject::reset() {
    animating = 0;
    SceneObject::reset();
}

int32_t ModelObject::save(MemoryStream& stream) {
    if (SceneObject::save(stream) != 0) return -1;
    if ((flags & kDrawnFlags) != kDrawnFlags) return 0;
    uint8_t tail[kAnimationTailSize];
    MemoryStream out(tail, sizeof tail);
    out.write(&animating, 1);
    if (animating) {
        uint8_t counters[4];
        BoundedWriter w(counters, sizeof counters);
        w.i16(playTicks);
        w.i16(startDelay);
        out.write(counters, sizeof counters);
        if (player) player->writeState(out);
        out.write(&alpha, 1);
    }
    return stream.write(tail, out.tell());
}

int32_t ModelObject::load(MemoryStream& stream) {
    // The whole record is read before anything changes: one cut short
    // leaves the object as it was.
    uint8_t record[kSceneObjectRecordSize];
    if (readRecord(stream, record) != 0) return -1;
    BoundedReader stored(record, sizeof record);
    const bool drawn = (stored.u32() & kDrawnFlags) == kDrawnFlags;
    uint8_t tail[kAnimationTailSize] = {};
    // The layout depends on whether this object has a player now, so the model must be set before
    // load() and match the saved one. Without a player alphaAt is 5, and five bytes follow the
    // first: four of counters, one of alpha.
    const int32_t alphaAt = kTailState + (player ? kAnimationStateRecordSize : 0);
    if (drawn) {
        if (stream.read(tail, 1) != 0) return -1;
        if (tail[0] && stream.read(tail + kTailCounters, alphaAt + 1 - kTailCounters) != 0) return -1;
    }
    applyRecord(record);
    if (!drawn) return 0;
    animating = tail[0];
    if (!animating) return 0;
    BoundedReader r(tail + kTailCounters, kTailState - kTailCounters);
    playTicks = r.i16();
    startDelay = r.i16();
    MemoryStream state(tail + kTailState, kAnimationStateRecordSize);
    if (player) player->readState(state);
    alpha = tail[alphaAt];
    return 0;
}

// Takes the window from the mesh's stored bounds or, without them, from a scan of its vertices; a
// mesh with no usable vertices changes nothing. Each other call replaces all four values, so the
// last such mesh decides. The ramp on either side is as wide as the mesh is deep in Y: Y from -40
// to 60 gives 100.
void ModelObject::takeFadeWindow(const Mesh& mesh) {
    if (mesh.flags & kMeshBoundsComputed) {
        fadeLowerX = mesh.minX;
        fadeUpperX = mesh.maxX;
        fadeTop = mesh.maxZ;
        fadeRampWidth = static_cast<int16_t>(mesh.maxY - mesh.minY);
        return;
    }
    const Vertex* v = mesh.vertexArray();
    const int32_t n = v ? mesh.usableVertexCount() : 0;
    if (n <= 0) return;
    int32_t lowX = v[0].modelX, highX = v[0].modelX, lowY = v[0].modelY, highY = v[0].modelY, top = v[0].modelZ;
    for (int32_t i = 1; i < n; i++) {
        lowX = std::min(lowX, v[i].modelX);
        highX = std::max(highX, v[i].modelX);
        lowY = std::min(lowY, v[i].modelY);
        highY = std::max(highY, v[i].modelY);
        top = std::max(top, v[i].modelZ);
    }
    fadeLowerX = static_cast<int16_t>(lowX);
    fadeUpperX = static_cast<int16_t>(highX);
    fadeTop = static_cast<int16_t>(top);
    fadeRampWidth = static_cast<int16_t>(highY - lowY);
}

int32_t ModelObject::setModel(int32_t modelId) {
    reset();
    destroy();
    ObjectLibrary* library = levelObjects();
    if (!library) return kModelObjectNoModel;
    const uint16_t id = static_cast<uint16_t>(modelId);
    Model* model = library->findModel(id);
    flags = modelId == kModelId28 ? flags | kSceneModel28 : flags & ~kSceneModel28;
    if (!model) {
        const int32_t entry = library->entryOf(id);
        if (entry < 0 || library->load(entry) != 0) return kModelObjectNoModel;
        model = library->findModel(id);
        if (!model) return kModelObjectNoModel;
    }
    player = createAnimationPlayer(model);
    if (!player) return kModelObjectNoPlayer;
    Mesh* meshes = library->findMeshes(id);
    partCount = static_cast<uint8_t>(model->partCount);
    const int32_t meshCount = Mesh::arrayCount(meshes);

    parts = allocZeroedArray<MeshInstance*>(partCount);
    if (!parts) {
        partCount = 0;
        return kModelObjectNoPartArray;
    }
    for (int32_t i = 0; i < partCount; i++) {
        // After a failure here the player and the parts made so far stay in place; the next
        // setModel() or the destructor frees them through destroy().
        parts[i] = createZeroed<MeshInstance>(static_cast<int16_t>(i));
        if (!parts[i]) return kModelObjectNoPart;
        if (parts[i]->bindMesh(i < meshCount ? &meshes[i] : nullptr) != 0) return kModelObjectBindFailed;
    }

    player->setAnimation(0, kPlayForward | kPlayLoop, player->rootMotion);
    // One animation of at most one frame never changes, so its boxes and vertices are written once
    // and the player is freed. From then on playAnimation() returns -1 and attachPoint() gives the
    // object's own position.
    const bool isStatic = model->animationCount == 1 && model->frameCount(0) <= 1;
    if (isStatic) {
        // Skeletal players share one pose, so it must be computed for this player before boxes and
        // vertices are taken from it.
        player->computePose();
        const bool keyframe = model->kind() == ModelKind::Keyframe;
        for (int32_t j = 0; j < partCount; j++) {
            MeshInstance& part = *parts[j];
            const Mesh& mesh = meshes[j];
            if (keyframe && (mesh.flags & kMeshBoundsComputed)) {
                const int16_t box[6] = {mesh.minX, mesh.minY, mesh.minZ, mesh.maxX, mesh.maxY, mesh.maxZ};
                std::copy(box, box + 6, part.currentBox);
            } else {
                player->currentBoxInto(&part, j);
            }
            player->writeVertices(part, j, 0);
        }
        destroyZeroed(player);
        player = nullptr;
    } else {
        for (int32_t j = 0; j < partCount; j++) parts[j]->player = player;
    }
    for (int32_t j = partCount - 1; j >= 0; j--) parts[j]->resolveTextures();
    for (int32_t j = 0; j < partCount; j++) takeFadeWindow(meshes[j]);
    return 0;
}

void ModelObject::update() {
    if (!(flags & kSceneActive)) return;
    if (flags & kSceneRequest) flags = (flags & ~(kSceneRequest | kSceneRequestDone)) | kSceneRequestDone;

    alpha = 31;
    const Hero* hero = gGame && gGame->level ? gGame->level->hero : nullptr;
    if ((flags & kSceneFade) && hero) {
        const int32_t x0 = x(), y0 = y(), z0 = z();
        const int32_t a = x0 + fadeLowerX, b = x0 + fadeUpperX, r = fadeRampWidth;
        const int32_t hx = hero->x;
        // Within a - r < hx < b + r the ramps divide only where they exist.
        if (a - r < hx && hx < b + r && hero->y > y0 && hero->z < z0 + fadeTop - 100) {
            // Alpha falls from 31 at a ramp's outer end to 14 at the window's edge. With r = 100
            // and the hero 50 before a: 31 + (50 - 100) * 17 / 100 = 31 - 8 = 23.
            if (hx < a) alpha = static_cast<uint8_t>(31 + (a - hx - r) * 17 / r);
            else if (hx <= b) alpha = 14;
            else alpha = static_cast<uint8_t>(31 + (hx - b - r) * 17 / r);
        }
    }

    if (countdown >= 0) {
        // Acts on the step from 0 to -1, so a countdown of 2 runs out on the third update. That
        // update does not advance the animation.
        countdown = static_cast<int16_t>(countdown - 1);
        if (countdown < 0) {
            flags = (flags & kSceneShownAfterCountdown) ? flags | kSceneShown : flags & ~kSceneShown;
            return;
        }
    }

    if (!player || !(flags & kSceneAnimating)) return;
    if (startDelay > 0) {
        startDelay = static_cast<int16_t>(startDelay - 1);
        return;
    }
    player->advance(1);
    if (playTicks >= 0) {
        // The limit is tested after the advance and on the step from 0 to -1: playTicks of 3 gives
        // four advances, 0 gives one.
        playTicks = static_cast<int16_t>(playTicks - 1);
        if (playTicks < 0) flags &= ~kSceneAnimating;
    }
}

// Steps toward the camera until 300 units are left, then turns to it. At distance 1000, k is 700
// and a dx of 600 gives a step of 420; nearer than 300, k is negative and the object moves back.
// The step precedes the turns because the differences are along world axes.
void ModelObject::faceCamera(Renderer& renderer, const Vec3& eye) {
    Matrix& m = renderer.currentMatrix();
    const int64_t dx = int64_t{eye.x} - x(), dy = int64_t{eye.y} - y(), dz = int64_t{eye.z} - z();
    const int64_t g = isqrt64(squaredDistance(dx, dy, dz));
    // A camera standing on the object gives no direction to step back along.
    if (g != 0) {
        const int64_t k = g - kFaceCameraDistance;
        translateMatrix(m, static_cast<int32_t>(dx * k / g), static_cast<int32_t>(dy * k / g),
                        static_cast<int32_t>(dz * k / g));
    }
    // Positions in sixteenths over 16 lie within 2^27: the root fits 32 bits.
    const int32_t flat = static_cast<int32_t>(isqrt64(squaredDistance(dx, dy)));
    rotateMatrixZ(m, atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024);
    rotateMatrixX(m, -(atan2Fixed(flat, static_cast<int32_t>(dz)) & 4095));
}

void ModelObject::draw(Renderer& renderer, uint32_t baseWord, int32_t visibleLower, int32_t visibleUpper) {
    if ((flags & kDrawnFlags) != kDrawnFlags) return;
    uint32_t word = baseWord | static_cast<uint32_t>(31 - alpha) << kDrawTransparencyShift;
    if (!(flags & kSceneCullBackFaces)) word &= ~kDrawCullBackFaces;

    const Camera* camera = renderer.camera;
    const Vec3 eye = camera ? camera->position() : Vec3{};
    if ((flags & kSceneFollowCamera) && camera) {
        // The position is kept, not just used for this draw: x(), y() and z() give the camera's
        // from now on, and the dirty flag makes save() store it.
        transform.m[9] = eye.x * 16;
        transform.m[10] = eye.y * 16;
        transform.m[11] = eye.z * 16;
        flags |= kSceneDirty;
    }

    Matrix& m = renderer.pushMatrix();
    multiplyMatrix(m, transform);
    if (flags & kSceneTurnToCamera) rotateMatrixZ(m, (atan2Fixed(eye.x - x(), eye.y - y()) + 1024) & 4095);
    if (flags & kSceneFaceCamera) faceCamera(renderer, eye);
    rotateMatrixZ(m, heading);
    scaleMatrixUniform(m, scale);

    const int32_t unlit = (idWord & 0xFFFF) == kUnlitModelId ? 1 : 0;
    for (int32_t i = partCount - 1; i >= 0; i--) {
        MeshInstance* part = parts[i];
        if (!part) continue;
        part->visibleLower = visibleLower;
        part->visibleUpper = visibleUpper;
        part->draw(renderer, word, 1, unlit);
        part->visibleLower = part->visibleUpper = 0;
    }
    renderer.popMatrix();
}

void ModelObject::resolveTextures() {
    for (int32_t i = 0; i < partCount; i++)
        if (parts[i]) parts[i]->resolveTextures();
}

void ModelObject::markTextures() {
    for (int32_t i = 0; i < partCount; i++)
        if (parts[i]) parts[i]->markTextures();
}

int32_t ModelObject::lastFrameTime() const {
    const Model* model = player ? player->model() : nullptr;
    const int32_t n = model ? model->frameCount(player->animationId) : 0;
    return n > 0 ? (n - 1) * 1024 : 0;
}

// The animation is set before the time because lastFrameTime() reads the player's current one.
// With 10 frames the end is at 9216 and a backward start at 8192. The animating byte stays 1 after
// playTicks runs out, so the state is still saved.
int32_t ModelObject::playAnimation(int32_t animationId, int32_t mode, int32_t ticks, int32_t delay) {
    if (!player || animationId < 0) return -1;
    animating = 1;
    int32_t playFlags = kPlayForward;
    if (mode == 1) playFlags = kPlayForward | kPlayLoop;
    else if (mode == -1 || mode == -2) playFlags = kPlayBackward;
    player->setAnimation(animationId, playFlags, 254);
    if (mode < 0) {
        player->setTime(lastFrameTime() - 1024);
        player->phase = 2;
    } else {
        player->setTime(0);
        player->phase = 1;
    }
    playTicks = static_cast<int16_t>(ticks);
    startDelay = static_cast<int16_t>(delay);
    flags |= kSceneAnimating;
    return 0;
}

// The pose is computed first because the tag is read from the pose that all skeletal players
// share. Only the object's position is added to the tag; heading and scale are not applied here.
int32_t ModelObject::attachPoint(int32_t& outX, int32_t& outY, int32_t& outZ) {
    const Model* model = player ? player->model() : nullptr;
    if (model && model->kind() == ModelKind::Skeletal) {
        player->computePose();
        int32_t tx = 0, ty = 0, tz = 0;
        if (player->tagWorldPosition(tx, ty, tz, 0, 0, 0) >= 0) {
            outX = tx + x();
            outY = ty + y();
            outZ = tz + z();
            return 1;
        }
    }
    outX = x();
    outY = y();
    outZ = z();
    return 0;
}

int32_t ModelObject::attachPointInto(Vec3& out) { return attachPoint(out.x, out.y, out.z); }

void ModelObject::setPartParameter(int32_t value) {
    for (int32_t i = 0; i < partCount; i++)
        if (parts[i])
            parts[i]->drawFlags = (parts[i]->drawFlags & ~kDrawPartParameterMask) |
                                  (static_cast<uint32_t>(value) & kDrawPartParameterMask);
}

// Both places must agree: draw() filters its word by the object's flag, while each part carries
// its own bit in drawFlags.
void ModelObject::setBackFaceCull(int32_t on) {
    flags = on ? flags | kSceneCullBackFaces : flags & ~kSceneCullBackFaces;
    for (int32_t i = 0; i < partCount; i++)
        if (parts[i]) parts[i]->drawFlags = on ? parts[i]->drawFlags | kDrawCullBackFaces : parts[i]->drawFlags & ~kDrawCullBackFaces;
}

// With 10 frames the last is at 9216: -1 goes to 8192, 9215 stays and 9216 goes to 0.
void ModelObject::setAnimationFrame(int32_t time) {
    if (!player) return;
    const int32_t last = lastFrameTime();
    if (time < 0) time = last - 1024;
    else if (time >= last) time = 0;
    player->setTime(time);
}
