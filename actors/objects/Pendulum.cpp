#include "actors/objects/Pendulum.h"

#include <cstdlib>

Pendulum::~Pendulum() {}

int32_t degreesToSwingAngle(int32_t degrees) {
    return static_cast<int32_t>(static_cast<uint32_t>(degrees * 4096 / 360) << 16);
}

// The bob's model and the pivot's 16.16 copy come with the pendulum's own
// set-up.
int32_t Pendulum::init(int32_t px, int32_t py, int32_t pz, int32_t chainLinks, int32_t planeFlag,
                       int32_t swingGravity, int32_t, int32_t degrees, int32_t id, int32_t isLethal) {
    x = px;
    y = py;
    z = pz;
    planeHeading = planeFlag ? 1024 : 0;
    angle = degreesToSwingAngle(degrees);
    amplitude = std::abs(angle);
    angularVelocity = 0;
    links = chainLinks;
    length = chainLinks * 20971;
    gravity = swingGravity;
    active = 1;
    swingingBack = 1;
    heading = planeHeading + 1024;
    lethal = static_cast<uint8_t>(isLethal != 0);
    itemIndex = id;
    return 0;
}

// The record keeps, for now, the live flag, position and heading; the
// rest of it comes with the object's motion.
void Pendulum::save(MemoryStream& stream) const { writePlacement(stream); }

void Pendulum::load(MemoryStream& stream) { readPlacement(stream); }
