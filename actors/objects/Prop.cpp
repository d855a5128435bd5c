// The prop's set-up, its own collision box, breaking, the queries it makes
// of the traps and the characters, its drawing and its saved record. The
// tick is in PropUpdate.cpp, the flights in PropFlight.cpp.
#include "actors/objects/Prop.h"

#include "actors/npc/Npc.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/ShootableTrap.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/MemoryStream.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/FixedMath.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/triggers/TriggerZones.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr SoundId kSnakeDeathSound = 33;
constexpr SoundId kJarBreakSound = 15;
constexpr int32_t kBrokenAnimation = 0;
constexpr int32_t kSnakeDeathAnimation = 5;
constexpr int32_t kSnakeHiddenAnimation = 3;
constexpr int32_t kSnakeScale = 32;
// Half the cube a prop without its own box stands in: 0.1 m.
constexpr int32_t kBareHalfSize = 6553;
// A trap's area reaches this far up and down.
constexpr int32_t kTrapBand = 60;
// How far a snake reaches: up and down, and along x and y.
constexpr int32_t kSnakeReachZ = 50;
constexpr int32_t kSnakeReachXY = 90;
constexpr int32_t kSnakeArc = 1024;
// The lists an owner may be in: the hero's and the characters'.
constexpr uint32_t kOwnerLists = 1u << kListHero | 1u << kListNpcs;

// Kind and side kinds of an object's own box.
constexpr int32_t kOwnBoxKind = 1;

// A world bound of the box in 16.16, formed in 64 bits.
int32_t boxBound(int32_t position, int32_t local) {
    return static_cast<int32_t>((static_cast<int64_t>(position) + local) * 65536 / 100);
}

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// How far past the geometry's bounds a prop may be: loot scatters a metre
// or two, a thrown crate drifts under 6 m before it falls, and a bomb's
// flight ends 13 m from its thrower, a tick of at most a metre later.
constexpr int64_t kPropReach = int64_t{1400} * 65536 / 100;

}  // namespace

// At rest a prop lies within its reach of the geometry across, and no more
// than its reach below the lowest of the geometry and the ground of nothing,
// nor above the top; anywhere across from its reach below the ground of
// nothing, which reaches everywhere, to a body's height above it: a body
// that walked off the level drops its loot there. On its way it may be
// anywhere: a body throws from anywhere on the ground of nothing, a lob rises
// as high as its aim asks, a drop or a pickup goes where the body is, and
// below the level a flight ends itself.
//
// A bomb's or a fireball's flight ends only at its range or at what it
// meets, however far below the level that is; the spare keeps that place
// when the hero takes it into his hand again (the checkpoint saves it so,
// live, with the hero holding nothing), and a fireball's blast plays
// there. Those kinds may lie wherever a flight goes.
LevelBounds propBounds(const Level* level, int32_t state, int32_t kind) {
    if (propOnItsWay(state) || (kind & kPropFlightEndKinds)) return LevelBounds{};
    LevelBounds b = levelBounds(level ? level->collision : nullptr);
    b = b.widened(kPropReach, kNoGround, kPropReach, kPropReach);
    return b.openAcross(kNoGround - kPropReach, int64_t{kNoGround} + kHeroHeight);
}

bool propOnItsWay(int32_t state) {
    return state == kPropInFlight || state == kPropInFlightSecond || state == kPropLaunched || state == kPropSettle ||
           state == kPropFlyToHero || state == kPropFlyToPoint || state == kPropWaiting;
}

Prop::~Prop() {
    if (collisionLinked && collisionBox && level && level->collision) level->collision->unlinkBox(collisionBox);
    freeBlock(collisionBox);
    collisionBox = nullptr;
}

