// A point of the level that the grappling hook can catch, with a cooldown
// (list 4; the hero also carries one as his hook's anchor).
#pragma once

#include "characters/Entity.h"

#include <cstdint>

struct TimedEntity : Entity {
    TimedEntity() = default;
    ~TimedEntity() override;

    // It is never drawn.
    void render(Renderer&) override {}
    // The cooldown counts down to 0.
    int32_t update() override;

    Vec3 point{};         // 16.16 metres
    int32_t groundZ = 0;  // the ground under the point plus 8, world units
    int32_t spare = 0;
    int32_t timer = 0;    // usable while 0 or below
    int32_t script = -1;  // -1: a swing anchor; else the pull's script
};
