// The character's record in the checkpoint: written field by field in one
// fixed order, with the parts that only some states and controllers have,
// and read back over a character the level has just set up.
#include "actors/controllers/AreaController.h"
#include "actors/controllers/BehaviourController.h"
#include "actors/controllers/PatrolController.h"
#include "actors/npc/Npc.h"
#include "characters/hero/HeroUnits.h"
#include "core/SharedRuntime.h"
#include "core/files/MemoryStream.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionBox.h"

#include <algorithm>
#include <cstdint>

namespace {

// Item type of the extra character slots, whose characters take a free
// neighbouring node when they come back.
constexpr int16_t kExtraSlotsItem = 7;
constexpr uint32_t kEveryList = (1u << kEntityListCount) - 1;

// The ranges a saved number is held to when read: what the game's own code
// makes of each, so that what later ticks add, count down or multiply
// stays in 32 bits.
// The sizes a script can set: a 16-bit percentage of the normal size.
constexpr int32_t kSmallestSize = INT16_MIN * kNormalSize / 100;
constexpr int32_t kLargestSize = INT16_MAX * kNormalSize / 100;

bool hasAimPart(int32_t state) { return state == kNpcThrow || state == kNpcArcherShoot; }

void writeVec(MemoryStream& out, const Vec3& v) {
    out.writeI32(v.x);
    out.writeI32(v.y);
    out.writeI32(v.z);
}

Vec3 readVec(MemoryStream& in) {
    Vec3 v;
    v.x = in.readI32();
    v.y = in.readI32();
    v.z = in.readI32();
    return v;
}

// Frees the claim a character holds on an item or on one of its
// waypoints; what another character claimed stays claimed.
void releaseClaim(LevelData& data, int32_t item, int32_t waypoint, int32_t owner) {
    if (!data.items || item < 0 || item >= data.itemCount) return;
    LevelItem& it = data.items[item];
    if (waypoint >= 0) {
        if (!it.waypoints || waypoint >= it.waypointCount || it.waypoints[waypoint].owner != owner) return;
        it.waypoints[waypoint].flags = static_cast<int16_t>(it.waypoints[waypoint].flags & ~kWaypointClaimed);
        it.waypoints[waypoint].owner = kNoOwner;
        return;
    }
    if (it.owner != owner) return;
    it.flags &= ~kItemClaimed;
    it.owner = kNoOwner;
}

// The game leaves a character's heading unreduced: turned toward a point it
// runs 1024..5119, a push or a half turn adds 2048, a script sets degrees
// of a 16-bit argument. Past what a script can set it is reduced to a
// turn, so that the turns and table steps added to it stay in 32 bits.
constexpr int32_t kWidestHeading = -(INT16_MIN * 4096 / 360);
int32_t heldHeading(int32_t h) { return h >= -kWidestHeading && h <= kWidestHeading ? h : h & 4095; }

Vec3 clampedSpeeds(const Vec3& v) {
    auto held = [](int32_t w) { return std::clamp(w, -kFastestSpeed, kFastestSpeed); };
    return Vec3{held(v.x), held(v.y), held(v.z)};
}

// A crowd member comes back into the crowd that lists it; a crowd that no
// longer lists it leaves it with the controller it has.
void rejoinCrowd(Npc& npc, int32_t kind) {
    ControllerPool* pool = controllerPool(kind);
    for (BehaviourController* c = pool ? pool->active : nullptr; c; c = c->older)
        if (static_cast<AreaController*>(c)->takeBack(&npc)) return;
}

bool itemOrNone(const LevelData& data, int32_t item) {
    return item == -1 || (data.items && item >= 0 && item < data.itemCount);
}

}  // namespace

