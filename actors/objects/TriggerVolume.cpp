#include "actors/objects/TriggerVolume.h"

#include "level/collision/CollisionMath.h"

TriggerVolume::~TriggerVolume() {}

// The bounds and the push come with the volume's own set-up.
int32_t TriggerVolume::setBox(int32_t px, int32_t py, int32_t pz, const int16_t values[6]) {
    x = px;
    y = py;
    z = pz;
    for (int i = 0; i < 3; i++) size[i] = values[i];
    // An odd size is one unit larger on the positive side of the centre.
    const int32_t centre[3] = {px, py, pz};
    int32_t* bounds[3][2] = {{&minX, &maxX}, {&minY, &maxY}, {&minZ, &maxZ}};
    for (int i = 0; i < 3; i++) {
        const int64_t low = static_cast<int64_t>(centre[i]) - size[i] / 2;
        *bounds[i][0] = worldToFixed(static_cast<int32_t>(low));
        *bounds[i][1] = worldToFixed(static_cast<int32_t>(low + size[i]));
    }
    strength = worldToFixed(values[3]);
    pushHeading = values[4];
    tag = values[5];
    return 0;
}
