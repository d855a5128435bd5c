/*
 * Gives objects placed in the level their shared behaviour: loading a model, playing its
 * animation, drawing, distance tests and saving. loadModelParts takes the model from the level's
 * library, makes the mesh instances, then has attachPlayer either join them to one player or bake
 * a still pose into them. From then on setAnimation starts a movement and advanceAnimation steps
 * it, rootSample holding the last root step and rootTotal the sum. Drawing works under a pushed
 * placement matrix that has to be popped again. Saved references name an object by its list and
 * slot, so the level's lists must be filled before they are read.
 */
#include "characters/Entity.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/drawing/Surface.h"
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/FixedMath.h"
#include "graphics/Renderer.h"
#include "graphics/library/ObjectLibrary.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/Level.h"

#include <algorithm>
#include <iterator>

namespace {

// Animations that begin away from the object's origin (climbing, ledge and
// paired moves): their start adds the root position at time 0.
constexpr int16_t kRootStartAnimations[] = {20,  31,  129, 130, 131, 132, 133, 134, 137, 138, 139, 140,
                                            153, 154, 155, 156, 157, 158, 159, 237, 244, 245, 251, 252,
                                            253, 254, 255, 256, 294, 295, 296, 297, 314, 315, 384, 385, 387};
constexpr int16_t kWalkRunAnimations[] = {3, 5, 123, 141, 146, 210, 224, 301, 305};

constexpr int32_t kDebugAxisLength = 100;
// The ground is searched from this far above the feet.
constexpr int32_t kSnapSearchHeight = 180;

// The id is compared as a 32-bit number, not cut to the table's 16 bits: 65539 does not match an
// entry 3.
template <size_t N>
bool holds(const int16_t (&table)[N], int32_t id) {
    return std::find(std::begin(table), std::end(table), id) != std::end(table);
}

// Differences of two 32-bit coordinates can need 33 bits, so they are taken and compared in 64.
int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

bool isCharacterSpawnType(int32_t type) {
    switch (type) {
        case 0: case 2: case 3: case 12: case 15: case 16: case 18: case 21: case 22: case 23: return true;
        default: return false;
    }
}

// A subset of the spawn types without 12, 18 and 23: findFreeNeighbourNode can offer such an item,
// but nextNodeToward neither passes through it nor ends on it.
bool isRouteType(int32_t type) {
    switch (type) {
        case 0: case 2: case 3: case 15: case 16: case 21: case 22: return true;
        default: return false;
    }
}

// The level stays null when no game exists yet, which is why the methods below test it before use.
Entity::Entity() : level(gGame ? gGame->level : nullptr) {}

Entity::~Entity() { destroy(); }

// Clearing the pointers and the count makes a second call find nothing to free; loadModelParts
// relies on this when it reloads an object, and the base destructor when a derived one has already
// run it.
void Entity::destroy() {
    destroyZeroed(animation);
    animation = nullptr;
    if (meshes)
        for (int32_t i = 0; i < meshCount; i++) destroyZeroed(meshes[i]);
    freeBlock(meshes);
    meshes = nullptr;
    meshCount = 0;
}

// Does not free an earlier array, so destroy must come first. The count is set only once the array
// exists, and the zeroed entries let a load that fails halfway be cleaned up by destroy.
int32_t Entity::allocateMeshes(int32_t n) {
    meshes = allocZeroedArray<MeshInstance*>(n);
    if (!meshes) return kLoadNoPartArray;
    meshCount = n;
    return 0;
}

// Needs the mesh instances in place, since it hands each of them the player or the baked vertices.
int32_t Entity::attachPlayer(Model* model) {
    animation = createAnimationPlayer(model);
    if (!animation) return kLoadNoPlayer;
    animation->setAnimation(0, kPlayLoopForward, 0);
    // Still means a single animation of at most one frame; one animation of two frames keeps its
    // player.
    const bool still = model->animationCount == 1 && model->frameCount(0) <= 1;
    if (!still) {
        for (int32_t i = 0; i < meshCount; i++)
            if (meshes[i]) meshes[i]->player = animation;
        return 0;
    }
    // A still model is posed once; the object keeps the baked vertices.
    animation->computePose();
    for (int32_t i = 0; i < meshCount; i++) {
        MeshInstance* part = meshes[i];
        if (!part) continue;
        animation->currentBoxInto(part, part->partIndex);
        animation->writeVertices(*part, part->partIndex, 0);
    }
    // After a successful load a null player is therefore normal: setAnimation then returns null
    // and advanceAnimation 0.
    destroyZeroed(animation);
    animation = nullptr;
    return 0;
}

int32_t Entity::loadModel(int32_t modelId) { return loadModelParts(modelId, 0, -1); }

// The old model goes first, so a failed load leaves the object without it. Slots count from 0
// while the instances keep the model's part numbers: firstPart 4 and count 3 put parts 4, 5 and 6
// into slots 0, 1 and 2, and with a model of six parts slot 2 stays null.
int32_t Entity::loadModelParts(int32_t modelId, int32_t firstPart, int32_t count) {
    destroy();
    Model* model = nullptr;
    Mesh* parts = nullptr;
    const int32_t found = findLibraryModel(level, modelId, model, parts);
    if (found < 0) return found;
    const bool whole = count < 0;
    if (allocateMeshes(whole ? model->partCount : count) < 0) return kLoadNoPartArray;
    const int32_t available = Mesh::arrayCount(parts);
    for (int32_t i = 0; i < meshCount; i++) {
        const int32_t part = firstPart + i;
        // A part past the model, or one the model released, stays empty.
        if (!whole && (part >= model->partCount || !model->hasAnimation(part, firstPart))) continue;
        meshes[i] = createZeroed<MeshInstance>(static_cast<int16_t>(part));
        if (!meshes[i]) return kLoadNoPart;
        if (meshes[i]->bindMesh(part < available ? &parts[part] : nullptr) != 0) return kLoadBindFailed;
    }
    const int32_t played = attachPlayer(model);
    if (played < 0) return played;
    for (int32_t i = meshCount - 1; i >= 0; i--)
        if (meshes[i]) meshes[i]->resolveTextures();
    return 0;
}

int32_t findLibraryModel(Level* level, int32_t modelId, Model*& model, Mesh*& parts) {
    if (modelId > 999) return kLoadBadModelId;
    if (!level) return kLoadLibraryFailed;
    ObjectLibrary& library = level->objectLibrary;
    const uint16_t id = static_cast<uint16_t>(modelId);
    model = library.findModel(id);
    if (!model) {
        // A successful load is not taken as proof that the id is there; the model is looked up
        // again before use.
        if (library.loadById(id) != 0) return kLoadLibraryFailed;
        model = library.findModel(id);
        if (!model) return kLoadLibraryFailed;
    }
    parts = library.findMeshes(id);
    return 0;
}

int32_t Entity::startScript(int32_t) { return 0; }

AnimationPlayer* Entity::setAnimation(int32_t animationId, int32_t playFlags) {
    if (!animation) return nullptr;
    animation->setAnimation(animationId, playFlags, 0);
    rootSample = animation->rootDelta;
    // For these ids the root's starting place is added by hand, so that rootTotal includes it from
    // the first tick.
    if (holds(kRootStartAnimations, animationId)) {
        Vec3 start{};
        animation->rootPosition(start, 0, animationId);
        rootSample = Vec3{rootSample.x + start.x, rootSample.y + start.y, rootSample.z + start.z};
    }
    // Assigned, not added: each start drops the movement summed for the previous animation.
    rootTotal = rootSample;
    return animation;
}

// rootTotal runs from the start of the animation, not per tick: a start of 10 and steps of 3 and 4
// give 17, with rootSample at 4.
int32_t Entity::advanceAnimation(int32_t stopAtEnd, int32_t rootMotionByte) {
    if (!animation) return 0;
    animation->rootMotion = static_cast<uint8_t>(rootMotionByte);
    const int32_t ended = animation->advance(stopAtEnd);
    rootSample = animation->rootDelta;
    rootTotal = Vec3{rootTotal.x + rootSample.x, rootTotal.y + rootSample.y, rootTotal.z + rootSample.z};
    return ended;
}

// Every call needs a matching popMatrix, or later drawing stays under this object's placement.
Matrix& Entity::pushPlacement(Renderer& renderer) const {
    Matrix& m = renderer.pushMatrix();
    Matrix place;
    multiplyMatrix(m, buildWorldMatrix(place));
    return m;
}

void Entity::render(Renderer& renderer) {
    pushPlacement(renderer);
    for (int32_t i = 0; i < meshCount; i++)
        if (meshes[i]) meshes[i]->draw(renderer, kDrawCullBackFaces, 1, 0);
    renderer.popMatrix();
}

// Both borders count as inside: with a viewWidth of 320, 320 passes and 321 does not. The screen
// position is written even when the result is false.
bool projectInView(Renderer& renderer, int32_t px, int32_t py, int32_t pz, int32_t& screenX, int32_t& screenY) {
    Vertex v{};
    v.modelX = px;
    v.modelY = py;
    v.modelZ = pz;
    renderer.transformVertex(v);
    renderer.projectVertex(v.cameraX, v.cameraY, v.cameraZ, v);
    screenX = v.screenX;
    screenY = v.screenY;
    // The viewport always starts at the frame's top-left pixel.
    return screenX >= 0 && screenX <= renderer.viewWidth && screenY >= 0 && screenY <= renderer.viewHeight;
}

namespace {

// Lines between projected points whose two ends are both on screen; the
// third word of an edge picks its colour.
void drawLinesInView(Renderer& renderer, Surface* surface, const Vec3* points, const int32_t (*edges)[3],
                     int32_t edgeCount, int32_t pointCount, const uint32_t* colours) {
    if (!surface) return;
    // Room for eight points, the corners of a box; pointCount must not exceed it.
    int32_t sx[8], sy[8];
    bool seen[8];
    for (int32_t i = 0; i < pointCount; i++) seen[i] = projectInView(renderer, points[i].x, points[i].y, points[i].z, sx[i], sy[i]);
    for (int32_t e = 0; e < edgeCount; e++) {
        const int32_t a = edges[e][0], b = edges[e][1];
        // An edge with one end off screen is dropped whole, not clipped.
        if (!seen[a] || !seen[b]) continue;
        surface->setColour(colours[edges[e][2]]);
        surface->drawLine(sx[a], sy[a], sx[b], sy[b]);
    }
}

// x red, y green, z blue.
constexpr uint32_t kAxisColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

Surface* levelSurface(const Level* level) { return level ? level->frameSurface : nullptr; }

}  // namespace

void Entity::debugDraw(Renderer& renderer) {
    // The axes are given in the object's own space, so they move and turn with it; debugDrawBox
    // and debugDrawLine push nothing and use the matrix already set.
    pushPlacement(renderer);
    const Vec3 points[4] = {{0, 0, 0}, {kDebugAxisLength, 0, 0}, {0, kDebugAxisLength, 0}, {0, 0, kDebugAxisLength}};
    static const int32_t kAxes[3][3] = {{0, 1, 0}, {0, 2, 1}, {0, 3, 2}};
    drawLinesInView(renderer, levelSurface(level), points, kAxes, 3, 4, kAxisColours);
    renderer.popMatrix();
}

void Entity::debugDrawBox(Renderer& renderer, int32_t minX, int32_t minY, int32_t minZ, int32_t maxX, int32_t maxY,
                          int32_t maxZ) {
    Vec3 corners[8];
    for (int32_t i = 0; i < 8; i++)
        corners[i] = Vec3{i & 1 ? maxX : minX, i & 2 ? maxY : minY, i & 4 ? maxZ : minZ};
    // Corner i has bit 0 for x, bit 1 for y, bit 2 for z: an edge flips one bit.
    int32_t edges[12][3];
    int32_t n = 0;
    // Only the corner with the axis bit clear starts an edge, so none is listed twice: 3 axes
    // times 4 corners fill the 12 rows. Axis 1 with i = 5 gives the edge 5 to 7 in green.
    for (int32_t axis = 0; axis < 3; axis++)
        for (int32_t i = 0; i < 8; i++)
            if (!(i & (1 << axis))) {
                edges[n][0] = i;
                edges[n][1] = i | (1 << axis);
                edges[n][2] = axis;
                n++;
            }
    drawLinesInView(renderer, levelSurface(level), corners, edges, n, 8, kAxisColours);
}

void Entity::debugDrawLine(Renderer& renderer, const Vec3& from, const Vec3& to, uint32_t colour) {
    const Vec3 points[2] = {from, to};
    static const int32_t kEdge[1][3] = {{0, 1, 0}};
    // The single colour serves as a palette of one, which the edge's third word 0 selects.
    drawLinesInView(renderer, levelSurface(level), points, kEdge, 1, 2, &colour);
}

void Entity::drawSolidBox(Renderer& renderer, const int32_t lo[3], const int32_t hi[3], const int32_t colours[3][3],
                          bool translucent) {
    // Corner i takes bit 0 for max x, bit 1 for max y, bit 2 for max z.
    Vertex corners[8] = {};
    adjustLiveVertices(8);
    for (int32_t i = 0; i < 8; i++) {
        corners[i].modelX = i & 1 ? hi[0] : lo[0];
        corners[i].modelY = i & 2 ? hi[1] : lo[1];
        corners[i].modelZ = i & 4 ? hi[2] : lo[2];
        renderer.transformVertex(corners[i]);
    }
    // Two triangles a face; the two faces across an axis share its colour.
    static const int32_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // The rows must stay paired by axis, as f / 2 picks the colour: row 3 holds corners with bit 1
    // set, the max y face, and takes colour 1. Each row runs round its face so that both triangles
    // have the same winding, their cross product pointing out of the box.
    for (int32_t f = 0; f < 6; f++) {
        const int32_t* q = kFaces[f];
        const int32_t* c = colours[f / 2];
        renderer.drawTriangle(corners[q[0]], corners[q[1]], corners[q[2]], c[0], c[1], c[2], translucent);
        renderer.drawTriangle(corners[q[0]], corners[q[2]], corners[q[3]], c[0], c[1], c[2], translucent);
    }
    adjustLiveVertices(-8);
}

void Entity::handleInput(ButtonMask&, ButtonMask&) {}

int32_t Entity::update() { return 0; }

void Entity::updateCamera() {
    if (level && level->camera) level->camera->update();
}

int32_t Entity::canBeBumped() { return 1; }

// The axis tests also make a negative r fail, which its square alone would not. With r = 100 an
// offset of (60, 80) is just inside, while (80, 80) passes both axes but fails the circle.
bool Entity::isNear(const Vec3& point, int32_t r) const {
    const int64_t dx = static_cast<int64_t>(point.x) - x, dy = static_cast<int64_t>(point.y) - y;
    return abs64(dx) <= r && abs64(dy) <= r && squaredDistance(dx, dy) <= static_cast<int64_t>(r) * r;
}

int64_t Entity::rayDistance(const Vec3& origin, const Vec3& direction, const Vec3& offset, int32_t r) const {
    const int64_t vx = static_cast<int64_t>(x) + offset.x - origin.x;
    const int64_t vy = static_cast<int64_t>(y) + offset.y - origin.y;
    const int64_t vz = static_cast<int64_t>(z) + offset.z - origin.z;
    // The direction has length 4096, so the shift leaves t as the distance along it in world
    // units.
    const int64_t t = (direction.x * vx + direction.y * vy + direction.z * vz) >> 12;
    const int64_t squared = squaredDistance(vx, vy, vz);
    // A miss is t² + r² < |v|², which needs no square root. For v = (300, 40, 0) along x, t is 300
    // and |v|² 91600: r = 50 gives 92500, a hit, and r = 30 gives 90900, a miss. Squaring loses
    // the sign of t, so a sphere behind the origin counts too.
    return squaredDistance(t, r) < squared ? -1 : squared;
}

int32_t Entity::onPushed(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

int32_t Entity::acceptsTakedown(int32_t, int32_t) { return 0; }

// The base calls no place free; a class that has a standing box must override this.
int32_t Entity::canStandAt(int32_t, int32_t, int32_t) const { return 0; }

void Entity::snapToGround() {
    if (!groundSnap || !level) return;
    z = level->groundHeightCm(x, y, z + kSnapSearchHeight);
}

bool Entity::isWalkingOrRunning() const { return animation && holds(kWalkRunAnimations, animation->animationId); }

// An empty reference takes one word and a real one two; readEntityRef must read them the same way.
void writeEntityRef(MemoryStream& stream, const Entity* entity) {
    if (!entity) {
        stream.writeI32(-1);
        return;
    }
    stream.writeI32(entity->listIndex);
    stream.writeI32(entity->listSlot);
}

Entity* readEntityRef(MemoryStream& stream, const Level* level, uint32_t listMask) {
    const int32_t list = stream.readI32();
    if (list == -1) return nullptr;
    // The slot is read before the list is judged, so a rejected reference still leaves the stream
    // at the next record.
    const int32_t slot = stream.readI32();
    // The range test has to precede the shift, which is undefined for a list of 32 or more.
    if (!level || list < 0 || list >= kEntityListCount || !(listMask & (1u << list))) return nullptr;
    if (!level->lists[list] || slot < 0 || slot >= level->listCounts[list]) return nullptr;
    return level->lists[list][slot];
}

// Five words in the order readPlacement expects; a change to one must be made in the other. The
// casts keep all flag bits, though the live flag makes the written number negative.
void Entity::writePlacement(MemoryStream& stream) const {
    stream.writeI32(static_cast<int32_t>(flags));
    stream.writeI32(x);
    stream.writeI32(y);
    stream.writeI32(z);
    stream.writeI32(heading);
}

void Entity::readPlacement(MemoryStream& stream) {
    flags = static_cast<uint32_t>(stream.readI32());
    x = stream.readI32();
    y = stream.readI32();
    z = stream.readI32();
    heading = stream.readI32();
}
