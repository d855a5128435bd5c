/*
 * Steers two groups around the hero, one member at a time. A tick lets the base class give held
 * orders again, then for each member updates its sight counters, tests whether it must give up,
 * and gives a movement or combat order only if it is available. What has to last between ticks
 * sits in slots, which runs parallel to members, so both must be rearranged together. A member's
 * update answers false once it has gone to another controller, and the loop stops there because
 * the indices may no longer match.
 */
#include "actors/controllers/CombatGroupController.h"

#include "actors/controllers/PatrolController.h"
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"

#include <cstdlib>

namespace {

// The hero's ground this far above or below makes a climb, a jump or a fall.
constexpr int32_t kHeroAbove = 40;
// In the combat group 50 means 49 ticks of walking home and, on the 50th, a return to patrol on
// the spot, unless home is reached earlier.
constexpr int32_t kStuckWalkTicks = 50;
// The test is strict, so the member turns for home on its 121st unseen tick in a row.
constexpr int32_t kGiveUpUnseen = 120;
constexpr int32_t kHomeReached = 30;
// Timers count up and must exceed this: a drawn 8 needs 13 more ticks to reach 21, while a drawn
// 30 is already due at the next chance.
constexpr int32_t kReplanAfter = 20;
// In units of 4096 to the turn, so 256 is 22.5 degrees.
constexpr int32_t kSpreadArc = 256;

// The combat group's sight of the hero.
constexpr int32_t kSightHeight = 374;
constexpr int64_t kSightReachSquared = 360000;  // 600 units
// A quarter turn to either side of the heading, which makes the seen field the half circle in
// front.
constexpr int32_t kSightArc = 1024;
// A levelled fighter this far from home gives up.
constexpr int64_t kHomeRangeSquared = 360000;
// An engaged member loses the hero beyond these.
constexpr int64_t kLostSquared = 122500;       // 350 units
constexpr int64_t kGrapplerLostSquared = 90000;  // 300 units
constexpr int32_t kFightHeight = 150;
// Not engaged: too far or too high runs straight at the hero's ground.
constexpr int32_t kApproachHeight = 100;
constexpr int64_t kApproachSquared = 202500;  // 450 units
constexpr int64_t kWalkSquared = 490000;      // 700 units
constexpr int64_t kCloseSquared = 25600;      // 160 units
constexpr int64_t kRunSquared = 40000;        // 200 units
constexpr int64_t kEngageSquared = 250000;    // 500 units
constexpr int64_t kSearchSightSquared = 1000000;   // 1000 units
constexpr int64_t kSearchEngagedSquared = 640000;  // 800 units
// A detour is dropped for a straight line at a hero this near.
constexpr int32_t kDirectReach = 200;
constexpr int32_t kEyeRise = 100;

constexpr int32_t kBeamWalkAnimation = 89;
constexpr int32_t kLoopFlags = 17;

bool moving(const Npc& npc) { return npc.state == kNpcWalk || npc.state == kNpcRun; }

Level* gameLevel() { return gGame ? gGame->level : nullptr; }
Hero* gameHero() {
    Level* level = gameLevel();
    return level ? level->hero : nullptr;
}
// The hero's 16.16 position in world units.
Vec3 heroPosition(const Hero* hero) {
    if (!hero) return Vec3{};
    return Vec3{fixedToWorld(hero->physPosition.x), fixedToWorld(hero->physPosition.y),
                fixedToWorld(hero->physPosition.z)};
}
int64_t squaredTo(const Npc& npc, int32_t px, int32_t py) {
    // Widened before the subtraction, so coordinates far apart cannot wrap the difference.
    return squaredDistance(static_cast<int64_t>(px) - npc.x, static_cast<int64_t>(py) - npc.y);
}
int64_t heightTo(const Npc& npc, int32_t pz) { return std::llabs(static_cast<int64_t>(pz) - npc.z); }
void raiseAlarm() {
    Level* level = gameLevel();
    if (level && level->alarm) level->alarm->timer = kAlarmTicks;
}
int32_t levelRandom(int32_t a, int32_t b) {
    Level* level = gameLevel();
    // Without a level the game's own generator serves, and without a game the result is the lower
    // bound.
    return level ? level->random(a, b) : (gGame ? gGame->random(a, b) : a);
}
int32_t gameRandom(int32_t a, int32_t b) { return gGame ? gGame->random(a, b) : a; }

// The member leaves the group for its patrol, unaware again.
void sendBackToPatrol(Npc& npc) {
    // Awareness has to go back to 0: PatrolController::updateByKind hands a sword guard with
    // awareness 2, if not calm, straight back to the combat group.
    npc.awareness = 0;
    npc.returnToIdle(1);
    npc.setController(kControllerPatrol);
}

}  // namespace