int32_t Npc::save(MemoryStream& out) {
    out.writeI32(static_cast<int32_t>(flags));
    if (!(flags & kEntityLive)) return 1;
    out.writeI32(npcType);
    out.writeI32(spawnVariant);
    saveState(out);
    out.writeU8(static_cast<uint32_t>(prefersRunning));
    out.writeI32(healthEventPercent);
    out.writeI32(eventId);
    out.writeI32(noticeScript);
    out.writeU8(static_cast<uint32_t>(hearingRule));
    out.writeU8(static_cast<uint32_t>(awareness));
    out.writeU8(alwaysAlarmed);
    out.writeU8(noisy);
    out.writeU8(calm);
    out.writeU16(static_cast<uint32_t>(unseenTicks));
    out.writeU16(static_cast<uint32_t>(suspicion));
    out.writeI32(areaItem ? areaItem->id : -1);
    writeVec(out, Vec3{x, y, z});
    writeVec(out, velocity);
    writeVec(out, acceleration);
    out.writeI32(heading);
    out.writeU8(static_cast<uint32_t>(state));
    if (state == kNpcKnockedDown) {
        out.writeI32(knockSpeed);
        out.writeU8(knockSlide);
    }
    for (int32_t v : {navItem, navNextItem, navWaypoint, itemIndex}) out.writeI32(v);
    out.writeU16(static_cast<uint16_t>(fadeStep));
    out.writeU16(static_cast<uint16_t>(fadeLevel));
    out.writeI32(behaviourMode);
    out.writeU8(markByte);
    if (animation) {
        animation->writeState(out);
    } else {
        const uint8_t none[kAnimationStateRecordSize] = {};
        out.write(none, kAnimationStateRecordSize);
    }
    const int32_t kind = controller ? controller->kind() : 0;
    out.writeU8(static_cast<uint32_t>(kind));
    if (kind == kControllerPatrol) controller->writeState(out);
    if (hasAimPart(state)) {
        out.writeU8(shotReleased);
        writeVec(out, aimPoint);
        writeEntityRef(out, aimTarget);
    }
    const int32_t queued = animationQueueCount <= kNpcQueueLength ? animationQueueCount : kNpcQueueLength;
    out.writeU8(static_cast<uint32_t>(queued));
    for (int32_t i = 0; i < queued; i++) out.writeU16(animationQueue[i]);
    writeVec(out, moveTarget);
    out.writeI32(sizeFactor);
    const LevelData& data = level->levelData;
    const bool scriptKnown = script && data.scripts && script >= data.scripts && script < data.scripts + data.scriptCount;
    out.writeI32(scriptKnown ? static_cast<int32_t>(script - data.scripts) : -1);
    if (state == kNpcClimbBox) {
        const CollisionBox none{};
        const CollisionBox& b = ledgeBox ? *ledgeBox : none;
        for (int32_t v : {b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ}) out.writeI32(v);
    }
    return 1;
}

