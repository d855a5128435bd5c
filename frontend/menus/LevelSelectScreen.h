// The replay of a level and mission already reached; for now its back closes it.
#pragma once

#include "core/screens/MenuScreen.h"

#include <cstdint>

// Missions per level 0 to 15.
constexpr int32_t kMissionCountLevels = 16;
extern const int32_t MissionCountTable[kMissionCountLevels];

class LevelSelectScreen : public MenuScreen {
public:
    explicit LevelSelectScreen(Game* game) : MenuScreen(game) {}
};
