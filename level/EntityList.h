// The level's typed lists of entities: list k is an array of entity
// pointers with its count, allocated at its final size by the spawner.
// Inactive entities stay in their list with the live bit clear.
#pragma once

#include <cstdint>

enum EntityListKind : int32_t {
    kListHero = 0,
    kListNpcs = 1,
    kListRopes = 2,
    kListProps = 3,
    kListTimedEntities = 4,
    kListTriggerVolumes = 5,
    kListPlatforms = 6,
    kListPendulums = 7,
    kListStaticObstacles = 8,
};

constexpr int kEntityListCount = 9;
