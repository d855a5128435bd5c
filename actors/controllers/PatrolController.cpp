/*
 * Leads a single member, index 0, from node to node through a state machine kept in mode. Each
 * update first lets the member's kind hand it to another controller, then gives held orders again,
 * then looks for the hero, and last advances the mode. Reaching a node can start its script;
 * runScript works through the steps until one takes time, and onActionDone resumes with the next.
 * Since a kind check or a script command can move the member to another controller, the code that
 * follows such a call tests for it before touching the patrol's state.
 */
#include "actors/controllers/PatrolController.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelScript.h"
#include "level/scripts/ScriptCommands.h"
#include "level/triggers/TriggerZones.h"
#include "level/update/AlarmState.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The route script's own steps; every other step is a command the
// character runs itself.
enum PatrolStep : int32_t {
    kStepWait = 1,
    kStepAnimation = 2,
    kStepJoinGroup = 15,
    kStepPatrolMark = 347,
    kStepCalm = 511,
    kStepQueueAnimation = 687,
};

constexpr int32_t kNodeReached = 30;
// A move target this far above the member makes a wall a climb.
constexpr int32_t kClimbRise = 100;
// A move target this far above or below makes a drop a jump or a step down.
constexpr int32_t kJumpRise = 25;
constexpr int32_t kLedgeSnap = 20971;      // 0.32 m
constexpr int32_t kLedgeJumpAnimation = 81;
constexpr int32_t kPullUpAnimation = 25;
constexpr int32_t kLookAroundAnimation = 223;
// The guard's area reaches this far past its node's shape.
constexpr int32_t kWatchReach = 300;
constexpr int32_t kWatchArc = 682;  // 60 degrees
constexpr int32_t kAimRise = 120;
constexpr int32_t kAlertIcon = 1;
constexpr int32_t kCalmWatchTicks = 75;
// A watch's pauses between shots and its linger after losing the hero.
constexpr int32_t kShortestShotPause = 10;
constexpr int32_t kShortestLinger = 20;
// The upper bound of both random draws and of the clamp in readState, so raising a draw beyond it
// would cut saved timers short.
constexpr int32_t kLongestWatch = 40;
constexpr int32_t kUniqueThrowNode = 4;
constexpr int32_t kQueueLimit = 10;
// A route whose commands lead back into it without a wait ends its run
// after this many steps rather than looping for ever.
constexpr int32_t kStepsPerRun = 4096;
constexpr int32_t kOnceFlags = 1;
constexpr int32_t kLoopFlags = 17;
// The civilian looks that never panic.
constexpr int32_t kFearlessLookA = 20;
constexpr int32_t kFearlessLookB = 21;

bool alarmRunning(const Level* level) { return level && level->alarm && level->alarm->alarmPercent() > 0; }
bool cutsceneRunning(const Level* level) { return level && level->cutscenePlayer.running; }
bool watching(const Npc& npc) { return (npc.flags & kEntityWatching) != 0; }

// The item the character is bound to, or null for none or one the level
// does not have.
const LevelItem* homeNode(const Npc& npc) {
    const Level* level = npc.level;
    if (!level || !level->levelData.items || npc.navItem < 0 || npc.navItem >= level->levelData.itemCount) return nullptr;
    return &level->levelData.items[npc.navItem];
}

// The hero inside the guard's node's area widened by reach; a guard bound
// to no node sees nothing there.
bool heroInArea(const Npc& npc, const Hero& hero, int32_t reach) {
    const LevelItem* node = homeNode(npc);
    // A calm guard fails here whatever the hero's position, so calming it also keeps it from
    // starting a watch or shooting.
    return node && !npc.calm && hitTestShape(hero.x, hero.y, *node, reach);
}

void faceHero(Npc& npc, const Hero& hero) { npc.heading = headingToward(npc, hero.x, hero.y); }

}  // namespace