int32_t Prop::init(int32_t px, int32_t py, int32_t pz, int32_t model, int32_t variantValue, int32_t second,
                   int32_t kindLow, int32_t kindHigh, int32_t eventScript) {
    x = px;
    y = py;
    z = pz;
    variant = variantValue;
    secondValue = second;
    // The low half is taken whole: the spawner gives the spares their kind there.
    classMask = static_cast<int32_t>(static_cast<uint32_t>(kindLow) | static_cast<uint32_t>(kindHigh) << 16);
    eventId = eventScript;
    owner = nullptr;
    state = kPropIdle;
    level = gGame ? gGame->level : nullptr;
    // A failed load leaves the prop without parts: it draws nothing.
    if (classMask != kPropCheckpoint && model > 0) loadModel(model);
    if (classMask & kPropSnappedKinds) snapToGround();
    // The flight and the saved record take the 16.16 copy of its place.
    physPosition = worldToFixed(Vec3{x, y, z});
    if (classMask & kPropBoxKinds) {
        // Without the node the prop goes on without its own box.
        if (!collisionBox) collisionBox = static_cast<CollisionBox*>(allocZeroed(sizeof(CollisionBox)));
        takeLocalBox();
        if (collisionBox) {
            collisionBox->kind = kOwnBoxKind;
            std::fill(collisionBox->sideKinds, collisionBox->sideKinds + 5, kOwnBoxKind);
            updateCollisionBox();
            linkCollision();
        }
    }
    if (classMask & kPropSnake) {
        scale = kSnakeScale;
        setAnimation(kSnakeHiddenAnimation, kPlayLoopForward);
        state = kPropSnakeHidden;
    } else {
        scale = kPropScaleOne;
    }
    changed = 0;
    return 0;
}

void Prop::takeLocalBox() {
    int32_t min[3] = {}, max[3] = {};
    if (animation && meshCount > 0 && meshes[0] && meshes[0]->player) {
        animation->currentBox(0, min, max);
    } else {
        bool seen = false;
        for (int32_t i = 0; i < meshCount; i++) {
            const MeshInstance* part = meshes[i];
            if (!part) continue;
            for (int axis = 0; axis < 3; axis++) {
                const int32_t lo = part->currentBox[axis], hi = part->currentBox[3 + axis];
                min[axis] = seen ? std::min(min[axis], lo) : lo;
                max[axis] = seen ? std::max(max[axis], hi) : hi;
            }
            seen = true;
        }
    }
    for (int axis = 0; axis < 3; axis++) {
        localBox[2 * axis] = min[axis];
        localBox[2 * axis + 1] = max[axis];
    }
}

void Prop::updateCollisionBox() {
    if (!collisionBox) return;
    const int32_t at[3] = {x, y, z};
    int32_t* bounds[6] = {&collisionBox->minX, &collisionBox->maxX, &collisionBox->minY,
                          &collisionBox->maxY, &collisionBox->minZ, &collisionBox->maxZ};
    for (int i = 0; i < 6; i++) *bounds[i] = boxBound(at[i / 2], localBox[i]);
    if (collisionLinked && level && level->collision) level->collision->resortBox(collisionBox);
}

void Prop::linkCollision() {
    changed = 1;
    putBoxIn();
}

void Prop::putBoxIn() {
    if (collisionLinked || !collisionBox || !level || !level->collision) return;
    level->collision->linkOwnBox(collisionBox);
    collisionLinked = 1;
}

void Prop::unlinkCollision() {
    changed = 1;
    takeBoxOut();
}

void Prop::takeBoxOut() {
    if (!collisionLinked || !collisionBox) return;
    if (level && level->collision) level->collision->unlinkBox(collisionBox);
    collisionLinked = 0;
}

int32_t Prop::canStandAt(int32_t px, int32_t py, int32_t pz) const {
    if (!level || !level->collision) return 1;
    int32_t offsets[6] = {-kBareHalfSize, kBareHalfSize, -kBareHalfSize, kBareHalfSize, -kBareHalfSize, kBareHalfSize};
    if (collisionBox)
        for (int i = 0; i < 6; i++) offsets[i] = static_cast<int32_t>(int64_t{worldToFixed(localBox[i])} * 2 / 3);
    const int32_t at[3] = {px, py, pz};
    int32_t bounds[6];
    for (int i = 0; i < 6; i++)
        bounds[i] = static_cast<int32_t>(static_cast<uint32_t>(at[i / 2]) + static_cast<uint32_t>(offsets[i]));
    const AxisBox box{bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]};
    return level->collision->collideBox(box) ? 0 : 1;
}

void Prop::setPosition(int32_t px, int32_t py, int32_t pz) {
    x = px;
    y = py;
    z = pz;
    physPosition = worldToFixed(Vec3{px, py, pz});
    changed = 1;
}

int32_t Prop::pickupSize() const { return std::clamp(variant, 0, kLargestPickup); }

void Prop::stop() {
    state = kPropIdle;
    leavePlay();
}

int32_t Prop::advanceToEnd() { return animation ? advanceAnimation(1, 0) : 1; }

