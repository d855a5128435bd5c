#include "actors/objects/TriggerVolume.h"

#include "level/collision/CollisionMath.h"

TriggerVolume::~TriggerVolume() {}

// The bounds and the push come with the volume's own set-up.
int32_t TriggerVolume::setBox(int32_t px, int32_t py, int32_t pz, const int16_t values[6]) {
    x = px;
    y = py;
    z = pz;
    for (int i = 0; i < 3; i++) size[i] = values[i];
    strength = worldToFixed(values[3]);
    pushHeading = values[4];
    tag = values[5];
    return 0;
}
