#include "actors/objects/StaticObstacle.h"

StaticObstacle::~StaticObstacle() {}

// The model and its collision box come with the obstacle's own set-up.
int32_t StaticObstacle::setup(int32_t px, int32_t py, int32_t pz, int32_t first, int32_t second) {
    x = px;
    y = py;
    z = pz;
    values[0] = first;
    values[1] = second;
    return 0;
}