// ---- What both groups share ----

void AlertGroupController::reset() {
    // The base reset puts in the ordinary detour radius, so the groups' smaller one must be set
    // after it.
    BehaviourController::reset();
    radius = kGroupControllerRadius;
}

int32_t AlertGroupController::addAlertMember(Npc* npc, uint8_t engaged) {
    // The base has to accept the member first: it counts it, which makes memberCount - 1 the new
    // slot's index, and a refusal leaves the slots untouched.
    if (!BehaviourController::addMember(npc)) return 0;
    const Vec3 hero = heroPosition(gameHero());
    AlertMemberSlot& slot = slots[memberCount - 1];
    const int32_t spread = gameRandom(-341, 341);
    // Starts on the member's own side of the hero, up to 341 (about 30 degrees) off, so that
    // guards joining from one direction do not share a point.
    slot.approachAngle = (atan2Fixed(wrapSub(npc->x, hero.x), wrapSub(npc->y, hero.y)) + 1024 + spread) & 4095;
    slot.approachDistance = 150 + gameRandom(0, 50);
    // The random start keeps members that joined together from re-planning on the same tick.
    slot.replanTimer = 5 + gameRandom(0, 45);
    slot.unseenTicks = 0;
    slot.giveUpCountdown = 0;
    slot.engaged = engaged;
    slot.giveUp = 0;
    slot.homeX = npc->x;
    slot.homeY = npc->y;
    slot.homeZ = npc->z;
    return 1;
}

void AlertGroupController::removeMemberAt(int32_t index) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    // The last slot fills the gap while memberCount still includes the leaving member; after the
    // base removal the count would point one short. For the last member this is a harmless
    // self-copy.
    slots[index] = slots[memberCount - 1];
    if (npc->weaponDrawn) npc->sheatheSword();
    BehaviourController::removeMemberAt(index);
}

void AlertGroupController::moveMemberToward(int32_t index, const Character& character) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    // A fighter is not sent on a detour, since that would pull it out of its fight; meeting its
    // own opponent only frees its orders.
    if (!isFightState(npc->state)) jitterMember(index, character.x, character.y);
    else if (npc->opponent == &character) npc->orderHeld = 0;
}

void AlertGroupController::onObstacle(int32_t index, const CollisionHit& hit, int32_t side) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    // Climbing is worthwhile only when the hero's ground is higher: 41 units above climbs, 40 or
    // less goes round the wall.
    if (static_cast<int64_t>(heroGroundPosition().z) - npc->z > kHeroAbove) npc->climbUpNode(hit, side);
    else jitterMember(index, npc->x, npc->y);
}

void AlertGroupController::onLedge(int32_t index, const CollisionHit& hit, int32_t side) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    if (static_cast<int64_t>(heroGroundPosition().z) - npc->z > kHeroAbove) startLedgeClimb(*npc, hit, side);
    else jitterMember(index, npc->x, npc->y);
}

void AlertGroupController::onClimbDone(int32_t index) {
    if (Npc* npc = memberAt(index)) finishLedgeClimb(*npc);
}