// The state alone is not enough: a wait whose ticks have reached its length counts as over even
// before the state changes.
bool inScriptedWait(const Npc& npc) { return npc.state == kNpcScriptedWait && npc.waitTicks < npc.waitLength; }

int32_t headingToward(const Npc& npc, int32_t px, int32_t py) {
    // The mask also brings negative sums into range, for example -100 to 3996.
    return (atan2Fixed(wrapSub(px, npc.x), wrapSub(py, npc.y)) + 1024) & 4095;
}

void startLedgeClimb(Npc& npc, const CollisionHit& hit, int32_t side) {
    // A running scripted wait wins over the ledge; climbing would break the script off halfway.
    if (inScriptedWait(npc)) return;
    npc.ledgeBox = hit.box;
    npc.heading = side;
    // A hit may come without a box. The climb then still starts, but without being lined up to an
    // edge.
    if (hit.box) npc.snapToEdge(*hit.box, side, kLedgeSnap);
    npc.setAnimation(kLedgeJumpAnimation, kLoopFlags);
    npc.state = kNpcClimbBox;
}

void finishLedgeClimb(Npc& npc) {
    if (npc.state == kNpcScriptedAnimation) return;
    npc.setAnimation(kPullUpAnimation, kLoopFlags);
    npc.state = kNpcClimbEnd;
}

bool dropWhileDying(Npc& npc, int32_t drop, int32_t guardKinds) {
    // Just the deep drops are settled here: exactly 5 m still answers false and is left to the
    // caller.
    if (!npc.isInDyingAnimation() || drop <= kStepDownDrop) return false;
    int32_t odds = 100;
    if (npc.classMask & guardKinds) {
        if (npc.skill == 3) odds = 10;
        else if (npc.skill == 2) odds = 15;
    }
    // A guard of the given kinds falls on about 10 rolls in 100 at skill 3 and 15 at skill 2;
    // others go over at once. The answer is true even when the roll fails, so the caller does not
    // jump or step down, and the next call rolls again.
    if (odds >= 100 || (gGame && gGame->random(0, 100) < odds)) npc.fallOffLedge();
    return true;
}

void PatrolController::reset() {
    BehaviourController::reset();
    // createPooledController also resets reused controllers, so a field added to the patrol needs
    // its start value here or it may carry over from an earlier member.
    heroSeen = 0;
    heroSeenBefore = 0;
    watchTimer = 0;
    mode = kPatrolAtNode;
    stepDownRequest = 0;
    jumpRequest = 0;
    running = 0;
    restarted = 0;
}

int32_t PatrolController::writeState(MemoryStream& stream) {
    // readState takes the same four values in this order and width. heroSeen is left out because
    // it is worked out again during updates.
    stream.writeI32(watchTimer);
    stream.writeU8(static_cast<uint32_t>(mode) & 0xFF);
    stream.writeU8(stepDownRequest);
    stream.writeU8(jumpRequest);
    return 1;
}

void PatrolController::readState(MemoryStream& stream) {
    // The watch timer is drawn up to its longest and counts down to 0.
    watchTimer = std::clamp(stream.readI32(), 0, kLongestWatch);
    mode = stream.readU8();
    // A mode the patrol does not have starts over at the node.
    if (mode > kPatrolThrowLoop) mode = kPatrolAtNode;
    stepDownRequest = static_cast<uint8_t>(stream.readU8());
    jumpRequest = static_cast<uint8_t>(stream.readU8());
}

int32_t PatrolController::onActionDone(int32_t) {
    Npc* npc = memberAt(0);
    // Outside a route script the end of an action means nothing to the patrol. Within one, the
    // finished step is passed before the run goes on, otherwise it would start over.
    if (mode != kPatrolRunningScript || !npc) return 0;
    npc->scriptStep++;
    npc->waitTicks = 0;
    return runScript();
}

