#include "characters/Entity.h"
#include "core/Game.h"
#include "core/files/BoundedReader.h"
#include "level/Level.h"
#include "level/data/LevelData.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <algorithm>

namespace {

// Items, scripts and waypoint columns tried, at most: enough for every path.
constexpr int32_t kItemsTried = 48;
constexpr int32_t kScriptsTried = 16;
constexpr int32_t kColumnsTried = 4;

// What reads the parsed data by index: the script choice, the waypoint
// countdowns and the waypoint graph of the characters' routes.
void exercise(Level& level) {
    LevelData& data = level.levelData;
    for (int32_t kind = -1; kind <= 3; kind++) {
        data.findScript(kind, -1);
        for (int32_t i = 0; i <= std::min(data.scriptCount, kScriptsTried); i++) data.findScript(kind, i);
    }
    const int32_t items = std::min(data.itemCount, kItemsTried);
    for (int32_t i = -1; i <= items; i++)
        for (int32_t column = -1; column <= kColumnsTried; column++) data.resetWaypointCounters(i, column);
    Entity walker;
    walker.level = &level;
    for (int32_t i = -1; i <= items; i++) {
        walker.navItem = i;
        walker.navNextItem = (i + 1) % (items + 1);
        walker.navWaypoint = i % 3 - 1;
        int16_t x, y, z;
        walker.waypointTarget(x, y, z);
        walker.findFreeNeighbourNode();
        walker.nextNodeToward((i + 2) % (items + 1));
        walker.claimWaypoint((i + 3) % (items + 1));
    }
}

// Something placed in the level that may hold one of its items.
bool holdsObjects(const Level& level) {
    if (level.hero || level.levelPropCount > 0) return true;
    for (int32_t count : level.listCounts)
        if (count > 0) return true;
    return false;
}

}  // namespace

int fuzzLevelData(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !game->level) return 0;
    // The level's own data is replaced: nothing placed may hold its items.
    fuzz::forgetSampleLevel();
    Level& level = *game->level;
    if (holdsObjects(level)) level.clear(false);
    BoundedReader in(data, size);
    const bool accepted = level.levelData.read(in) == 0;
    if (accepted) exercise(level);
    level.levelData.release();
    return accepted ? 1 : 0;
}