void AlertGroupController::onDrop(int32_t index, int32_t drop) {
    Npc* npc = memberAt(index);
    // The dying case comes first because it settles the drop by itself. A hero in mid-air or
    // climbing gives no ground worth following, so the member then stays on its edge.
    if (!npc || dropWhileDying(*npc, drop, kNpcSwordGuard) || !isHeroFree()) return;
    const int64_t rise = static_cast<int64_t>(heroGroundPosition().z) - npc->z;
    if (rise > kHeroAbove && npc->health > 0 && !isDeadOrDyingState(npc->state)) npc->startJump();
    else if (rise < -kHeroAbove && drop < kStepDownDrop) npc->startFall();
}

void AlertGroupController::onStuck(int32_t index) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    slots[index].giveUpCountdown = kStuckWalkTicks;
    // The detour is forgotten as well, otherwise the next base update would give the blocked order
    // back and the member would be stuck again.
    pendingOrder[index] = 0;
    npc->orderHeld = 0;
    npc->returnToIdle(1);
}

bool AlertGroupController::walkHome(int32_t index, bool combat) {
    Npc& npc = *members[index];
    AlertMemberSlot& slot = slots[index];
    if (combat) {
        slot.engaged = 0;
        if (npc.weaponDrawn) npc.sheatheSword();
    }
    // Home is judged in the plane only, and nearer than 30 units counts; height plays no part.
    const bool home = squaredTo(npc, slot.homeX, slot.homeY) < static_cast<int64_t>(kHomeReached) * kHomeReached;
    // The order is given only from a standstill, so a member already under way is left to finish
    // its walk instead of restarting the animation each tick.
    if (npc.isIdleForEngage() && !inScriptedWait(npc)) {
        npc.moveTarget = Vec3{slot.homeX, slot.homeY, slot.homeZ};
        if (!home && npc.onBeam) {
            npc.state = kNpcBeamWalk;
            npc.setAnimation(kBeamWalkAnimation, kLoopFlags);
        } else if (!home) {
            npc.state = kNpcWalk;
            npc.playWalkAnimation();
        }
    }
    // Tested whether or not an order was given, so a member still walking leaves the group as soon
    // as it comes within reach of home.
    if (!home) return false;
    sendBackToPatrol(npc);
    return true;
}

int64_t AlertGroupController::approach(int32_t index, bool runs, int32_t spreadMin, int32_t nearDistance,
                                       int32_t farDistance) {
    Npc& npc = *members[index];
    AlertMemberSlot& slot = slots[index];
    const Vec3 ground = heroGroundPosition();
    const int64_t d = squaredTo(npc, ground.x, ground.y);
    if (heightTo(npc, ground.z) > kApproachHeight || d > kApproachSquared) {
        // Far off or on another level: straight for the hero's ground,
        // coming round from its own side.
        const int32_t toMember = atan2Fixed(wrapSub(npc.x, ground.x), wrapSub(npc.y, ground.y));
        // With spreadMin 0 the angle shifts to one side by up to 512 (45 degrees), with -512 to
        // either side. The replan timer is not touched here, so while the member is far off its
        // target follows the hero on each tick it is available.
        slot.approachAngle = (toMember + 1024 + gameRandom(spreadMin, 512)) & 4095;
        if (runs) npc.runTo(ground.x, ground.y, ground.z);
        else npc.walkTo(ground.x, ground.y, ground.z);
    } else if (slot.replanTimer > kReplanAfter) {
        replan(index, ground, runs && d > kWalkSquared, nearDistance, farDistance);
    }
    return d;
}

// Walks to the point drawn last time and only then draws the next angle, distance and timer, so
// the slot holds the coming point, not the current one.
void AlertGroupController::replan(int32_t index, const Vec3& ground, bool run, int32_t nearDistance,
                                  int32_t farDistance) {
    Npc& npc = *members[index];
    AlertMemberSlot& slot = slots[index];
    const int32_t angle = slot.approachAngle & 4095;
    // Angle 0 lies toward smaller y and 1024 toward larger x: with a full sine of 4096, angle 1024
    // and distance 150 give a point 150 units along x at the hero's y.
    const int32_t px = wrapAdd(ground.x, static_cast<int32_t>(static_cast<int64_t>(slot.approachDistance) * sinFixed(angle) >> 12));
    const int32_t py = wrapSub(ground.y, static_cast<int32_t>(static_cast<int64_t>(slot.approachDistance) * cosFixed(angle) >> 12));
    if (run) npc.runTo(px, py, npc.z);
    else npc.walkTo(px, py, npc.z);
    // A drift of up to about 11 degrees makes the member circle slowly. The sum may leave 0 to
    // 4095, which is why readers mask it.
    slot.approachAngle += levelRandom(-128, 128);
    slot.approachDistance = levelRandom(nearDistance, farDistance);
    slot.replanTimer = levelRandom(5, 50);
    spreadApproachAngles();
}