// Answers 1 when the script has run to its end and 0 when it stops earlier: at a step that takes
// time, when the member has left, or when the step budget is spent.
int32_t PatrolController::runScript() {
    Npc* npc = memberAt(0);
    // A start of the route from inside this run must not run it again
    // within it: the level scripts its steps start can start it.
    struct RunMark {
        // The destructor restores the flag on each of the many returns below. It puts back the
        // earlier value instead of 0, so an inner run does not clear the mark of an outer one.
        PatrolController& patrol;
        uint8_t before;
        explicit RunMark(PatrolController& p) : patrol(p), before(p.running) { p.running = 1; }
        ~RunMark() {
            patrol.running = before;
            patrol.restarted = 0;
        }
    } mark(*this);
    int32_t budget = kStepsPerRun;
    while (npc && npc->script && npc->script->commands && npc->scriptStep >= 0 &&
           npc->scriptStep < npc->script->commandCount) {
        // The 4097th step of one run stops it with the mode unchanged, so a later call can go on
        // from the same step.
        if (--budget < 0) return 0;
        LevelScript* script = npc->script;
        const int32_t step = npc->scriptStep;
        ScriptCommand& command = script->commands[step];
        const ScriptArgs a{&command};
        switch (command.opcode) {
            case kStepWait:
                // The motion is zeroed so that the character does not slide through its wait. The
                // first argument is the length in ticks, the second the animation, with 1 standing
                // in for a negative one.
                npc->previousState = npc->state;
                npc->velocity = Vec3{};
                npc->acceleration = Vec3{};
                npc->setAnimation(a[1] < 0 ? 1 : a[1], kLoopFlags);
                npc->state = kNpcScriptedWait;
                npc->waitTicks = 0;
                npc->waitLength = a[0];
                return 0;
            case kStepAnimation:
                // Loops only with exactly two arguments, the second being 1; in other cases the
                // animation plays once.
                npc->playScriptedAnimation(a[0], a.count() == 2 && a[1] == 1 ? kLoopFlags : kOnceFlags);
                return 0;
            case kStepJoinGroup:
                // Zero returns the member to patrol at once. Another value, or no argument, only
                // notes the combat group as pending, and the route goes on with its next step.
                if (a.count() > 0 && a[0] == 0) {
                    npc->pendingControllerKind = 0;
                    npc->setController(kControllerPatrol);
                } else {
                    npc->pendingControllerKind = kControllerCombatGroup;
                }
                break;
            case kStepPatrolMark:
                if (a[1] != 0) npc->flags |= kEntityPatrolMark;
                else npc->flags &= ~kEntityPatrolMark;
                break;
            case kStepCalm:
                if (a.count() >= 1) npc->calm = static_cast<uint8_t>(a[0]);
                break;
            case kStepQueueAnimation:
                // The first entry starts playing right away and later ones wait behind it. With
                // ten queued a further one is dropped, yet the character still enters the queue
                // state and the run pauses.
                if (npc->animationQueueCount < kQueueLimit) {
                    npc->animationQueue[npc->animationQueueCount++] = static_cast<uint16_t>(a[0]);
                    if (npc->animationQueueCount == 1) npc->setAnimation(a[0], kOnceFlags);
                }
                npc->state = kNpcAnimationQueue;
                return 0;
            default:
                npc->runScriptCommand(script, step);
                // A command that took the character out of this patrol ends
                // this run; one that gave it another script, or started its
                // route again, goes on from there.
                if (npc->controller != this) return 0;
                if (restarted) {
                    restarted = 0;
                    continue;
                }
                // If a command moved the script from step 4 to step 9, the run continues at 9;
                // falling through to the increment would skip it.
                if (npc->script != script || npc->scriptStep != step) continue;
                break;
        }
        npc->scriptStep++;
        npc->waitTicks = 0;
    }
    mode = kPatrolAtNode;
    return 1;
}

