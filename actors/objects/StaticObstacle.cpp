#include "actors/objects/StaticObstacle.h"

StaticObstacle::~StaticObstacle() {}

// The model and its collision box come with the obstacle's own set-up.
int32_t StaticObstacle::setup(int32_t px, int32_t py, int32_t pz, int32_t heldKind, int32_t timesLeft) {
    x = px;
    y = py;
    z = pz;
    variant = heldKind;
    value = timesLeft;
    return 0;
}
