// Whom the hero fights and how the pair stands: the opponent search with
// its priorities, the hook's lock-on, the calm check, the ranged target,
// facing and spacing, and the fight states' root motion.
#include "characters/hero/HeroFight.h"

#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Used when a caller of findOpponent passes -1 as the range.
constexpr int32_t kDefaultRange = 200;
// Kinds that count as a fighter near the hero, and those the search passes by.
constexpr int32_t kFighterKinds = 0x43E;
// A character with either of these bits is never picked, whatever its other bits say.
constexpr int32_t kUnfoughtKinds = 0xC0;
constexpr int32_t kGuardKinds = 0x436;
// 400 squared, compared without a root; a fighter at exactly 400 units does not count.
constexpr int64_t kFighterNearSquared = 160000;
// The calm check: how far a fight counts, and the calm frames before the sword goes away.
constexpr int32_t kCalmReach = 1500;
// The count must exceed this, so the 49th calm frame in a row raises the request.
constexpr int32_t kCalmFrames = 48;
// The ranged target.
constexpr int32_t kRangedKinds = 0x45A;
// 600 squared; it cuts the corners off the 600-unit box tested before it.
constexpr int64_t kRangedReachSquared = 360000;
// The hook's lock-on: no nearer than 223 units.
constexpr int64_t kLockOnNearest = 49729;

// Live, in play, with health and not dying.
bool isStanding(const Npc& c) {
    return c.isActive() && c.health > 0 && !isDeadOrDyingState(c.state);
}

// The box test rejects far characters before anything is squared. Both tests include the edge, so
// a distance of exactly `reach` is within.
bool within(int64_t dx, int64_t dy, int64_t reach) {
    return std::llabs(dx) <= reach && std::llabs(dy) <= reach && squaredDistance(dx, dy) <= reach * reach;
}

// Wraps a difference of headings to -2048..2047, so that its size can be held against an arc: 4000
// becomes -96, and an exact half turn becomes -2048.
int32_t signedTurn(int32_t a) {
    const int32_t d = a & 4095;
    return d >= 2048 ? d - 4096 : d;
}

// A vector of world units turned by a heading, rounded.
void turnRounded(int64_t& x, int64_t& y, int32_t h) {
    // Sine and cosine carry 12 fraction bits, so adding 2048, half a unit, before the shift rounds
    // to the nearest. Both results are computed before x is overwritten, because ty still needs
    // the old x.
    const int64_t s = sinFixed(h), c = cosFixed(h);
    const int64_t tx = (x * c - y * s + 2048) >> 12, ty = (x * s + y * c + 2048) >> 12;
    x = tx;
    y = ty;
}

}  // namespace

// Keeps the current opponent while he is attackable and in melee range, without testing arc or
// sight again. Otherwise the highest priority wins; distance only decides who is admitted, not who
// ranks first.
Npc* Hero::findOpponent(Character* current, int32_t range, int32_t arc) {
    if (Npc* kept = asNpc(current); kept && kept->isAttackable() && kept->isInMeleeRange(*this)) return kept;
    if (range == -1) range = kDefaultRange;
    Level* lv = level;
    Entity** list = lv ? lv->lists[kListNpcs] : nullptr;
    if (!list) return nullptr;
    Npc* best = nullptr;
    int32_t bestPriority = -1;
    bool fighterNear = false;
    for (int32_t i = 0; i < lv->listCounts[kListNpcs]; i++) {
        Npc* c = static_cast<Npc*>(list[i]);
        if (!c || !isStanding(*c) || isKind(*c, kUnfoughtKinds) || (c->flags & kEntityInvulnerable)) continue;
        const int64_t dx = static_cast<int64_t>(c->x) - x, dy = static_cast<int64_t>(c->y) - y;
        const int64_t dz = static_cast<int64_t>(c->z) - z;
        // This box caps every range: a caller asking for 800 still gets nobody more than 400 units
        // away on either axis.
        if (std::llabs(dz) > 150 || std::llabs(dx) > 400 || std::llabs(dy) > 400) continue;
        // Noted before the arc and sight tests, so a fighter behind the hero still keeps him from
        // picking a civilian later in the list.
        if (isKind(*c, kFighterKinds) && squaredDistance(dx, dy) < kFighterNearSquared) fighterNear = true;

        int32_t priority = 0;
        // A foe on the ground or stunned must be within 200 units whatever range was asked for,
        // and starts at priority 300, above the fixed 130 and 200 given below.
        const bool down = (c->state == kNpcKnockedDown && c->stateTimer != 0) || c->state == kNpcStunned ||
                          c->state == kNpcDown;
        if (down) {
            if (!within(dx, dy, 200)) continue;
            priority = 300;
        } else if (!within(dx, dy, isKind(*c, kNpcHeavyFighter) ? 300 : range)) {
            continue;
        }
        if (!c->isAttackable()) continue;
        // An arc of 2048 is half a turn to each side and so covers the whole circle; the test is
        // then skipped. 512 admits 45 degrees to either side.
        if (arc < 2048 && std::abs(signedTurn(bearingTo(*this, *c) - heading)) > arc) continue;
        // A sword guard ranks by skill: skill 5 gives 105, below the 130 of the other guards, and
        // from skill 31 on he outranks them. Taking the maximum keeps the 300 of a downed foe.
        if (isKind(*c, kGuardKinds)) priority = std::max(priority, isKind(*c, kNpcSwordGuard) ? c->skill + 100 : 130);
        if (isKind(*c, kNpcProvokableGuard)) priority = std::max(priority, 200);
        if (isKind(*c, kNpcCivilian) && fighterNear) continue;
        // Equal priority does not replace the earlier find, so the first in the list wins. The
        // sight test comes last and runs just for characters who would take the lead.
        if (priority <= bestPriority || canSee(*c, 150) != 0) continue;
        best = c;
        bestPriority = priority;
    }
    return best;
}