void PatrolController::walkToWaypoint() {
    Npc* npc = memberAt(0);
    if (!npc) return;
    int16_t px = 0, py = 0, pz = 0;
    npc->waypointTarget(px, py, pz);
    // Set before the order, so that updateMode recognises the next standstill as an arrival.
    mode = kPatrolWalking;
    if (npc->prefersRunning) npc->runTo(px, py, pz);
    else npc->walkTo(px, py, pz);
}

void PatrolController::onObstacle(int32_t index, const CollisionHit& hit, int32_t side) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    // A patrol has no hero to follow, so its own destination decides: more than 100 units higher
    // means climb, otherwise go round.
    if (static_cast<int64_t>(npc->moveTarget.z) - npc->z > kClimbRise) npc->climbUpNode(hit, side);
    else jitterMember(index, npc->x, npc->y);
}

void PatrolController::onLedge(int32_t index, const CollisionHit& hit, int32_t side) {
    Npc* npc = memberAt(index);
    if (!npc) return;
    if (static_cast<int64_t>(npc->moveTarget.z) - npc->z > kClimbRise) startLedgeClimb(*npc, hit, side);
    else jitterMember(index, npc->x, npc->y);
}

void PatrolController::onClimbDone(int32_t index) {
    if (Npc* npc = memberAt(index)) finishLedgeClimb(*npc);
}

void PatrolController::onDrop(int32_t index, int32_t drop) {
    Npc* npc = memberAt(index);
    if (!npc || dropWhileDying(*npc, drop, kNpcSwordGuard | kNpcProvokableGuard)) return;
    const int64_t rise = static_cast<int64_t>(npc->moveTarget.z) - npc->z;
    // With a target 26 units higher the member jumps, with 25 it needs a request. The request is
    // used up by one jump, and jumping wins when both are asked for.
    if ((jumpRequest || rise > kJumpRise) && npc->health > 0 && !isDeadOrDyingState(npc->state)) {
        jumpRequest = 0;
        npc->startJump();
        return;
    }
    // A request to step down survives a drop of 5 m or more and waits for a lower one.
    if ((stepDownRequest || rise < -kJumpRise) && drop < kStepDownDrop) {
        stepDownRequest = 0;
        npc->startFall();
    }
}

void PatrolController::update() {
    Npc* npc = memberAt(0);
    // A member that fights or dies is driven by its own state; a patrol order would interrupt it.
    if (!npc || isFightState(npc->state) || isDeadOrDyingState(npc->state) || npc->health <= 0) return;
    if (!updateByKind(*npc)) return;
    BehaviourController::update();
    // Must be copied before updateProvokable works out heroSeen anew, because updateWatch compares
    // the two to notice the tick on which the hero is lost.
    heroSeenBefore = heroSeen;
    if (!updateProvokable(*npc)) return;
    if (npc->classMask == kNpcLevelledFighter && npc->level && npc->level->hero) npc->tryGrabHero();
    updateMode(*npc);
}

