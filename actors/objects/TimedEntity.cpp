/*
 * Each update takes one from a positive timer and leaves others unchanged.
 */
#include "actors/objects/TimedEntity.h"

TimedEntity::~TimedEntity() {}

int32_t TimedEntity::update() {
    if (timer > 0) timer--;
    return 0;
}
