#include "actors/objects/Rope.h"

Rope::~Rope() {}

// The segments and their swing come with the ropes' own set-up.
int32_t Rope::initHanging(int32_t px, int32_t py, int32_t pz, int32_t segments) {
    if (segments <= 0) return -1;
    x = px;
    y = py;
    z = pz;
    segmentCount = segments;
    return 0;
}
