#include "actors/objects/TriggerVolume.h"

TriggerVolume::~TriggerVolume() {}

// The bounds and the push come with the volume's own set-up.
int32_t TriggerVolume::setBox(int32_t px, int32_t py, int32_t pz, const int16_t values[6]) {
    x = px;
    y = py;
    z = pz;
    for (int i = 0; i < 3; i++) size[i] = values[i];
    strength = static_cast<int32_t>(static_cast<int64_t>(values[3]) * 65536 / 100);
    pushHeading = values[4];
    tag = values[5];
    return 0;
}