int32_t Npc::load(MemoryStream& in) {
    const uint32_t savedFlags = static_cast<uint32_t>(in.readI32());
    if (in.failed()) return -1;
    flags = savedFlags;
    if (!(savedFlags & kEntityLive)) return 0;

    const int32_t type = in.readI32();
    const int32_t savedVariant = in.readI32();
    if (in.failed()) return -1;
    const int32_t made = setup(type, savedVariant);
    flags = savedFlags;
    if (made < 0) return -1;
    loadState(in);
    // The timer's longest wait is the fight's; it runs out below 0, and a
    // state that counts it down without setting it takes it lower still.
    stateTimer = std::clamp(stateTimer, -kLongestFrameCount, kLongestNpcWait);

    prefersRunning = in.readU8();
    healthEventPercent = static_cast<int8_t>(in.readI32() & 0xFF);
    eventId = in.readI32();
    noticeScript = in.readI32();
    hearingRule = in.readU8();
    awareness = in.readU8();
    alwaysAlarmed = in.readU8();
    noisy = in.readU8();
    calm = in.readU8();
    unseenTicks = in.readU16();
    suspicion = in.readU16();
    const int32_t areaId = in.readI32();
    LevelData& data = level->levelData;
    areaItem = nullptr;
    for (int32_t i = 0; areaId > 0 && data.items && i < data.itemCount && !areaItem; i++)
        if (data.items[i].id == areaId) areaItem = &data.items[i];

    // A character beyond where the game can take it would stand or fall
    // there for good: the record is refused, as the hero's is. One that
    // fell off the level's edge lands on the ground of nothing, as far out
    // as its fall carried it.
    const Vec3 position = readVec(in);
    if (in.failed() || !npcReach(level->collision).holdsWorld(position)) return -1;
    x = position.x;
    y = position.y;
    z = position.z;
    // No character goes faster than the hero's widest cap.
    velocity = clampedSpeeds(readVec(in));
    acceleration = clampedSpeeds(readVec(in));
    heading = heldHeading(in.readI32());
    state = in.readU8();
    knockSpeed = 0;
    knockSlide = 0;
    if (state == kNpcKnockedDown) {
        knockSpeed = std::clamp(in.readI32(), 0, kProvokedSlide);
        knockSlide = in.readU8();
    }

    // The claim the spawner made gives way to the saved one.
    releaseClaim(data, navItem, navWaypoint, listSlot);
    const int32_t item = in.readI32();
    const int32_t nextItem = in.readI32();
    const int32_t waypoint = in.readI32();
    const int32_t placedFrom = in.readI32();
    if (in.failed() || !itemOrNone(data, item) || !itemOrNone(data, nextItem) || !itemOrNone(data, placedFrom))
        return -1;
    if (waypoint != -1 && (item < 0 || waypoint < 0 || waypoint >= data.items[item].waypointCount)) return -1;
    navItem = item;
    navNextItem = nextItem;
    navWaypoint = waypoint;
    itemIndex = placedFrom;
    fadeStep = in.readI16();
    fadeLevel = in.readI16();
    behaviourMode = in.readI32();
    markByte = in.readU8();
    if (animation) animation->readState(in);
    else in.skip(kAnimationStateRecordSize);
    if (in.failed()) return -1;

    if (navItem >= 0 && data.items[navItem].type == kExtraSlotsItem) {
        const int32_t free = findFreeNeighbourNode();
        if (free >= 0) claimWaypoint(free);
    }

    const int32_t kind = in.readU8();
    if (kind == kControllerAreaReact || kind == kControllerAreaLook) rejoinCrowd(*this, kind);
    else if (kind != 0 && kind != kControllerArea) setController(kind);
    if (kind == kControllerPatrol) {
        // A patrol that could not be had still leaves its record behind.
        if (controller && controller->kind() == kControllerPatrol) controller->readState(in);
        else in.skip(kPatrolRecordSize);
    }
    if (hasAimPart(state)) {
        shotReleased = in.readU8();
        aimPoint = readVec(in);
        aimTarget = readEntityRef(in, level, kEveryList);
    }

    const int32_t queued = in.readU8();
    if (in.failed() || queued > kNpcQueueLength) return -1;
    animationQueueCount = static_cast<uint8_t>(queued);
    for (int32_t i = 0; i < queued; i++) animationQueue[i] = in.readU16();
    moveTarget = readVec(in);
    sizeFactor = std::clamp(in.readI32(), kSmallestSize, kLargestSize);
    const int32_t scriptIndex = in.readI32();
    if (in.failed() || scriptIndex < -1 || scriptIndex >= data.scriptCount) return -1;
    script = scriptIndex >= 0 ? data.findScript(0, scriptIndex) : nullptr;
    ledgeBox = nullptr;
    if (state == kNpcClimbBox) {
        AxisBox bounds;
        bounds.minX = in.readI32();
        bounds.maxX = in.readI32();
        bounds.minY = in.readI32();
        bounds.maxY = in.readI32();
        bounds.minZ = in.readI32();
        bounds.maxZ = in.readI32();
        if (level->collision) ledgeBox = level->collision->findBoxByBounds(bounds);
    }
    return in.failed() ? -1 : 0;
}