void AlertGroupController::spreadApproachAngles() {
    const int32_t n = memberCount;
    if (n < 3) return;
    struct Entry {
        int32_t angle, index;
        bool changed;
    };
    // A sorted copy keeps each slot's index, because the slots themselves must stay in the order
    // of members.
    Entry sorted[kControllerMemberLimit];
    for (int32_t i = 0; i < n; i++) sorted[i] = Entry{slots[i].approachAngle, i, false};
    for (int32_t pass = 0; pass < n - 1; pass++)
        for (int32_t j = 0; j < n - 1 - pass; j++)
            if (sorted[j].angle > sorted[j + 1].angle) std::swap(sorted[j], sorted[j + 1]);

    // Moves the neighbour away to one side of angle i: -1 below, +1 above.
    auto separate = [&](int32_t i, int32_t other, int32_t side) {
        // With a = 4000 and b = 100, b becomes 4196 and the gap 196 instead of 3900, so the pair
        // is seen as too close.
        int32_t a = sorted[i].angle & 4095, b = sorted[other].angle & 4095;
        // Across the 0/4096 seam the smaller one goes round once.
        if (a >= 3072 && b <= 1024) b += 4096;
        else if (b >= 3072 && a <= 1024) a += 4096;
        if (std::abs(a - b) >= kSpreadArc) return;
        // Only the neighbour moves, to 256 up to 512 away from this angle; in the seam example b
        // lands at 4256 or more, which masks to 160 or more.
        sorted[other].angle = a + side * (kSpreadArc + gameRandom(0, kSpreadArc));
        sorted[other].changed = true;
    };
    // The sorted angles form a ring, so the first and last entries are neighbours too. Later turns
    // work with angles already moved by earlier ones.
    for (int32_t i = 0; i < n; i++) {
        separate(i, i == 0 ? n - 1 : i - 1, -1);
        separate(i, i == n - 1 ? 0 : i + 1, 1);
    }
    for (int32_t i = 0; i < n; i++)
        if (sorted[i].changed) slots[sorted[i].index].approachAngle = sorted[i].angle;
}

// ---- The combat group ----

void CombatGroupController::setAllMemberFlags() {
    // Only marks the members; each starts for home in its own next update, and the mark stays
    // until the slot is filled anew.
    for (int32_t i = 0; i < memberCount; i++) slots[i].giveUp = 1;
}

void CombatGroupController::jitterMember(int32_t index, int32_t x, int32_t y) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    if (isFightState(npc->state)) {
        npc->orderHeld = 0;
        return;
    }
    BehaviourController::jitterMember(index, x, y);
    Hero* hero = gameHero();
    // pendingOrder shows whether the base really began a detour; without one there is nothing to
    // call off.
    if (!pendingOrder[index] || !hero) return;
    const Vec3 at = heroPosition(hero);
    const int64_t dx = static_cast<int64_t>(at.x) - npc->x, dy = static_cast<int64_t>(at.y) - npc->y;
    // Each axis is checked before the squares are added, so a far hero is ruled out without large
    // products.
    if (std::llabs(dx) >= kDirectReach || std::llabs(dy) >= kDirectReach ||
        squaredDistance(dx, dy) >= static_cast<int64_t>(kDirectReach) * kDirectReach)
        return;
    // A clear line to the hero: straight at him.
    const Vec3 from{npc->x, npc->y, wrapAdd(npc->z, kEyeRise)}, to{at.x, at.y, wrapAdd(at.z, kEyeRise)};
    Character* met = nullptr;
    bool blocked = npc->segmentBlocked(from, to, &met, false);
    // The member itself or the hero on the line does not count.
    if (blocked && met && (met == npc || met == hero)) blocked = npc->segmentBlocked(from, to, nullptr, true);
    if (blocked) return;
    // Clearing both fields drops the detour and its remembered order; the next update then picks a
    // fresh move from where the member stands.
    npc->orderHeld = 0;
    pendingOrder[index] = 0;
    npc->faceToward(at.x, at.y);
}

