// The level objects of level 1: on the square's west side a lift on three
// path items with its slab, a zone whose script drops a bomb, and a chest
// with a waypoint in front of it; by the north wall a hanging rope between
// the hook's gallows and the east end, and east of them a harmless pendulum.
#pragma once

#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/LevelDataWriter.h"

#include <vector>

// The lift's slab, a scenery model that the lift carries.
constexpr uint16_t kSampleLiftModel = 320;

// The objects' scenery placements: the lift's slab.
std::vector<ScenePlacement> levelObjectPlacements();
// Appends the objects' items and scripts to the level's data; the
// objects' placements follow the town's first `townPlacements`.
void addLevelObjects(LevelDataFile& data, int16_t townPlacements);
// Appends the lift's collision box, moved by (dx, dy) with the town.
void addLevelObjectBoxes(CollisionBlock& block, int32_t dx, int32_t dy);

// Where the objects stand (world units), for the play checks.
// The rope hangs by the north wall, its top 3.5 m up, under the default
// camera's view of the hero standing by it or running at it.
constexpr int16_t kSampleRopeX = 2200, kSampleRopeY = 3850, kSampleRopeZ = 350;
// The lift stands in the square's south-west, well away from the way
// painted to the steps: ridden up beside it, he would seem from behind to
// stand on the way.
constexpr int16_t kSampleLiftX = 500, kSampleLiftY = 700;
// Its 1.2 m slab rises 2 m, slides 2 m along +y and comes back down.
constexpr int16_t kSampleLiftRise = 200, kSampleLiftSlide = 200;
// The pendulum swings along x against the north wall, where nobody gets
// behind it, its board over the heads of those who stand under it. It
// hangs 1.1 m out from the wall, so that the way it knocks him along
// passes its gallows' posts, and midway between the east end zone and the
// east wall, the open ground that a knock carries him over either way.
constexpr int16_t kSamplePendulumX = 3430, kSamplePendulumY = 3840, kSamplePendulumZ = 350;
constexpr int16_t kSampleBombZoneX = 500, kSampleBombZoneY = 2000;
constexpr int16_t kSampleChestX = 800, kSampleChestY = 2400;
