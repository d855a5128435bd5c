#include "frontend/menus/LevelSelectScreen.h"

const int32_t MissionCountTable[kMissionCountLevels] = {0, 4, 3, 4, 3, 3, 3, 3, 4, 4, 3, 3, 3, 1, 1, 1};