bool PatrolController::updateByKind(Npc& npc) {
    Level* level = npc.level;
    switch (npc.classMask) {
        case kNpcSwordGuard:
            // Calm keeps a sword guard on its route whatever its awareness, unless it has the
            // watching flag.
            if (npc.calm && !watching(npc)) return true;
            if (npc.awareness == 2 && !npc.calm) {
                npc.setController(kControllerCombatGroup);
                return false;
            }
            if (npc.awareness == 1) {
                npc.becomeAlerted();
                return false;
            }
            if (npc.state == kNpcLookAround) {
                if (npc.overheadIcon == kAlertIcon) {
                    npc.overheadIcon = 0;
                    npc.iconCountdown = 0;
                }
                // Compared first, since setting the animation on each tick would hold it at its
                // start.
                if (npc.currentAnimationId() != kLookAroundAnimation) npc.setAnimation(kLookAroundAnimation, kLoopFlags);
            }
            return true;
        case kNpcProvokableGuard:
            // Renewing the countdown each tick keeps the icon up, and answering false halts the
            // patrol for as long as this lasts.
            if (watching(npc) && npc.awareness == 1 && npc.overheadIcon == kAlertIcon && npc.calm) {
                npc.iconCountdown = kCalmWatchTicks;
                return false;
            }
            return true;
        case kNpcCivilian: {
            if (npc.variant == kFearlessLookA || npc.variant == kFearlessLookB) return true;
            const Hero* hero = level ? level->hero : nullptr;
            // Two things must come together for panic: a running alarm or panic ticks left over,
            // and a nonzero answer from perceive for the hero's position.
            if (!hero || !(alarmRunning(level) || npc.panicTicks > 0)) return true;
            const Vec3 at{fixedToWorld(hero->physPosition.x), fixedToWorld(hero->physPosition.y),
                          fixedToWorld(hero->physPosition.z)};
            if (npc.perceive(at.x, at.y, at.z, 0) == 0) return true;
            npc.setController(kControllerPanic);
            return false;
        }
        default: return true;
    }
}

bool PatrolController::updateProvokable(Npc& npc) {
    Level* level = npc.level;
    const Hero* hero = level ? level->hero : nullptr;
    if (npc.classMask != kNpcProvokableGuard || !hero || cutsceneRunning(level)) return true;
    if (watching(npc) && npc.awareness == 1) {
        // The watch waits for a standstill, and the mode test keeps the search from being started
        // again on each tick.
        if (mode != kPatrolWatching && npc.isIdleForEngage()) {
            watchTimer = 0;
            npc.startSearch();
            mode = kPatrolWatching;
        }
        return true;
    }
    // A watching guard goes on only at awareness 2, so below that it cannot be provoked or notice
    // the hero by area.
    if (watching(npc) && npc.awareness != 2) return true;
    // Provoked, the guard has joined the combat group as a sword guard.
    if (npc.provokeByHero()) return false;
    // The 300 unit margin readies the guard early; updateWatch asks again without it before a
    // shot, so he must be inside the node's own shape for that.
    heroSeen = heroInArea(npc, *hero, kWatchReach) ? 1 : 0;
    if (!heroSeen || mode == kPatrolWatching) return true;
    int32_t off = (headingToward(npc, hero->x, hero->y) - npc.heading) & 4095;
    if (off > 2048) off -= 4096;
    // Facing matters only in quiet times: with an alarm or the watching flag the hero is noticed
    // behind the guard's back too.
    if (alarmRunning(level) || watching(npc) || std::abs(off) <= kWatchArc) {
        watchTimer = 0;
        npc.startSearch();
        mode = kPatrolWatching;
    }
    return true;
}

