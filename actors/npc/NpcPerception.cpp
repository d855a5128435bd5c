// How the character sees and hears the hero and the noises of the others,
// how its awareness rises and falls by them, the hero's provocation, the
// alert of the levelled fighters nearby, and the search for its marker.
#include "actors/npc/Npc.h"

#include "characters/hero/Hero.h"
#include "graphics/FixedMath.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelItem.h"
#include "level/scripts/ScriptCommands.h"
#include "level/update/AlarmState.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace {

// The height limit comes before the flat distance in perceive and binds sight and hearing alike: a
// difference of 374 passes, 375 does not.
constexpr int32_t kSightHeight = 374;
// The reaches are kept squared so they compare with a squared distance without taking a root.
// Hearing's 300 units lie inside sight's 600.
constexpr int64_t kSightReachSquared = 600 * 600;
constexpr int64_t kHearingReachSquared = 300 * 300;
// Either side of the facing that counts as seen: a quarter turn, inclusive.
constexpr int32_t kSightArc = 1024;
constexpr int32_t kPanicTicks = 300;

// Noise kinds.
constexpr int32_t kNoiseSuspicious = 0;
constexpr int32_t kNoiseShout = 1;
constexpr int32_t kNoiseDying = 2;
constexpr int32_t kNoiseHeardSuspicious = 3;
constexpr int32_t kNoiseStruck = 4;

constexpr int32_t kUnaware = 0;
constexpr int32_t kSuspicious = 1;
constexpr int32_t kAlarmed = 2;
constexpr int32_t kNoticeSuspicion = 30;
constexpr int32_t kForgetTicks = 40;
// Watch mode: the suspicion that notices a hero heard, seen by an unaware
// and by a suspicious or alarmed watcher, and the ticks to drop a level.
constexpr int32_t kWatchHeardNotice = 15;
constexpr int32_t kWatchSeenNoticeUnaware = 40;
constexpr int32_t kWatchSeenNotice = 35;
constexpr int32_t kWatchForgetTicks = 15;

// The provocation's reach: 200 units on x and y, under 150 in height.
constexpr int64_t kProvokeReachSquared = 200 * 200;
constexpr int32_t kProvokeHeight = 150;

constexpr int16_t kMarkerItemType = 1;

bool oneOf(int32_t v, std::initializer_list<int32_t> list) {
    for (int32_t e : list)
        if (e == v) return true;
    return false;
}

// One level up on a notice: suspicious becomes alarmed, anything else suspicious.
int32_t raised(int32_t awareness) { return awareness == kSuspicious ? kAlarmed : kSuspicious; }

bool alarmRunning(const Level* level) { return level && level->alarm && level->alarm->alarmPercent() != 0; }

// A marker point that a character may take.
bool isFreeMarker(const LevelItem* item) {
    return item && item->type == kMarkerItemType && !(item->flags & kItemDisabled);
}

}  // namespace

// Returns 1 when the point is seen, 2 when it is only heard and 0 otherwise. Sight is tested
// first, so a point within the arc gives 1 whatever hearing says, and callers that pass hearing as
// 0 can only get 0 or 1.
int32_t Npc::perceive(int32_t px, int32_t py, int32_t pz, int32_t hearing) {
    const bool watching = (flags & kEntityWatching) != 0;
    if (watching && !(drawnThisFrame && nearHero)) return 0;
    const int64_t dz = static_cast<int64_t>(pz) - z;
    if (dz > kSightHeight || dz < -kSightHeight) return 0;
    // The differences are taken in 64 bits so far coordinates cannot wrap. The later casts to 32
    // bits lose nothing, because the reach test has by then held both to 600.
    const int64_t dx = static_cast<int64_t>(px) - x, dy = static_cast<int64_t>(py) - y;
    const int64_t squared = squaredDistance(dx, dy);
    if (squared > kSightReachSquared) return 0;
    // A turn is 4096 steps. The mask and the fold below bring the offset to -2047..2048, so the
    // arc works across zero: a bearing of 50 with a heading of 4000 gives 146, and the reverse
    // gives 3950, folded to -146.
    int32_t off = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024 - heading) & 4095;
    if (off > 2048) off -= 4096;
    if (off >= -kSightArc && off <= kSightArc) return 1;
    // Outside the arc a watcher hears as far as it sees, while the others need the shorter reach.
    return hearing && (watching || squared <= kHearingReachSquared) ? 2 : 0;
}

// Splits the work by class: a civilian only looks for deaths and never reaches the awareness code,
// a living guard goes on to updateAwareness, and other classes do nothing here.
void Npc::scanNoises() {
    const AlarmState* alarm = level ? level->alarm : nullptr;
    if (classMask == kNpcCivilian) {
        if (!alarm) return;
        for (int32_t i = 0; i < alarm->count && i < kNoiseLimit; i++) {
            const NoiseEvent& n = alarm->noises[i];
            // The ticks are set, not added, so several deaths in view still give 300, and a death
            // still listed on a later call starts the count afresh.
            if (n.kind == kNoiseDying && perceive(n.x, n.y, n.z, 0) == 1) panicTicks = kPanicTicks;
        }
        return;
    }
    if ((classMask == kNpcSwordGuard || classMask == kNpcProvokableGuard) && health > 0 && !isDeadOrDyingState(state))
        updateAwareness();
}