void CombatGroupController::update() {
    BehaviourController::update();
    for (int32_t i = 0; i < memberCount; i++)
        if (members[i] && !updateMember(i)) return;
}

bool CombatGroupController::updateMember(int32_t i) {
    Npc& npc = *members[i];
    AlertMemberSlot& slot = slots[i];
    Hero* hero = gameHero();
    const Vec3 at = heroPosition(hero);
    const int64_t d = squaredTo(npc, at.x, at.y);
    const int64_t height = heightTo(npc, at.z);

    // 1. Sight.
    bool seen = hero && !(hero->modeFlags & kHeroBlending);
    // An entity with the watching flag sees the hero only while it is near him and was drawn this
    // frame.
    if (seen && (npc.flags & kEntityWatching) && !(npc.nearHero && npc.drawnThisFrame)) seen = false;
    if (seen && (height > kSightHeight || d > kSightReachSquared)) seen = false;
    if (seen) {
        // Brought into -2047 to 2048 so that turns across 0 stay small: heading 4000 and bearing
        // 100 give 196, the reverse gives -196.
        int32_t off = (headingToward(npc, at.x, at.y) - npc.heading) & 4095;
        if (off > 2048) off -= 4096;
        seen = std::abs(off) <= kSightArc;
    }
    if (seen) {
        raiseAlarm();
        slot.unseenTicks = 0;
    } else {
        slot.unseenTicks++;
    }

    // 2. Stuck: walked home long enough, it gives up where it stands.
    if (slot.giveUpCountdown > 0 && --slot.giveUpCountdown == 0) {
        sendBackToPatrol(npc);
        return false;
    }
    // 3, 4. Gone too far from home, lost the hero or told to give up.
    const bool outOfRange = npc.classMask == kNpcLevelledFighter &&
                            squaredTo(npc, slot.homeX, slot.homeY) > kHomeRangeSquared;
    // Only giveUp lasts. The counter and the range are judged afresh, so a member that sees the
    // hero on its way home, or is back within range, takes up the chase again.
    if (slot.giveUp || slot.giveUpCountdown > 0 || slot.unseenTicks > kGiveUpUnseen || outOfRange)
        return !walkHome(i, true);

    // 5.
    if (!isMemberAvailable(i)) return true;
    const bool heroFree = isHeroFree() != 0;
    // Once the hero climbs, jumps or is held, members fall back to the approach below and must
    // earn the engagement again.
    if (!heroFree) slot.engaged = 0;

    const bool levelled = npc.classMask == kNpcLevelledFighter;
    if (slot.engaged) {
        // 6. Closing in on the hero himself.
        const int64_t nearLimit = levelled ? 100 : 200;
        if (d > nearLimit * nearLimit) {
            const bool grappler = npc.classMask == kNpcProvokableGuard;
            // At 320 units d is 102400: a provokable guard loses the hero and goes back to patrol,
            // while the other kinds stay engaged up to 350.
            if (d > kLostSquared || (grappler && d > kGrapplerLostSquared) || height > kFightHeight) {
                slot.engaged = 0;
                if (grappler) {
                    npc.sheatheSword();
                    npc.setController(kControllerPatrol);
                    return false;
                }
            } else if (++slot.replanTimer > kReplanAfter) {
                // The timer is not reset here, so once past 20 the walk order follows the hero on
                // each available tick until the member is near.
                npc.walkTo(at.x, at.y, at.z);
            }
            return true;
        }
        if (npc.isIdleForEngage()) {
            slot.replanTimer = levelRandom(0, 10);
            npc.faceToward(at.x, at.y);
            if (!npc.weaponDrawn && !levelled) {
                npc.drawSword();
                return true;
            }
            // While the hero fights someone else the idle count is held at 0, so the others wait
            // their turn and must pass 10 idle ticks again before attacking.
            if (hero && hero->opponent && hero->opponent != &npc) {
                npc.armedIdleTicks = 0;
            } else if (npc.armedIdleTicks > 10 && height < kFightHeight) {
                if (levelled) npc.tryGrabHero();
                else npc.chooseAttack();
                npc.armedIdleTicks = 0;
                slot.replanTimer = levelRandom(10, 50);
            }
        } else if (moving(npc)) {
            if (levelled) npc.tryGrabHero();
            slot.replanTimer = levelRandom(0, 10);
            npc.faceToward(at.x, at.y);
        }
        return true;
    }

    // 7. Around the hero at its approach point.
    const int64_t dg = approach(i, true, 0, levelled ? 50 : 150, levelled ? 115 : 200);
    // Halting comes before the idle test, so a member that has just arrived can face the hero and
    // engage in the same tick.
    if (dg < kCloseSquared) npc.returnToIdle(0);
    if (npc.isIdleForEngage()) {
        npc.faceToward(at.x, at.y);
        if (!npc.weaponDrawn) npc.drawSword();
        // Engaging needs a free hero; otherwise the member faces him with its sword drawn and
        // waits.
        if (dg <= kEngageSquared && heroFree) slot.engaged = 1;
    } else if (moving(npc)) {
        if (dg < kCloseSquared) npc.returnToIdle(0);
        else if (dg > kRunSquared) npc.startRunning();
        else npc.stopRunning();
    }
    // The timer stands still while the hero is not free, which puts off the next approach point.
    if (heroFree) slot.replanTimer++;
    return true;
}

