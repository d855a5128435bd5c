// The hero's creation for a level: list 0, his spawn, model and
// attachments, his start point and the footprints he leaves.
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

namespace {

constexpr int32_t kLevelItemStart = 6;  // LevelItem type of the hero's start point


// The late-level byte: from level 7 on, except level 9's missions 2 and 3.
bool lateLevel(int32_t level, int32_t mission) {
    return level >= 7 && !(level == 9 && (mission == 2 || mission == 3));
}

}  // namespace

int32_t Level::createHero() {
    lists[kListHero] = allocZeroedArray<Entity*>(1);
    if (!lists[kListHero]) return -9;
    listCounts[kListHero] = 1;

    hero = createZeroed<Hero>();
    lists[kListHero][0] = hero;
    if (!hero) return -1;
    if (hero->spawn() < 0) return -1;
    const int32_t loaded = hero->loadModel(0);
    hero->variant = 0;
    hero->firstDrawnPart = 0;
    hero->endDrawnPart = 1;
    if (loaded < 0) return -1;

    const int32_t levelNumber = game ? game->currentLevel : -1;
    const int32_t mission = game ? game->currentMission : 0;
    hero->pendingFightAction = -1;
    hero->areaFlag = lateLevel(levelNumber, mission) ? 1 : 0;
    hero->listIndex = kListHero;
    hero->listSlot = 0;
    hero->classMask = -1;
    // He owns no sword until the level gives him one.
    hero->itemCounts[kItemSword] = -1;

    // The first attachment is shown from level 8 mission 2 on.
    const int32_t firstBone = (levelNumber == 8 && mission >= 2) || levelNumber > 8 ? 5 : -1;
    const int32_t attachments[5][3] = {{42, 0, firstBone}, {17, 3, -1}, {148, 4, -1}, {147, 5, -1}, {146, 6, -1}};
    for (const auto& a : attachments) {
        const int32_t r = hero->attachEntity(a[0], a[1], a[2]);
        if (r < 0) return r;
    }

    // The first start item, else item 0; a level without items starts him
    // at the origin.
    const LevelItem* start = nullptr;
    for (int32_t i = 0; levelData.items && i < levelData.itemCount && !start; i++)
        if (levelData.items[i].type == kLevelItemStart) start = &levelData.items[i];
    if (!start && levelData.items && levelData.itemCount > 0) start = &levelData.items[0];
    hero->x = start ? start->x : 0;
    hero->y = start ? start->y : 0;
    hero->z = start ? start->z : 0;
    hero->physPosition = Vec3{worldToFixed(hero->x), worldToFixed(hero->y), worldToFixed(hero->z)};
    hero->heading = 1024;

    if (AnimationPlayer* player = hero->setAnimation(1, kPlayForward | kPlayLoop)) player->setTime(0);

    if (footprints) footprints->releaseCounters();
    destroyZeroed(footprints);
    footprints = createZeroed<FootprintTrail>();
    return footprints ? 0 : -111;
}