// Noises are tallied first, then the hero is sensed, then suspicion may be forgotten. The tallied
// points are applied last, so a fresh noise outweighs forgetting in the same call.
void Npc::updateAwareness() {
    if (flags & kEntityWatching) {
        updateAwarenessMode();
        return;
    }
    if (classMask == kNpcProvokableGuard) return;
    if (calm) {
        unseenTicks = 0;
        awareness = kUnaware;
        return;
    }

    bool alarmHeard = false;
    int32_t alarmPoints = 0, suspicionPoints = 0;
    if (const AlarmState* alarm = level ? level->alarm : nullptr) {
        for (int32_t i = 0; i < alarm->count && i < kNoiseLimit; i++) {
            const NoiseEvent& n = alarm->noises[i];
            // A shout needs no line of sight, but it only has effect below if the hero is
            // perceived in the same call.
            if (n.kind == kNoiseShout) {
                alarmHeard = true;
                continue;
            }
            if (perceive(n.x, n.y, n.z, 0) != 1) continue;
            // Each noise acts on the awareness left by the one before. Two deaths seen by an
            // unaware guard make it suspicious, then add an alarm point, and it ends alarmed.
            if (n.kind == kNoiseSuspicious) awareness = kSuspicious;
            else if (n.kind == kNoiseDying && awareness == kUnaware) awareness = kSuspicious;
            else if (n.kind == kNoiseDying) alarmPoints++;
            else if (n.kind == kNoiseHeardSuspicious) suspicionPoints++;
            else if (n.kind >= kNoiseStruck) alarmPoints++;
        }
    }
    if (alarmRunning(level)) alarmHeard = true;

    const Hero* hero = level ? level->hero : nullptr;
    const bool hearing = hero && !oneOf(hero->state, {HeroStand, HeroWalk, HeroFightStand});
    const bool perceived = hero && !(hero->modeFlags & kHeroBlending) &&
                           perceive(fixedToWorld(hero->physPosition.x), fixedToWorld(hero->physPosition.y),
                                    fixedToWorld(hero->physPosition.z), hearing ? 1 : 0) != 0;
    if (!perceived) {
        unseenTicks++;
        // No state equals -1, so the hero's state counts as new when he is next perceived.
        lastHeardHeroState = -1;
    } else {
        const int32_t s = hero->state;
        // Rule 0 keeps suspicion at zero, so mere presence never builds a notice. Rule 1 ignores a
        // standing or walking hero, rule 2 only a standing one. From zero, the 31st counted call
        // passes the limit of 30.
        if (hearingRule == 0) suspicion = 0;
        else if (hearingRule == 1 && s != HeroStand && s != HeroWalk) suspicion++;
        else if (hearingRule == 2 && s != HeroStand) suspicion++;
        if (suspicion > kNoticeSuspicion) {
            suspicion = 0;
            unseenTicks = 0;
            awareness = raised(awareness);
        }
        // The script runs on the first perception only, as -1 then bars it.
        if (noticeScript > 0) {
            if (level) level->runScript(noticeScript, 0, 0);
            noticeScript = -1;
        }
        // A walking hero lets the count run on as if he were unseen, so a suspicious guard can
        // forget him in plain view.
        unseenTicks = s == HeroWalk ? unseenTicks + 1 : 0;
        if (oneOf(s, {42, 43, 44, 58, 80})) {
            unseenTicks = 0;
            awareness = raised(awareness);
        }
        if (alarmHeard || alwaysAlarmed) {
            awareness = kAlarmed;
            unseenTicks = 0;
        } else if (s != lastHeardHeroState) {
            // Remembering the state makes it score once on entry rather than on every tick it
            // lasts.
            lastHeardHeroState = s;
            if (oneOf(s, {11, 30, 35, 41, 95})) suspicionPoints++;
            else if (oneOf(s, {32, 45, 59, 100})) alarmPoints++;
        }
    }

    if (!isInCombatMode() && awareness == kSuspicious && unseenTicks > kForgetTicks) {
        awareness = kUnaware;
        unseenTicks = 0;
        suspicion = 0;
    }
    if (alarmPoints) awareness = kAlarmed;
    else if (suspicionPoints) awareness = awareness == kUnaware ? kSuspicious : kAlarmed;
}

