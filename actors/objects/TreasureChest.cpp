/*
 * Steps a chest through its states, one update at a time, from waiting for the hero to lying open.
 * While he uses the chest, control passes back and forth through his own state: the button press
 * sets HeroUseObject, endWalk() sets HeroUseObjectTimed, and the lid waits until his state reads
 * HeroEndOfUse. init() has to come first, as it fetches the level through which the hero is
 * reached. computeUsePoint() has to run before walk(), since endWalk() puts him on the point
 * stored there. Only the near state can fall back to idle; after the button press the sequence
 * runs forward.
 */
#include "actors/objects/TreasureChest.h"

#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/screens/Input.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelItem.h"

#include <cstdlib>

namespace {

// The prompt shows from 99 below to 19 above and within 399; once shown it
// stays from 120 below to 30 above and within 500.
constexpr int32_t kNearBelow = -99, kNearAbove = 19, kNearDistance = 399;
constexpr int32_t kStayBelow = -120, kStayAbove = 30, kStayDistance = 500;
constexpr int32_t kContextActionRow = 9;
constexpr int32_t kWalkAnimation = 3;
constexpr int32_t kOpenAnimation = 455;
constexpr int32_t kStandAnimation = 1;
constexpr int32_t kLidOpening = 1;
constexpr int32_t kLidOpen = 2;
// The walk's line of sight runs 50 above his feet; a waypoint within 50 is reached.
constexpr int32_t kSightHeight = 50;
constexpr int32_t kWaypointReached = 50;
constexpr int32_t kWalkSpeed = 640;
constexpr int32_t kFaceDistance = 1000;  // sixteenths along the tag's first axis
constexpr uint8_t kCollectibleCount = 5;
constexpr int32_t kFanRadius = 150;
constexpr int32_t kFanRise = 100;

// Height is left out. The callers widen to 64 bits before they subtract, so coordinates far apart
// do not overflow.
int64_t flatDistance(int64_t dx, int64_t dy) { return isqrt64(squaredDistance(dx, dy)); }

// A model object of the chest at its place, animating when it can.
int32_t makeModel(ModelObject*& out, int32_t modelId, int32_t missing, int32_t px, int32_t py, int32_t pz) {
    out = createZeroed<ModelObject>(static_cast<uint16_t>(modelId), 0);
    if (!out) return -1;
    out->alpha = 31;
    out->flags |= kSceneCullBackFaces;
    // The caller chooses the code for a missing model, -2 for the chest and -5 for the marker. The
    // object stays in out even then.
    if (out->setModel(modelId) != 0) return missing;
    out->transform.m[9] = toSixteenths(px);
    out->transform.m[10] = toSixteenths(py);
    out->transform.m[11] = toSixteenths(pz);
    out->flags |= kSceneDirty;
    if (AnimationPlayer* player = out->player) {
        // A negative id is replaced by animation 0; any other animation restarts from time 0.
        const int32_t id = player->animationId >= 0 ? player->animationId : 0;
        player->setAnimation(id, kPlayLoopForward, player->rootMotion);
        player->setTime(0);
        out->flags |= kSceneAnimating;
    }
    return 0;
}

}  // namespace

int32_t TreasureChest::init(LevelItem* chestItem) {
    if (!chestItem) return -1;
    game = gGame;
    // Without a game the level stays null, and update() then does no more than update the two
    // models.
    level = gGame ? gGame->level : nullptr;
    item = chestItem;
    x = chestItem->x;
    y = chestItem->y;
    z = chestItem->z;
    state = kChestIdle;
    setupBytes[0] = 0;
    setupBytes[1] = 31;
    nearTicks = 0;
    waypoint = nullptr;
    // Any nonzero code ends the set-up here, before the marker is made, so marker stays as it was.
    if (const int32_t code = makeModel(chest, kChestModel, -2, x, y, z)) return code;
    return makeModel(marker, kChestMarkerModel, -5, x, y, z);
}

void TreasureChest::closeMessageBox() {
    if (level) level->closeMessage();
}