void Prop::breakApart() {
    changed = 1;
    if (classMask & (kPropJar | kPropBreakable)) {
        if ((classMask & kPropBreakable) && variant == -1) {
            leavePlay();
            if (eventId != -1 && level) level->runScript(eventId, 0, 0);
            return;
        }
        if ((classMask & kPropJar) && level && level->propPool) level->propPool->dropLoot(Vec3{x, y, z}, 0);
        brokenPart = 1;
        setAnimation(kBrokenAnimation, kPlayForward);
    }
    if (classMask & kPropSnake) {
        setAnimation(kSnakeDeathAnimation, kPlayLoopForward);
        state = kPropPlayThenLeave;
        requestSound(kSnakeDeathSound);
    } else {
        state = kPropPlayToEnd;
    }
    flags |= kEntityTakenOut;
    unlinkCollision();
    if (eventId != -1 && level) level->runScript(eventId, 0, 0);
    if (classMask == kPropJar) requestSound(kJarBreakSound);
}

ShootableTrap* Prop::findTrapOnPath() const {
    if (!level || !level->shootableTraps || !level->levelData.items) return nullptr;
    for (int32_t i = 0; i < level->shootableTrapCount; i++) {
        ShootableTrap* trap = level->shootableTraps[i];
        if (!trap || trap->state == kTrapBuilding || trap->state == kTrapSetOff) continue;
        if (trap->itemIndex < 0 || trap->itemIndex >= level->levelData.itemCount) continue;
        if (abs64(static_cast<int64_t>(trap->z) - z) >= kTrapBand) continue;
        if (hitTestShape(x, y, level->levelData.items[trap->itemIndex], 0)) return trap;
    }
    return nullptr;
}

Npc* Prop::findSnakeTarget() const {
    if (!level || !level->lists[kListNpcs]) return nullptr;
    for (int32_t i = 0; i < level->listCounts[kListNpcs]; i++) {
        Npc* npc = static_cast<Npc*>(level->lists[kListNpcs][i]);
        if (!npc || !npc->isActive() || !(npc->classMask & (kNpcSwordGuard | kNpcProvokableGuard))) continue;
        if (npc->health <= 0 || isDeadOrDyingState(npc->state)) continue;
        const int64_t dx = static_cast<int64_t>(npc->x) - x, dy = static_cast<int64_t>(npc->y) - y;
        if (abs64(static_cast<int64_t>(npc->z) - z) > kSnakeReachZ || abs64(dx) > kSnakeReachXY ||
            abs64(dy) > kSnakeReachXY)
            continue;
        // The snake faces along its heading less a quarter turn.
        int32_t d = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) - (heading - 1024)) & 4095;
        if (d > 2048) d -= 4096;
        if (d >= -kSnakeArc && d <= kSnakeArc) return npc;
    }
    return nullptr;
}

void Prop::render(Renderer& renderer) {
    const int32_t alpha = std::clamp(fadeLevel >> 8, 0, 31);
    if (classMask == kPropCheckpoint) {
        if (level) level->drawCheckpointMarker(Vec3{x, y, z}, alpha);
        return;
    }
    if (!meshes || meshCount <= 0) return;
    Matrix place;
    buildWorldMatrix(place);
    if (classMask & kPropArrow) {
        // The arrow points along its flight: pitch from the horizontal speed and the climb.
        const int32_t along = isqrt64(squaredLength(velocity.x, velocity.y)) >> 8;
        rotateMatrixX(place, (1024 - atan2Fixed(along, velocity.z >> 8)) & 4095);
    }
    scaleMatrixUniform(place, scale);
    multiplyMatrix(renderer.pushMatrix(), place);
    const uint32_t word = static_cast<uint32_t>(31 - alpha) << kDrawTransparencyShift | kDrawCullBackFaces;
    const auto drawPart = [&](int32_t i) {
        if (i < 0 || i >= meshCount || !meshes[i]) return;
        meshes[i]->sphereScale = static_cast<int16_t>(scale);
        meshes[i]->draw(renderer, word, 1, 0);
    };
    if (classMask & kPropHealth) {
        drawPart(2 * pickupSize());
        drawPart(2 * pickupSize() + 1);
    } else if (classMask & (kPropJar | kPropBreakable | kPropLongRange)) {
        if (brokenPart == 0) drawPart(0);
        else
            for (int32_t i = 1; i < meshCount; i++) drawPart(i);
    } else if (classMask & (kPropFallingCrate | kPropCarriable)) {
        drawPart(0);
        if (brokenPart != 0) {
            drawPart(brokenPart);
            brokenPart = 0;
        }
    } else {
        for (int32_t i = 0; i < meshCount; i++) drawPart(i);
    }
    renderer.popMatrix();
}