// Reads no noises: suspicion climbs while the hero is sensed and drains by one a call while he is
// not.
void Npc::updateAwarenessMode() {
    const Hero* hero = level ? level->hero : nullptr;
    const int32_t s = hero ? hero->state : -1;
    const bool hearing = !oneOf(s, {0, 3, 15, 16, 17, 19, 22, 23, 24, 32, 33, 39, 59, 60, 61, 62, 63});
    const int32_t sensed = hero && !(hero->modeFlags & kHeroBlending)
                               ? perceive(fixedToWorld(hero->physPosition.x), fixedToWorld(hero->physPosition.y),
                                          fixedToWorld(hero->physPosition.z), hearing ? 1 : 0)
                               : 0;
    if (sensed == 0) {
        unseenTicks++;
        lastHeardHeroState = -1;
        if (suspicion > 0) suspicion--;
    } else {
        const bool seen = sensed == 1;
        if (seen || (s != HeroStand && s != HeroWalk)) suspicion++;
        // An unaware watcher notices a heard hero as soon as it has any suspicion, so the heard
        // limit of 15 only matters to one already suspicious or alarmed.
        const bool atOnce = !seen && awareness == kUnaware && suspicion > 0;
        const int32_t threshold = !seen ? kWatchHeardNotice
                                  : awareness == kUnaware ? kWatchSeenNoticeUnaware
                                                          : kWatchSeenNotice;
        if (atOnce || suspicion > threshold) {
            suspicion = 0;
            unseenTicks = 0;
            // A calm watcher goes no higher than suspicious here, though the running alarm below
            // still makes it alarmed.
            awareness = awareness == kSuspicious && !calm ? kAlarmed : kSuspicious;
        }
        if (noticeScript > 0) {
            if (level) level->runScript(noticeScript, 0, 0);
            noticeScript = -1;
        }
        if (alarmRunning(level) || alwaysAlarmed) {
            awareness = kAlarmed;
            unseenTicks = 0;
        }
    }

    if (isInCombatMode()) return;
    // Dropping a level zeroes the count, so the next test cannot fire in the same call. An alarmed
    // watcher left alone needs 16 unseen calls to become suspicious and 16 more to become unaware.
    if (awareness == kAlarmed && unseenTicks > kWatchForgetTicks && classMask != kNpcProvokableGuard) {
        awareness = kSuspicious;
        suspicion = 0;
        unseenTicks = 0;
    }
    if (awareness == kSuspicious && unseenTicks > kWatchForgetTicks) {
        awareness = kUnaware;
        suspicion = 0;
        unseenTicks = 0;
    }
}

int32_t Npc::provokeByHero() {
    if (state != kNpcIdle && state != kNpcFacing && state != kNpcArcherReady) return 0;
    if ((flags & kEntityWatching) && !alarmRunning(level)) return 0;
    const Hero* hero = level ? level->hero : nullptr;
    if (!hero) return 0;
    const int64_t dx = static_cast<int64_t>(hero->x) - x, dy = static_cast<int64_t>(hero->y) - y;
    const int64_t dz = static_cast<int64_t>(hero->z) - z;
    if (squaredDistance(dx, dy) > kProvokeReachSquared || dz >= kProvokeHeight || dz <= -kProvokeHeight) return 0;
    setController(kControllerCombatGroup);
    // The bow is lowered first.
    if (attachmentBones && attachmentCount > 0 && attachmentBones[0] != kHiddenBone) startLookout();
    // With this class, updateAwareness no longer returns early for the guard outside watch mode,
    // and a watching one can drop from alarmed.
    classMask = kNpcSwordGuard;
    flags |= kEntityProvoked;
    return 1;
}

// Each fighter judges the point with its own sight, so one facing away or out of reach is not
// roused.
void Npc::alertKind64Near(int32_t px, int32_t py, int32_t pz) {
    if (!level) return;
    Entity** npcs = level->lists[kListNpcs];
    for (int32_t i = 0; npcs && i < level->listCounts[kListNpcs]; i++) {
        Npc* other = static_cast<Npc*>(npcs[i]);
        if (!other || other == this || !other->isActive() || other->classMask != kNpcLevelledFighter) continue;
        if (other->perceive(px, py, pz, 0) == 1) other->setController(kControllerCombatGroup);
    }
}

int32_t Npc::seekMarker() {
    if (behaviourMode == 1 || !level) return 0;
    LevelItem* found = nullptr;
    // The markers its own item lists, in order; an index outside the level's
    // items names none.
    if (const LevelItem* own = scriptItem(*level, navItem); own && own->listB)
        for (int32_t k = 0; k < own->countB && !found; k++)
            if (LevelItem* item = scriptItem(*level, own->listB[k]); isFreeMarker(item)) found = item;
    // Only when its own list gives nothing is the whole level searched, and then only claimed
    // markers count. The first in item order wins, not the nearest.
    for (int32_t i = 0; !found && level->levelData.items && i < level->levelData.itemCount; i++) {
        LevelItem* item = &level->levelData.items[i];
        if (isFreeMarker(item) && (item->flags & kItemClaimed)) found = item;
    }
    // The distance is measured only when the choice changes, so it stays as it was at that moment
    // while the character moves. The heading below is renewed on every successful call.
    if (found != marker) {
        marker = found;
        // A marker farther than 32 bits hold reads as far as none.
        markerDistance = found ? static_cast<int32_t>(std::min<int64_t>(
                                     isqrt64(squared2D(wrapSub(found->x, x), wrapSub(found->y, y))),
                                     std::numeric_limits<int32_t>::max()))
                               : std::numeric_limits<int32_t>::max();
    }
    if (!marker) return 0;
    heading = (atan2Fixed(wrapSub(marker->x, x), wrapSub(marker->y, y)) + 1024) & 4095;
    return 1;
}
