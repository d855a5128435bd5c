/*
 * Turns a level item's six values into a box that pushes, and draws that box for debugging. The
 * bounds and the strength are kept in 16.16, while the centre stays in world units.
 */
#include "actors/objects/TriggerVolume.h"

#include "graphics/FixedMath.h"
#include "graphics/Renderer.h"
#include "level/collision/CollisionMath.h"

namespace {

constexpr int32_t kVolumeColours[3][3] = {{0, 127, 255}, {0, 127, 255}, {0, 127, 255}};
constexpr int32_t kHeadingLine = 100;

}  // namespace

TriggerVolume::~TriggerVolume() {}

int32_t TriggerVolume::setBox(int32_t px, int32_t py, int32_t pz, const int16_t values[6]) {
    x = px;
    y = py;
    z = pz;
    // An odd size is one unit larger on the positive side of the centre.
    const int32_t centre[3] = {px, py, pz};
    int32_t* bounds[3][2] = {{&minX, &maxX}, {&minY, &maxY}, {&minZ, &maxZ}};
    for (int i = 0; i < 3; i++) {
        const int32_t size = values[i];
        // A size of 5 around 100 runs from 98 to 103, since 5 / 2 is 2. The subtraction is done in
        // 64 bits so that it cannot overflow.
        const int64_t low = static_cast<int64_t>(centre[i]) - size / 2;
        *bounds[i][0] = worldToFixed(static_cast<int32_t>(low));
        *bounds[i][1] = worldToFixed(static_cast<int32_t>(low + size));
    }
    strength = worldToFixed(values[3]);
    pushHeading = values[4];
    tag = values[5];
    return 0;
}

void TriggerVolume::debugDraw(Renderer& renderer) {
    const int32_t lo[3] = {fixedToWorld(minX), fixedToWorld(minY), fixedToWorld(minZ)};
    const int32_t hi[3] = {fixedToWorld(maxX), fixedToWorld(maxY), fixedToWorld(maxZ)};
    drawSolidBox(renderer, lo, hi, kVolumeColours, true);
    // Half the line in each colour shows which way it pushes.
    int32_t along[2] = {0, -kHeadingLine};
    // At heading 0 the line points toward negative y.
    rotateVector2D(along, pushHeading);
    const Vec3 centre{x, y, z};
    const Vec3 middle{x + along[0] / 2, y + along[1] / 2, z};
    const Vec3 end{x + along[0], y + along[1], z};
    // The half at the centre is white, so the coloured end shows the direction.
    debugDrawLine(renderer, centre, middle, 0xFFFFFFFFu);
    debugDrawLine(renderer, middle, end, 0xFFFF0000u);
}