// Without an animation player the tag keeps the identity matrix below, so the use point is the
// chest's own place and the face point lies along positive x from it.
void TreasureChest::computeUsePoint() {
    // The tag's matrix: 0x4000 = 1.0, the translation in 1/256 world units.
    BoneMatrix tag{{0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000, 0, 0, 0}};
    if (AnimationPlayer* player = chest ? chest->player : nullptr) {
        player->computePose();
        player->tagLocalMatrix(tag, 0, 0, 8);
    }
    usePoint = Vec3{x + (tag.m[9] >> 8), y + (tag.m[10] >> 8), z + (tag.m[11] >> 8)};
    // The shift of 18 drops the 14 fraction bits of the matrix and the 4 of the sixteenths. With
    // 1.0 on the axis, 1000 * 0x4000 >> 18 gives 62 world units.
    auto along = [&](int32_t k) { return static_cast<int32_t>((int64_t{kFaceDistance} * tag.m[k]) >> 18); };
    facePoint = Vec3{usePoint.x + along(0), usePoint.y + along(1), usePoint.z + along(2)};
}

LevelItem* TreasureChest::itemAt(int32_t index) const {
    const LevelData* data = level ? &level->levelData : nullptr;
    if (!data || !data->items || index < 0 || index >= data->itemCount) return nullptr;
    return &data->items[index];
}

LevelItem* TreasureChest::nearestReachableWaypoint() const {
    const Hero* hero = level ? level->hero : nullptr;
    if (!hero || !item || !item->listB) return nullptr;
    LevelItem* best = nullptr;
    int64_t bestDistance = 0;
    const int32_t sight = worldToFixed(hero->z + kSightHeight);
    for (int32_t k = 0; k < item->countB; k++) {
        LevelItem* candidate = itemAt(item->listB[k]);
        if (!candidate) continue;
        const int64_t d = flatDistance(int64_t{candidate->x} - hero->x, int64_t{candidate->y} - hero->y);
        // Tested before the segment, so only a nearer candidate costs a collision query. Of two
        // equally near ones the first listed wins.
        if (best && d >= bestDistance) continue;
        CollisionHit hit{};
        const Vec3 from{worldToFixed(hero->x), worldToFixed(hero->y), sight};
        // Both ends lie at the hero's sight height, so the waypoint's own z plays no part.
        const Vec3 to{worldToFixed(candidate->x), worldToFixed(candidate->y), sight};
        // Without a collision world every candidate counts as visible.
        if (level->collision && level->collision->intersectSegment(from, to, hit)) continue;
        best = candidate;
        bestDistance = d;
    }
    return best;
}

void TreasureChest::endWalk() {
    Hero& hero = *level->hero;
    // He is placed outright, however far from the use point the walk ended.
    hero.physPosition = worldToFixed(usePoint);
    for (int32_t& v : hero.velocity) v = 0;
    // Angles run 4096 to the turn. The bearing counts from positive x and the heading is a quarter
    // turn, 1024, further on: a bearing of 3500 gives (3500 + 1024) & 4095 = 428.
    hero.facing = hero.targetHeading = (atan2Fixed(facePoint.x - usePoint.x, facePoint.y - usePoint.y) + 1024) & 4095;
    hero.setAnimation(kOpenAnimation, kPlayLoopForward);
    hero.setState(HeroUseObjectTimed);
    if (marker) marker->flags &= ~kSceneAnimating;
    if (chest) chest->flags &= ~kSceneAnimating;
    state = kChestHeroOpening;
}

void TreasureChest::walk() {
    Hero& hero = *level->hero;
    // Chosen once per walk. Later ticks follow the chain through the first entry of each
    // waypoint's listB, with no further sight test.
    if (!waypoint) waypoint = nearestReachableWaypoint();
    // With nowhere to walk to he steps onto the spot at once.
    if (!waypoint) {
        endWalk();
        return;
    }
    if (flatDistance(int64_t{waypoint->x} - hero.x, int64_t{waypoint->y} - hero.y) <= kWaypointReached) {
        // A waypoint without a valid first link is the end of the chain.
        LevelItem* next = waypoint->countB > 0 && waypoint->listB ? itemAt(waypoint->listB[0]) : nullptr;
        if (!next) {
            endWalk();
            return;
        }
        waypoint = next;
    }
    // He is aimed afresh every tick, already at the next waypoint when one was just reached.
    const int32_t bearing = atan2Fixed(waypoint->x - hero.x, waypoint->y - hero.y);
    hero.facing = hero.targetHeading = (bearing + 1024) & 4095;
    const int64_t step = int64_t{kWalkSpeed} * hero.speedFactor;
    // The cosine has 4096 for 1.0, so at bearing 0 the result is 4096 * 640 * speedFactor >> 16,
    // or 40 * speedFactor. The 64-bit step keeps the product from overflowing.
    hero.velocity[0] = static_cast<int32_t>((cosFixed(bearing) * step) >> 16);
    hero.velocity[1] = static_cast<int32_t>((sinFixed(bearing) * step) >> 16);
}