void PatrolController::updateMode(Npc& npc) {
    Level* level = npc.level;
    switch (mode) {
        case kPatrolAtNode: {
            if (!npc.isIdleForEngage() || !homeNode(npc)) return;
            int16_t px = 0, py = 0, pz = 0;
            npc.waypointTarget(px, py, pz);
            // Compared as squares: 900 or less counts as there, and anything farther sends the
            // member back to its point before a new node is chosen.
            if (squared2D(wrapSub(px, npc.x), wrapSub(py, npc.y)) >
                static_cast<uint64_t>(kNodeReached) * kNodeReached) {
                walkToWaypoint();
                return;
            }
            const int32_t next = npc.findFreeNeighbourNode();
            if (next < 0) return;
            // Claimed before walking, because walkToWaypoint asks for the target of whichever
            // waypoint the member currently holds.
            npc.claimWaypoint(next);
            walkToWaypoint();
            return;
        }
        case kPatrolRunningScript:
            if (!npc.script || npc.scriptStep >= npc.script->commandCount) mode = kPatrolAtNode;
            return;
        case kPatrolWalking: {
            if (!npc.isIdleForEngage()) return;
            if (npc.navNextItem != npc.navItem) {
                // On to the next hop of the route; without one, straight to
                // the node.
                npc.navNextItem = npc.nextNodeToward(npc.navNextItem);
                walkToWaypoint();
                return;
            }
            // Set before the node's script starts, so that a mode chosen during that start is not
            // overwritten.
            mode = kPatrolAtNode;
            if (level) level->levelData.resetWaypointCounters(npc.navItem, npc.navWaypoint);
            npc.returnToIdle(0);
            const LevelItem* node = homeNode(npc);
            if (!node) return;
            // Both values are read before startScript, whose commands may bind the member to
            // another node.
            const int32_t nodeScript = node->script;
            const bool throwNode = (node->flags & kUniqueThrowNode) != 0;
            if (nodeScript > 0) npc.startScript(nodeScript);
            if (npc.controller != this) return;
            if (npc.classMask == kNpcUniqueCharacter && throwNode) {
                mode = kPatrolThrowLoop;
                npc.startThrowLoop();
            }
            return;
        }
        case kPatrolWaiting: {
            const int32_t next = npc.findFreeNeighbourNode();
            // The member stays waiting until a neighbour is free and commandValue has dropped to 0
            // or below.
            if (next < 0 || npc.commandValue > 0) return;
            npc.claimWaypoint(next);
            walkToWaypoint();
            return;
        }
        case kPatrolWatching: updateWatch(npc); return;
        case kPatrolThrowLoop:
            if (npc.state != kNpcThrowWait && npc.state != kNpcThrowAtTarget) mode = kPatrolAtNode;
            return;
        default: mode = kPatrolAtNode; return;
    }
}

void PatrolController::updateWatch(Npc& npc) {
    Level* level = npc.level;
    Hero* hero = level ? level->hero : nullptr;
    // Relies on the archer states being numbered without a gap from ready to after the shot.
    // Leaving that range ends the watch and clears the first attachment.
    if (npc.state < kNpcArcherReady || npc.state > kNpcArcherAfterShot) {
        mode = kPatrolAtNode;
        if (npc.attachmentBones && npc.attachmentCount > 0 && npc.attachmentBones[0] != -1) npc.attachmentBones[0] = -1;
        return;
    }
    if ((watching(npc) && npc.awareness == 1) || !hero) return;
    if (heroSeen) {
        // The pause runs down only in the ready state, so time spent on aiming and shooting is not
        // taken from it.
        if (npc.state != kNpcArcherReady) return;
        const bool visible = heroInArea(npc, *hero, 0);
        const bool cutscene = cutsceneRunning(level);
        if (visible && !cutscene && level->alarm) level->alarm->timer = kAlarmTicks;
        // Lowered before it is tested: a pause of 10 gives nine ticks of facing the hero and a
        // shot on the tenth. A watch starts at 0 and may shoot on its first ready tick.
        if (watchTimer > 0) watchTimer--;
        if (watchTimer > 0) {
            faceHero(npc, *hero);
        } else if (visible && !cutscene) {
            npc.aimAt(hero, Vec3{hero->x, hero->y, wrapAdd(hero->z, kAimRise)});
            watchTimer = level->random(kShortestShotPause, kLongestWatch);
        } else {
            faceHero(npc, *hero);
        }
        return;
    }
    // True for the one tick after the hero was last seen, so the linger is drawn once and not
    // restarted while he stays away.
    if (heroSeenBefore) {
        watchTimer = level->random(kShortestLinger, kLongestWatch);
        if (watching(npc) && npc.awareness == 2) npc.awareness = 0;
        return;
    }
    // Unlike the pause between shots, the linger runs in every archer state; if it ends in
    // mid-shot, the lookout waits until the guard is ready again.
    if (watchTimer > 0) watchTimer--;
    if (watchTimer == 0 && npc.state == kNpcArcherReady) {
        npc.startLookout();
        mode = kPatrolAtNode;
    }
}