// ---- The search group ----

void SearchGroupController::jitterMember(int32_t index, int32_t x, int32_t y) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    if (isFightState(npc->state)) npc->orderHeld = 0;
    else BehaviourController::jitterMember(index, x, y);
}

void SearchGroupController::update() {
    BehaviourController::update();
    for (int32_t i = 0; i < memberCount; i++)
        if (members[i] && !updateMember(i)) return;
}

bool SearchGroupController::updateMember(int32_t i) {
    Npc& npc = *members[i];
    AlertMemberSlot& slot = slots[i];
    const Vec3 at = heroPosition(gameHero());
    const int64_t d = squaredTo(npc, at.x, at.y);

    // Searchers need no line of sight or facing: 1000 units in the plane is enough to keep the
    // alarm up.
    if (d <= kSearchSightSquared) {
        raiseAlarm();
        slot.unseenTicks = 0;
    } else {
        slot.unseenTicks++;
    }
    // Unlike in the combat group, a countdown that runs out here does not end in patrol: the
    // member resumes the search unless it has also been unseen too long.
    if (slot.giveUpCountdown > 0) slot.giveUpCountdown--;
    if (slot.giveUpCountdown > 0 || slot.unseenTicks > kGiveUpUnseen) return !walkHome(i, false);

    if (!isMemberAvailable(i)) return true;
    const bool heroFree = isHeroFree() != 0;
    if (!heroFree) slot.engaged = 0;

    if (slot.engaged) {
        if (d > kSearchEngagedSquared) {
            slot.engaged = 0;
        } else if (npc.isIdleForEngage() || moving(npc)) {
            slot.replanTimer = levelRandom(0, 10);
            npc.faceToward(at.x, at.y);
        }
        return true;
    }

    const int64_t dg = approach(i, false, -512, 150, 200);
    if (npc.isIdleForEngage() && dg <= kEngageSquared) {
        npc.faceToward(at.x, at.y);
        slot.engaged = 1;
    } else if (npc.state == kNpcRun && !inScriptedWait(npc) && !npc.orderHeld && !npc.onBeam) {
        // Slows a runner without a new order: the move target stays, only state and animation
        // change.
        npc.state = kNpcWalk;
        npc.playWalkAnimation();
    }
    slot.replanTimer++;
    return true;
}
