// The point beside a box that the hero's probes and moves place him at.
#pragma once

#include "graphics/FixedMath.h"
#include "level/collision/CollisionWorld.h"

#include <cstdint>

// The point `offset` outside the side of the box that a squared heading
// (0, 1024, 2048 or 3072) names; centred puts the other coordinate in the
// middle of the box. Other headings leave the point as it is.
void boxEdgePoint(Vec3& out, const CollisionBox& box, int32_t heading, int32_t offset, int32_t centred);
