// The hero's targeting and context actions: for now what the hits and the
// throws call, the release of what he carries; the scan, the context
// button and the hook find nothing yet, and the hints are only counted.
#include "characters/hero/Hero.h"

#include "actors/objects/Prop.h"
#include "level/EntityList.h"
#include "level/collision/CollisionMath.h"

// A negative speed throws the object forward; the drop flag puts it down.
void Hero::releaseCarriedObject(int32_t speed, int32_t verticalSpeed, int32_t dropFlag) {
    if (!carriedObject) return;
    Entity& object = *carriedObject;
    const int32_t h = facing;
    const int64_t s = sinFixed(h), c = cosFixed(h);
    object.flags |= kEntityLive;
    object.heading = h;
    const Vec3 p = heldPoint(handPosition);
    object.x = p.x;
    object.y = p.y;
    object.z = p.z;
    if (object.listIndex == kListProps) {
        Prop& prop = static_cast<Prop&>(object);
        prop.velocity = Vec3{static_cast<int32_t>(-int64_t{speed} * s / 4096), static_cast<int32_t>(int64_t{speed} * c / 4096),
                             verticalSpeed};
        prop.state = !dropFlag ? 4 : (prop.classMask & 0x6000) ? 6 : 5;
        prop.physPosition = worldToFixed(Vec3{prop.x, prop.y, prop.z});
        prop.changed = 1;
    }
    carriedObject = nullptr;
    heldObject = nullptr;
}

// The takedown moves come with the hero's paired moves; for now he only
// enters the state.
void Hero::startTakedown(Character* target, int32_t flag) {
    if (!target) return;
    setState(flag ? HeroKillMove : HeroTakedown);
}

void Hero::scanTargets() {}

// For now the hint is only counted.
void Hero::showRandomHint() { randomHintCalls++; }

void Hero::contextAction() {}

int32_t Hero::useHook() { return 0; }

Entity* Hero::findUsableObject() { return nullptr; }
