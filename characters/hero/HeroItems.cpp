// The hero's items: the knife that a throw animation lets go of, and the
// bomb or fireball taken into the hand for a throw.
#include "characters/hero/Hero.h"

#include "actors/objects/Prop.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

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
