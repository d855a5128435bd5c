#include "characters/Entity.h"

#include "actors/Npc.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/MemoryStream.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

#include <cstdlib>

namespace {

constexpr uint32_t kItemClaimed = 0x2;
constexpr int16_t kWaypointClaimed = 0x2;

LevelItem* itemOf(Level* level, int32_t n) {
    if (!level || n < 0 || n >= level->levelData.itemCount) return nullptr;
    return &level->levelData.items[n];
}

}  // namespace

Entity::Entity() : level(gGame ? gGame->level : nullptr) {}

Entity::~Entity() {
    destroyZeroed(animation);
    animation = nullptr;
}

// The model comes with the characters' own loading; until then an entity
// stands without one.
int32_t Entity::loadModel(int32_t) { return 0; }

int32_t Entity::startScript(int32_t) { return 0; }

AnimationPlayer* Entity::setAnimation(int32_t animationId, int32_t playFlags) {
    if (!animation) return nullptr;
    animation->setAnimation(animationId, playFlags, 0);
    return animation;
}

void Entity::handleInput(ButtonMask, ButtonMask) {}

// Root motion comes with the entities' own animation step.
int32_t Entity::advanceAnimation(int32_t stopAtEnd, int32_t) { return animation ? animation->advance(stopAtEnd) : 0; }

int32_t Entity::update() { return 0; }

void Entity::snapToGround() {
    if (!groundSnap || !level) return;
    z = level->groundHeightCm(x, y, z + 180);
}

// The route toward the new claim comes with the navigation; the old item
// stands in as the next step.
int32_t Entity::claimWaypoint(int32_t n) {
    LevelItem* item = itemOf(level, n);
    if (!item) return navWaypoint;
    int32_t free = -1;
    for (int32_t w = 0; w < item->waypointCount && free < 0; w++)
        if (!(item->waypoints[w].flags & kWaypointClaimed)) free = w;
    if (item->waypointCount > 0 && free < 0) return navWaypoint;

    if (LevelItem* old = itemOf(level, navItem)) {
        if (navWaypoint >= 0 && navWaypoint < old->waypointCount) {
            old->waypoints[navWaypoint].flags = static_cast<int16_t>(old->waypoints[navWaypoint].flags & ~kWaypointClaimed);
            old->waypoints[navWaypoint].owner = -1;
        } else if (navWaypoint < 0) {
            old->flags &= ~kItemClaimed;
        }
    }
    if (item->waypointCount > 0) {
        navNextItem = navItem;
        navItem = n;
        navWaypoint = free;
        item->waypoints[free].flags = static_cast<int16_t>(item->waypoints[free].flags | kWaypointClaimed);
        item->waypoints[free].owner = static_cast<int16_t>(listSlot);
        return free;
    }
    item->flags |= kItemClaimed;
    navWaypoint = -1;
    navItem = n;
    return -1;
}

int32_t Entity::findFreeNeighbourNode() const {
    const LevelItem* from = itemOf(level, navItem);
    if (!from || !from->listB) return -1;
    for (int32_t k = 0; k < from->countB; k++) {
        const int32_t n = from->listB[k];
        const LevelItem* item = itemOf(level, n);
        if (!item || n == navItem || (item->flags & kItemDisabled) || !isCharacterSpawnType(item->type)) continue;
        for (int32_t w = 0; w < item->waypointCount; w++)
            if (!(item->waypoints[w].flags & kWaypointClaimed)) return n;
    }
    return -1;
}

Entity* Entity::findNearby(int32_t px, int32_t py, int32_t pz, int32_t facing, int32_t list, int32_t filter,
                           int32_t radius, int32_t arc, int32_t height) const {
    if (!level || list < 0 || list >= kEntityListCount || !level->lists[list]) return nullptr;
    for (int32_t i = 0; i < level->listCounts[list]; i++) {
        Entity* e = level->lists[list][i];
        if (!e || e == this || !e->isActive()) continue;
        if (list == kListNpcs && filter != kFindTakesLook) {
            const Npc* npc = static_cast<const Npc*>(e);
            if (npc->health <= 0 || (npc->state >= 13 && npc->state <= 18)) continue;
        }
        bool passes;
        switch (filter) {
            case kFindMarked: passes = e->markByte != 0; break;
            case kFindScriptMark: passes = (e->flags & 0x2000000) != 0; break;
            case kFindTakesLook: passes = (e->flags & 0x4000000) != 0; break;
            case -1: passes = true; break;
            default: passes = (e->classMask & filter) != 0; break;
        }
        if (!passes) continue;
        const int64_t dx = static_cast<int64_t>(e->x) - px, dy = static_cast<int64_t>(e->y) - py;
        if (std::llabs(static_cast<int64_t>(e->z) - pz) > height) continue;
        if (std::llabs(dx) > radius || std::llabs(dy) > radius) continue;
        if (dx * dx + dy * dy > static_cast<int64_t>(radius) * radius) continue;
        if (arc < 2048) {
            int32_t d = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) - facing + 1024) & 4095;
            if (d > 2048) d -= 4096;
            d &= ~0xFF;
            if (std::abs(d) > arc) continue;
        }
        return e;
    }
    return nullptr;
}

// The blasts come with the characters' damage.
void Entity::applyAreaHit() {}
void Entity::knockDownAlongPath() {}

bool Entity::isItemEnabled() const {
    const LevelItem* item = itemOf(level, itemIndex);
    return item && !(item->flags & kItemDisabled);
}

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
