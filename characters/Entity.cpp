#include "characters/Entity.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/MemoryStream.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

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

int32_t Entity::startScript(int32_t) { return 0; }

// Root motion comes with the entities' own animation step.
int32_t Entity::advanceAnimation(int32_t stopAtEnd, int32_t) { return animation ? animation->advance(stopAtEnd) : 0; }

int32_t Entity::update() { return 0; }

void Entity::snapToGround() {
    if (!groundSnap || !level) return;
    z = level->groundHeightCm(x, y, z + 180);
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
