#include "characters/Entity.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/models/AnimationPlayer.h"

Entity::Entity() : level(gGame ? gGame->level : nullptr) {}

Entity::~Entity() {
    destroyZeroed(animation);
    animation = nullptr;
}

// The model comes with the characters' own loading; until then an entity
// stands without one.
int32_t Entity::loadModel(int32_t) { return 0; }

void Entity::render(Renderer&) {}

AnimationPlayer* Entity::setAnimation(int32_t animationId, int32_t playFlags) {
    if (!animation) return nullptr;
    animation->setAnimation(animationId, playFlags, 0);
    return animation;
}