void Prop::debugDraw(Renderer& renderer) {
    Entity::debugDraw(renderer);
    if (!animation) return;
    int32_t min[3], max[3];
    animation->currentBox(0, min, max);
    pushPlacement(renderer);
    debugDrawBox(renderer, min[0], min[1], min[2], max[0], max[1], max[2]);
    renderer.popMatrix();
}

int32_t Prop::save(MemoryStream& stream) {
    stream.writeU8(hiddenByScript);
    stream.writeI32(static_cast<int32_t>(flags));
    if (!isLive()) {
        takeBoxOut();
        return 1;
    }
    stream.writeU8(static_cast<uint32_t>(state));
    stream.writeI32(timer);
    writeEntityRef(stream, owner);
    stream.writeU8(changed);
    if (!changed) return 1;
    stream.writeI32(timer);
    stream.writeI32(scale);
    if (classMask & kPropHealth) stream.writeU8(static_cast<uint32_t>(variant));
    if (classMask & kPropPhysicsKinds) {
        for (const Vec3* v : {&physPosition, &velocity, &acceleration})
            for (int32_t c : {v->x, v->y, v->z}) stream.writeI32(c);
        for (int32_t c : {x, y, z, heading}) stream.writeI32(c);
    }
    // The byte goes with the kind, so the record reads back the same
    // whether or not the node could be had.
    if (classMask & kPropBoxKinds) stream.writeU8(collisionLinked);
    return 1;
}

bool Prop::load(MemoryStream& stream) {
    hiddenByScript = stream.readU8();
    flags = static_cast<uint32_t>(stream.readI32());
    if (!isLive()) {
        takeBoxOut();
        return true;
    }
    state = stream.readU8();
    timer = stream.readI32();
    owner = readEntityRef(stream, level, kOwnerLists);
    changed = stream.readU8();
    // A live prop that never changed stands as it was set up, its box in
    // the world (also after a record that did not fit took it out).
    if (!changed) {
        timer = timerInRange(timer);
        if (classMask & kPropBoxKinds) putBoxIn();
        return true;
    }
    timer = timerInRange(stream.readI32());  // the timer again: this copy holds
    scale = std::clamp(stream.readI32(), kSnakeScale, kPropScaleOne);
    if (classMask & kPropHealth) variant = std::min<int32_t>(stream.readU8(), kLargestPickup);
    Vec3 flight[3] = {physPosition, velocity, acceleration};
    int32_t at[4] = {x, y, z, heading};
    const bool physics = (classMask & kPropPhysicsKinds) != 0;
    if (physics) {
        for (Vec3& v : flight)
            for (int32_t* c : {&v.x, &v.y, &v.z}) *c = stream.readI32();
        for (int32_t& c : at) c = stream.readI32();
    }
    const bool boxed = (classMask & kPropBoxKinds) != 0;
    const bool linked = boxed && stream.readU8() != 0;
    if (physics) {
        const Vec3& p = flight[0];
        const LevelBounds bounds = propBounds(level, state, classMask);
        if (!bounds.holds(p.x, p.y, p.z) || !bounds.holdsWorld(Vec3{at[0], at[1], at[2]})) return false;
        physPosition = p;
        // Any speed: the flight ends its steps at the edge of the world and
        // the drawing squares it in 64 bits. The pull is the gravity, or
        // none on a straight shot.
        velocity = flight[1];
        acceleration = Vec3{0, 0, std::clamp(flight[2].z, kPropGravity, 0)};
        x = at[0];
        y = at[1];
        z = at[2];
        heading = at[3] & 4095;
    }
    if (!boxed) return true;
    updateCollisionBox();
    if (linked) linkCollision();
    else unlinkCollision();
    return true;
}

int32_t Prop::timerInRange(int32_t t) const {
    if (classMask & kPropSnake) return t;  // a frame stamp
    if (classMask & (kPropBomb | kPropFireball)) return std::clamp(t, kPropFuseLimit, kBombFuse);
    // The flights to the hero and to a point take ten ticks.
    if (state == kPropFlyToHero) return std::clamp(t, 1, kPropFlightTicks);
    if (state == kPropFlyToPoint) return std::clamp(t, 0, kPropFlightTicks);
    return t;
}
