// The hero's items: the knife that a throw animation lets go of, and the
// bomb or fireball taken into the hand for a throw.
#include "characters/hero/Hero.h"

#include "actors/objects/Prop.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <initializer_list>

namespace {

// The knife-throw animations of each family that may release a pending knife.
bool isKnifeThrowAnimation(int32_t state, int32_t animation) {
    auto any = [animation](std::initializer_list<int32_t> ids) {
        for (int32_t id : ids) {
            if (id == animation) return true;
        }
        return false;
    };
    switch (state) {
        case 0: return any({215, 329, 330, 331});
        case 4:
        case 42:
        case 43:
        case 80: return any({216, 332, 333, 334});
        case 15: return any({382, 383, 122});
        default: return false;
    }
}

// The throw reaches its full 0.36 m a frame 5 m out and never falls under 0.16 m.
constexpr int32_t kFullThrowSpeed = 23593;
constexpr int32_t kLeastThrowSpeed = 10486;
constexpr int64_t kFullThrowReachSquared = 250000;
constexpr int64_t kNearThrowSquared = 2500;

// A carried object thrown from the hands leaves 0.12 m forward and 0.36 m up a frame.
constexpr int32_t kHandThrowForward = 7864;
constexpr int32_t kHandThrowUp = 23593;

// A sliding object is thrown back 0.48 m and up 0.44 m a frame.
constexpr int32_t kSlideThrowBack = -31457;
constexpr int32_t kSlideThrowUp = 28836;

// The spare groups of bombs and fireballs, and the four whose props the
// hero's throws use (bombs, fireballs and the two one-shot animations).
constexpr int32_t kBombGroup = 3;
constexpr int32_t kFireballGroup = 4;
constexpr int32_t kReservedGroups[] = {3, 4, 5, 6};

// The first prop of a spare group, or null when the level has none there.
Prop* firstSpareProp(Level* level, int32_t group) {
    const SparePropGroup& g = level->spareProps[group];
    if (g.count <= 0 || g.first < 0 || g.first >= level->listCounts[3] || !level->lists[3]) return nullptr;
    return static_cast<Prop*>(level->lists[3][g.first]);
}

}  // namespace

// While none of the reserved spares is out, the spare of the selected
// item goes into his hand and the throw's state starts.
bool Hero::startItemThrow(int32_t throwState, int32_t animationId) {
    const bool bombs = weapon == 3, fireballs = weapon == 4;
    if (!level || (!bombs && !fireballs) || itemCounts[weapon] <= 0) return false;
    for (int32_t group : kReservedGroups) {
        const Prop* p = firstSpareProp(level, group);
        if (p && p->isLive()) return false;
    }
    Prop* spare = firstSpareProp(level, bombs ? kBombGroup : kFireballGroup);
    if (!spare) return false;
    setState(throwState);
    setAnimation(animationId, kPlayLoopForward);
    throwTarget = nullptr;
    velocity[0] = 0;
    velocity[1] = 0;
    spare->flags |= kEntityLive;
    spare->owner = this;
    carriedObject = spare;
    heldObject = spare;
    heldBone = 1;
    itemCounts[weapon]--;
    return true;
}

// A pending knife leaves the hand once the throw reaches its release frame.
void Hero::releasePendingKnife() {
    if (!knifeThrowRequest || !animation) return;
    if (knifeThrowStyle > (animation->time >> 10)) return;
    if (!isKnifeThrowAnimation(state, currentAnimationId())) return;
    throwKnife();
}

int32_t Hero::itemThrowSpeed() const {
    if (!throwTarget) return kFullThrowSpeed;
    const int64_t dx = static_cast<int64_t>(throwTarget->x) - x, dy = static_cast<int64_t>(throwTarget->y) - y;
    int64_t d2 = dx * dx + dy * dy;
    if (d2 > kFullThrowReachSquared) d2 = kFullThrowReachSquared;
    // The share of the full reach in 16.16, taken in sixteenths to keep it in range.
    const int64_t share = ((d2 - kNearThrowSquared) / 16) * 65536 / (kFullThrowReachSquared / 16);
    const int32_t speed = static_cast<int32_t>(kFullThrowSpeed * share >> 16);
    return speed < kLeastThrowSpeed ? kLeastThrowSpeed : speed;
}

namespace {

void stopMoving(Hero& h) {
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    h.acceleration[0] = h.acceleration[1] = h.acceleration[2] = 0;
}

void backToStand(Hero& h) {
    h.playStandAnimation(1);
    h.setState(0);
}

// Takes the carried object into his hands once the pick-up reaches his grip.
void takeIntoHands(Hero& h, int32_t frame) {
    const int32_t id = h.currentAnimationId();
    if (!h.heldObject && h.carriedObject && ((id == 125 && frame >= 4) || (id == 459 && frame >= 3))) {
        h.heldObject = h.carriedObject;
        h.heldBone = 1;
        h.secondBone = id == 125 ? 3 : 13;
    }
    if (frame == 9 && h.heldObject && !isSoundPlaying(8)) requestSound(8);
    if (!h.animationEnded) return;
    if (!h.carriedObject) {
        // Nothing was there to take: he stands.
        backToStand(h);
        return;
    }
    h.setAnimation(124, kPlayLoopForward);
    h.setState(83);
    stopMoving(h);
}

// Lets the carried object fly from his hands along his heading.
void throwFromHands(Hero& h, int32_t time) {
    if (time > 3700 && h.carriedObject) {
        Entity& object = *h.carriedObject;
        const int64_t s = sinFixed(h.facing), c = cosFixed(h.facing);
        const Vec3 p = h.heldPoint(Vec3{h.boneVector.x + h.handPosition.x, h.boneVector.y + h.handPosition.y,
                                        h.boneVector.z + h.handPosition.z});
        object.heading = h.facing;
        object.x = p.x;
        object.y = p.y;
        object.z = p.z;
        if (object.listIndex == kListProps) {
            Prop& prop = static_cast<Prop&>(object);
            prop.velocity = Vec3{static_cast<int32_t>(-kHandThrowForward * s / 4096),
                                 static_cast<int32_t>(kHandThrowForward * c / 4096), kHandThrowUp};
            prop.state = 4;
            prop.physPosition = worldToFixed(p);
            prop.changed = 1;
        }
        h.carriedObject = nullptr;
        h.heldObject = nullptr;
    }
    if (!h.animationEnded) return;
    stopMoving(h);
    backToStand(h);
}

// An animation played again each time it ends.
void loopWhenEnded(Hero& h, int32_t id) {
    if (h.animationEnded) h.setAnimation(id, kPlayLoopForward);
}

}  // namespace

void Hero::updateCarryState() {
    const int32_t time = animation ? animation->time : 0;
    switch (state) {
    case 81: takeIntoHands(*this, time >> 10); break;
    case 83: loopWhenEnded(*this, 124); break;
    case 84: throwFromHands(*this, time); break;
    case 86: loopWhenEnded(*this, 128); break;
    case 87: loopWhenEnded(*this, 300); break;
    case 88: loopWhenEnded(*this, 274); break;
    case 92: loopWhenEnded(*this, 143); break;
    case 94:
        if (time >= 4600 && carriedObject) releaseCarriedObject(kSlideThrowBack, kSlideThrowUp, 0);
        if (animationEnded) backToStand(*this);
        break;
    case 109: loopWhenEnded(*this, 297); break;
    default: break;
    }
}