// Judges only the one opponent the search returns; if he fails a test below, no second choice is
// tried. Passing null as the current opponent forces a fresh search.
Npc* Hero::findLockOnTarget() {
    if (!areaFlag) return nullptr;
    Npc* o = findOpponent(nullptr, 800, 512);
    if (!o) return nullptr;
    const bool lockState = state == HeroStand || state == HeroWalk || state == HeroRun || state == HeroFightStand ||
                           state == HeroFightWalk || state == HeroFightRun;
    if (!lockState) return nullptr;
    const int64_t dx = static_cast<int64_t>(o->x) - fixedToWorld(physPosition.x);
    const int64_t dy = static_cast<int64_t>(o->y) - fixedToWorld(physPosition.y);
    if (squaredDistance(dx, dy) < kLockOnNearest) return nullptr;
    // The whole mask is compared, not a single bit, so a character with a further kind bit does
    // not qualify. Sword guards qualify up to skill 2, provokable guards at any skill.
    if (o->classMask == kNpcSwordGuard && o->skill <= 2) return o;
    return o->classMask == kNpcProvokableGuard ? o : nullptr;
}

// Besides answering, it counts calm frames, so it has to run once per frame. The count ends in
// weaponDrawSync = 1, which the fight run takes as its cue to put the sword away.
int32_t Hero::isFightNearby() {
    if (opponent) {
        counterFrames = 0;
        return 1;
    }
    // Only standing or running with the sword out lets the count build up; in other states it
    // starts again at each call.
    if (!isWeaponDrawn() || (state != HeroFightStand && state != HeroFightRun)) counterFrames = 0;
    Level* lv = level;
    Entity** list = lv ? lv->lists[kListNpcs] : nullptr;
    for (int32_t i = 0; list && i < lv->listCounts[kListNpcs]; i++) {
        const Npc* c = static_cast<const Npc*>(list[i]);
        if (!c || !isStanding(*c)) continue;
        const int64_t dx = static_cast<int64_t>(c->x) - x, dy = static_cast<int64_t>(c->y) - y;
        const int64_t dz = static_cast<int64_t>(c->z) - z;
        if (std::llabs(dz) > 150 || std::llabs(dx) > kCalmReach || std::llabs(dy) > kCalmReach) continue;
        if (!c->isInCombatMode()) continue;
        counterFrames = 0;
        return 1;
    }
    if (++counterFrames > kCalmFrames) weaponDrawSync = 1;
    return 0;
}

// Turns only targetHeading, and leaves it as it was when nobody qualifies. It does nothing outside
// HeroRangedAim, so callers must set that state first.
void Hero::findRangedTarget() {
    if (state != HeroRangedAim || !level || !level->lists[kListNpcs]) return;
    const Npc* nearest = nullptr;
    int64_t nearestSquared = 0;
    for (int32_t i = 0; i < level->listCounts[kListNpcs]; i++) {
        const Npc* c = static_cast<const Npc*>(level->lists[kListNpcs][i]);
        if (!c || !isStanding(*c) || !c->nearHero || !c->drawnThisFrame || !isKind(*c, kRangedKinds)) continue;
        const int64_t dx = static_cast<int64_t>(c->x) - x, dy = static_cast<int64_t>(c->y) - y;
        const int64_t dz = static_cast<int64_t>(c->z) - z;
        if (std::llabs(dz) > 150 || std::llabs(dx) > 600 || std::llabs(dy) > 600) continue;
        const int64_t d2 = squaredDistance(dx, dy);
        // On equal distance the earlier character in the list is kept.
        if (d2 > kRangedReachSquared || (nearest && d2 >= nearestSquared)) continue;
        nearest = c;
        nearestSquared = d2;
    }
    if (nearest) targetHeading = bearingTo(*this, *nearest);
}

void Hero::faceEachOther(Character& other) {
    const int32_t bearing = bearingTo(*this, other);
    facing = heading = targetHeading = bearing;
    // Half a turn from the hero's bearing, wrapped into 0..4095: a bearing of 1000 gives the other
    // 3048.
    other.heading = (bearing - 2048) & 4095;
}