void TreasureChest::throwCollectibles() {
    const int32_t n = nearTicks;
    PropPool* pool = level ? level->propPool : nullptr;
    // With n at 1 the step would divide by zero. Without a pool nothing is thrown, yet the chest
    // still ends open.
    if (n > 1 && pool) {
        // A half fan on the chest's negative-y side.
        const int32_t step = 2048 / (n - 1);
        for (int32_t k = 0; k < n; k++) {
            // Five collectibles give a step of 512 and angles from 2048 to 4096: the first flies
            // to x - 150, the third to y - 150, the last to x + 150.
            const int32_t a = 2048 + k * step;
            pool->spawnFlyingCollectible(x, y, z, x + ((cosFixed(a) * kFanRadius) >> 12),
                                         y + ((sinFixed(a) * kFanRadius) >> 12), z + kFanRise);
        }
    }
    nearTicks = 0;
    state = kChestOpen;
}

void TreasureChest::update() {
    Hero* hero = level ? level->hero : nullptr;
    if (hero) {
        const int64_t d = flatDistance(int64_t{hero->x} - x, int64_t{hero->y} - y);
        const int64_t h = int64_t{hero->z} - z;
        switch (state) {
            case kChestIdle:
                if (h >= kNearBelow && h <= kNearAbove && d <= kNearDistance) {
                    state = kChestHeroNear;
                    nearTicks = 0;
                    closeMessageBox();
                }
                break;
            case kChestHeroNear:
                // The count is a byte and wraps from 255 to 0 if he lingers.
                nearTicks++;
                // These limits are wider than those for entering, so a hero on the edge does not
                // switch the prompt on and off. At 450 he keeps a prompt already shown but does
                // not bring one up.
                if (h < kStayBelow || h > kStayAbove || d > kStayDistance) {
                    level->promptIconRequested = -1;
                    state = kChestIdle;
                } else if (isActionPressed(kContextActionRow)) {
                    hero->setState(HeroUseObject);
                    hero->setAnimation(kWalkAnimation, kPlayLoopForward);
                    for (int32_t& v : hero->velocity) v = 0;
                    // Makes walk() search from where he stands now instead of using a waypoint
                    // left from before. Its first call comes with the next update.
                    waypoint = nullptr;
                    computeUsePoint();
                    state = kChestHeroWalking;
                }
                break;
            case kChestHeroWalking: walk(); break;
            case kChestHeroOpening:
                if (hero->state == HeroEndOfUse) {
                    if (AnimationPlayer* player = chest ? chest->player : nullptr) {
                        player->setAnimation(kLidOpening, kPlayLoopForward, player->rootMotion);
                        player->setTime(0);
                    }
                    state = kChestLidOpening;
                }
                break;
            case kChestLidOpening: {
                AnimationPlayer* player = chest ? chest->player : nullptr;
                // A nonzero return from advance() is taken as the end of the lid's animation.
                // Without a player this stage passes at once.
                if (!player || player->advance(1) != 0) {
                    if (player) player->setAnimation(kLidOpen, kPlayLoopForward, player->rootMotion);
                    // Set before the state changes, because throwCollectibles() reads it on the
                    // next update as its count.
                    nearTicks = kCollectibleCount;
                    hero->setAnimation(kStandAnimation, kPlayLoopForward);
                    hero->setState(HeroStand);
                    state = kChestThrowing;
                }
                break;
            }
            case kChestThrowing: throwCollectibles(); break;
            // An open chest ends up here on every update, so it cannot be opened again unless
            // init() resets it.
            default: break;
        }
    }
    if (marker) marker->update();
    if (chest) chest->update();
}
