// The hero's items: the knife that a throw animation lets go of.
#include "characters/hero/Hero.h"

#include "graphics/models/AnimationPlayer.h"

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

}  // namespace

// A pending knife leaves the hand once the throw reaches its release frame.
void Hero::releasePendingKnife() {
    if (!knifeThrowRequest || !animation) return;
    if (knifeThrowStyle > (animation->time >> 10)) return;
    if (!isKnifeThrowAnimation(state, currentAnimationId())) return;
    throwKnife();
}