// The other character's pairedMove decides the spacing: 15 puts the hero at the downed foe, 12 to
// 14 want 122 units between the two, 17 wants 128, and other moves change nothing.
void Hero::adjustFightSpacing(Character& other, int32_t heroMoves, int32_t apply) {
    const int32_t step = other.pairedMove;
    if (step == 15) {
        // The finish stands at tag 0 of the downed foe's pose.
        BoneMatrix tag{};
        if (other.animation) {
            // The pose is computed first, so that the tag is read from it; without an animation
            // the tag stays zero and only the fixed offsets count.
            other.animation->computePose();
            other.animation->tagLocalMatrix(tag, 0, 0, 8);
        }
        int64_t tx = (tag.m[9] >> 8) - 30, ty = (tag.m[10] >> 8) - 50;
        turnRounded(tx, ty, other.heading);
        int64_t ax = 0, ay = -50;
        turnRounded(ax, ay, other.heading);
        const Vec3 spot{static_cast<int32_t>(other.x + tx + ax), static_cast<int32_t>(other.y + ty + ay),
                        static_cast<int32_t>(static_cast<int64_t>(other.z) + (tag.m[11] >> 8))};
        facing = targetHeading = (other.heading - 2048) & 4095;
        const Vec3 p = worldToFixed(spot);
        // The hero turns either way, but takes the spot only where he can stand.
        if (canStandAt(p.x, p.y, p.z)) physPosition = p;
        return;
    }
    int32_t wanted = 0;
    if (step == 12 || step == 13 || step == 14) wanted = 122;
    else if (step == 17) wanted = 128;
    else return;
    const int64_t d = isqrt64(squaredDistanceXY(*this, other));
    pairOffset[0] = pairOffset[1] = other.pairOffset[0] = other.pairOffset[1] = 0;
    // Positive when the two are too close. At distance 100 with 122 wanted, e is 22, and a nonzero
    // heroMoves makes the hero step back; at 150, e is -28 and the other steps in.
    const int64_t e = static_cast<int64_t>(wanted) - d;
    if (e != 0) {
        // Too close, the mover steps back; too far, the other one steps in.
        const bool heroIsMover = (e > 0) == (heroMoves != 0);
        Character& mover = heroIsMover ? static_cast<Character&>(*this) : other;
        const int32_t h = heroIsMover ? facing : other.heading;
        // With heading 0 and e = 22 the offset is (0, 22), away from the way he faces; a negative
        // e turns it into a step forward.
        mover.pairOffset[0] = static_cast<int32_t>((-e * sinFixed(h) + 2048) >> 12);
        mover.pairOffset[1] = static_cast<int32_t>((e * cosFixed(h) + 2048) >> 12);
    }
    if (apply) {
        const Vec3 moved{other.x + other.pairOffset[0], other.y + other.pairOffset[1], other.z};
        const Vec3 p = worldToFixed(moved);
        // Each of the two is checked on his own, so one may move while the other is blocked and
        // stays.
        if (canStandAt(p.x, p.y, p.z)) other.x = moved.x, other.y = moved.y;
        const int32_t hx = physPosition.x + worldToFixed(pairOffset[0]);
        const int32_t hy = physPosition.y + worldToFixed(pairOffset[1]);
        if (canStandAt(hx, hy, physPosition.z)) {
            physPosition.x = hx;
            physPosition.y = hy;
            x = fixedToWorld(hx);
            y = fixedToWorld(hy);
        }
    }
    // applyRootMotion adds whatever is left in pairOffset, so a leftover would move the pair a
    // second time.
    pairOffset[0] = pairOffset[1] = other.pairOffset[0] = other.pairOffset[1] = 0;
}

void Hero::applyRootMotion() {
    // Root samples are in sixteenths of a unit, hence the factor 16 on the offset, which is in
    // whole units.
    const int64_t ox = static_cast<int64_t>(rootSample.x) + 16 * static_cast<int64_t>(pairOffset[0]);
    const int64_t oy = static_cast<int64_t>(rootSample.y) + 16 * static_cast<int64_t>(pairOffset[1]);
    pairOffset[0] = pairOffset[1] = 0;
    const int64_t c = cosFixed(facing), s = sinFixed(facing);
    // Each product is floored to whole world units before the sum.
    auto whole = [](int64_t v) { return (v >> 16) * 65536; };
    // Sixteenths times a 12-bit cosine give 16 fraction bits. At facing 0 a sample of 24, or 1.5
    // units, gives 98304, is floored to 65536 and yields 655; -1.5 units would floor to -2.
    velocity[0] = static_cast<int32_t>((whole(ox * c) - whole(oy * s)) / 100);
    velocity[1] = static_cast<int32_t>((whole(ox * s) + whole(oy * c)) / 100);
    rootMotionUsed = 1;
    stopAtSteps();
}
