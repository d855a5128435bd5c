// The character's side of the level scripts: the commands it runs itself
// and how it starts a script; its removal from the level with its loot, the
// trigger zones it sets off, its death, and the damage it takes with the
// reactions, death animations and cries by DamageType.
#include "actors/controllers/PatrolController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/sound/SoundPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/data/LevelScript.h"
#include "level/scripts/ScriptCommands.h"
#include "level/triggers/TriggerZones.h"

namespace {

// The commands a character runs for itself.
enum NpcScriptOp : int32_t {
    kNpcOpUseScript = 4,
    kNpcOpPrefersRunning = 5,
    kNpcOpWalks = 6,
    kNpcOpGroundSnap = 7,
    kNpcOpStepDelta = 8,
    kNpcOpPlace = 9,
    kNpcOpMove = 10,
    kNpcOpClaim = 11,
    kNpcOpClaimAndPlace = 12,
    kNpcOpController13 = 13,
    kNpcOpController14 = 14,
    kNpcOpBehaviourMode = 201,
    kNpcOpStand = 202,
    kNpcOpRemove = 205,
    kNpcOpRunScript = 206,
    kNpcOpUnshakeable = 219,
    kNpcOpUnshakeableNoBump = 220,
    kNpcOpAlwaysAlarmed = 670,
    kNpcOpNoisy = 671,
    kNpcOpAreaItem = 672,
    kNpcOpNoticeScript = 673,
};

// A script of this kind is a route that the patrol runs step by step.
constexpr int16_t kRouteScript = 2;
constexpr int16_t kTriggerZone = 4;
// Trigger zone flags: set off by characters of its kind, or by any.
constexpr uint32_t kZoneForKind = 0x8;
constexpr uint32_t kZoneForAnyCharacter = 0x100;
// A zone without a height reaches 50 units up and down; a character
// counts up to 180 units above its feet.
constexpr int32_t kZoneHalfHeight = 50;
constexpr int32_t kCharacterHeight = 180;

// Kinds that scatter collectibles when removed (16, 32, 64, 1024).
constexpr int32_t kScatteringKinds = 0x470;
constexpr int32_t kScatteredCollectibles = 3;
constexpr int32_t kScatterReach = 100;
constexpr int32_t kScatterRiseMin = 100;
constexpr int32_t kScatterRiseMax = 200;

constexpr SoundId kHurtCry = 23;
constexpr SoundId kFemaleCry = 24;
constexpr SoundId kStruckCry = 17;
constexpr SoundId kSweptCry = 16;
constexpr SoundId kFallDeathCry = 6;
constexpr SoundId kDeathCry = 5;

constexpr int32_t kSweptSequence = 149;
constexpr int32_t kSweptDown = 64;
constexpr int32_t kSweptOver = 65;
constexpr int32_t kDeathAnimation = 64;
constexpr int32_t kCharacterDeathAnimation = 227;
constexpr int32_t kCrushedAnimation = 103;
// A heavy strike makes the character cry 70 times in a hundred.
constexpr int32_t kStruckCryChance = 70;

}  // namespace

int32_t Npc::runScriptCommand(LevelScript* commands, int32_t index) {
    if (!commands || !commands->commands || index < 0 || index >= commands->commandCount) return 0;
    ScriptCommand& command = commands->commands[index];
    const ScriptArgs a{&command};
    switch (command.opcode) {
        case kNpcOpUseScript:
            // A number the level has no script for leaves the script as it is.
            if (a[0] >= 0 && level)
                if (LevelScript* next = level->levelData.findScript(0, a[0])) {
                    script = next;
                    scriptStep = 0;
                }
            return 1;
        case kNpcOpPrefersRunning:
            prefersRunning = a[0];
            if (prefersRunning) startRunning();
            else stopRunning();
            return 1;
        case kNpcOpWalks: prefersRunning = 0; return 1;
        case kNpcOpGroundSnap: groundSnap = a[0] == 1 ? 1 : 0; return 1;
        case kNpcOpStepDelta: stepDelta = Vec3{a[0], a[1], a[2]}; return 1;
        case kNpcOpPlace:
            x = a[0];
            y = a[1];
            z = a[2];
            return 1;
        case kNpcOpMove:
            x = wrapAdd(x, a[0]);
            y = wrapAdd(y, a[1]);
            z = wrapAdd(z, a[2]);
            return 1;
        case kNpcOpClaim:
        case kNpcOpClaimAndPlace: {
            const LevelItem* item = level ? scriptItem(*level, a[0]) : nullptr;
            if (!item) return 1;
            claimWaypoint(a[0]);
            if (command.opcode == kNpcOpClaimAndPlace) {
                x = item->x;
                y = item->y;
                z = item->z;
            }
            return 1;
        }
        case kNpcOpController13:
            if (controller) controller->onScriptCommand13(command);
            return 1;
        case kNpcOpController14:
            if (controller) controller->onScriptCommand14(command);
            return 1;
        case kNpcOpBehaviourMode:
            behaviourMode = a[0];
            commandValue = a.count() < 2 ? -1 : a[1];
            return 1;
        case kNpcOpStand:
            if (a[0] == 1) setAnimation(1, kPlayLoopForward);
            return 1;
        case kNpcOpRemove:
            if (a[0] == 1) state = kNpcRemoved;
            else remove(0);
            return 1;
        case kNpcOpRunScript:
            if (level) level->runScript(a[0], -1, 0);
            return 1;
        case kNpcOpUnshakeable:
        case kNpcOpUnshakeableNoBump:
            flags &= ~(kEntityUnshakeable | kEntityNoBump);
            if (a[0] != 1) return 1;
            flags |= kEntityUnshakeable | (command.opcode == kNpcOpUnshakeableNoBump ? kEntityNoBump : 0);
            return 1;
        case kNpcOpAlwaysAlarmed: alwaysAlarmed = static_cast<uint8_t>(a[0]); return 1;
        case kNpcOpNoisy: noisy = static_cast<uint8_t>(a[0]); return 1;
        case kNpcOpAreaItem:
            if (a[0] < 0) areaItem = nullptr;
            else if (LevelItem* item = level ? scriptItem(*level, a[0]) : nullptr) areaItem = item;
            return 1;
        case kNpcOpNoticeScript: noticeScript = a[0]; return 1;
        default: return 0;
    }
}

int32_t Npc::startScript(int32_t n) {
    if (n <= 0 || !level) return 0;
    LevelScript* started = level->levelData.findScript(0, n);
    if (!started) return 0;
    if (started->kind != kRouteScript) {
        for (int32_t i = 0; i < started->commandCount; i++) runScriptCommand(started, i);
        return 0;
    }
    // A route joins the patrol, which runs it step by step.
    script = started;
    setController(kControllerPatrol);
    if (!controller || controller->kind() != kControllerPatrol) return 0;
    auto* patrol = static_cast<PatrolController*>(controller);
    scriptStep = 0;
    waitTicks = 0;
    patrol->mode = kPatrolRunningScript;
    // Started from inside the patrol's own run (a step's level script):
    // that run goes on from the new start under its own budget.
    if (patrol->running) {
        patrol->restarted = 1;
        return 0;
    }
    patrol->runScript();
    return 0;
}

void Npc::remove(int32_t withLoot) {
    // Its waypoint is let go of, when it is one of its item's.
    if (LevelItem* item = level ? scriptItem(*level, navItem) : nullptr) {
        if (item->waypoints && navWaypoint >= 0 && navWaypoint < item->waypointCount) {
            Waypoint& w = item->waypoints[navWaypoint];
            w.flags = static_cast<int16_t>(w.flags & ~kWaypointClaimed);
            w.owner = kNoOwner;
        }
    }
    if (controller) {
        const int32_t index = memberIndex();
        controller->onMemberLeaving(index);
        if (controller) controller->removeMemberAt(index);
        controller = nullptr;
    }

    flags &= ~kEntityLive;
    allocSlots();
    if (opponent) {
        if (opponent->opponent == this) opponent->opponent = nullptr;
        opponent = nullptr;
    }
    destroy();

    if (!withLoot || !level || !level->propPool) return;
    PropPool& pool = *level->propPool;
    if (classMask & kScatteringKinds) {
        for (int32_t i = 0; i < kScatteredCollectibles; i++) {
            const int32_t dz = level->random(kScatterRiseMin, kScatterRiseMax);
            const int32_t dy = level->random(-kScatterReach, kScatterReach);
            const int32_t dx = level->random(-kScatterReach, kScatterReach);
            pool.spawnCollectible(wrapAdd(x, dx), wrapAdd(y, dy), wrapAdd(z, dz), 1, 0);
        }
    }
    pool.dropLoot(Vec3{x, y, z}, -1);
}

void Npc::checkTriggerZones() {
    if (!level || !level->levelData.items) return;
    LevelData& data = level->levelData;
    for (int32_t i = 0; i < data.itemCount; i++) {
        const LevelItem& zone = data.items[i];
        if (zone.type != kTriggerZone || (zone.flags & kItemDisabled)) continue;
        const int64_t v = itemValueA(zone, 2);
        const int64_t bottom = v < 0 ? zone.z + v : v == 0 ? zone.z - kZoneHalfHeight : zone.z;
        const int64_t top = v < 0 ? zone.z : v == 0 ? zone.z + kZoneHalfHeight : zone.z + v;
        if (z > top || static_cast<int64_t>(z) + kCharacterHeight < bottom) continue;
        const bool forKind = (zone.flags & kZoneForKind) && itemValueA(zone, 1) == classMask;
        if (!forKind && !(zone.flags & kZoneForAnyCharacter)) continue;
        if (!hitTestShape(x, y, zone, 0)) continue;
        level->runScript(zone.script, i, 0);
    }
}

void Npc::die(int32_t animationId) {
    setController(kControllerPatrol);
    sheatheWeapon();
    // During the hero's kill move its end runs the event.
    const Hero* hero = level ? level->hero : nullptr;
    if (!(hero && hero->state == HeroKillMove) && eventId != -1 && level) {
        level->runScript(eventId, 0, 0);
        eventId = -1;
    }
    state = kNpcDying;
    setAnimation(animationId, kPlayForward);
}

int32_t Npc::isAttackable() const {
    if (isDeadOrDyingState(state) || state == kNpcPairedMove || state == kNpcSweptDown) return 0;
    return classMask == kNpcCivilian && state == kNpcHitReaction ? 0 : 1;
}

void Npc::takeDamage(int32_t amount, int32_t type) {
    if ((flags & kEntityInvulnerable) || !isLive()) return;
    if ((type == kDamageThrown || type == kDamageArrow) && (classMask & kNpcKindsHardened)) return;
    if (type == kDamageCrushing) amount = health;
    if (health <= 0 || amount == 0) return;
    // A civilian's health never drops through damage.
    if (classMask != kNpcCivilian) addHealth(-amount);

    // A scripted character's health event takes the place of every reaction.
    if (healthEventPercent >= 1 && eventId != -1) {
        const int32_t most = maxHealth();
        const int64_t percent = most > 0 ? static_cast<int64_t>(health) * 100 / most : 0;
        if (percent < healthEventPercent) {
            healthEventPercent = kHealthEventOff;
            if (level) level->runScript(eventId, 0, 0);
        }
        return;
    }

    const bool female = isFemaleModel(variant);
    const SoundId hurt = female ? kFemaleCry : kHurtCry;
    if (health > 0) {
        switch (type) {
            case kDamageThrown:
                startSequence(kSweptSequence, -1, -1, -1);
                state = skill < 2 && level && level->random(0, 1000) < 600 ? kSweptOver : kSweptDown;
                requestSound(hurt);
                break;
            case kDamageFall:
            case kDamageLongFall: break;
            case kDamageHeavyStrike:
                if ((level ? level->random(0, 100) : 0) < kStruckCryChance)
                    requestSound(female ? kFemaleCry : kStruckCry);
                break;
            default: requestSound(hurt); break;
        }
        return;
    }

    // Without health: the death cry and its reaction; a female voice only cries.
    if (female) {
        requestSound(kFemaleCry);
        return;
    }
    switch (type) {
        case kDamageSword:
        case kDamageHeavyStrike: requestSound(kStruckCry); break;
        case kDamageThrown:
            requestSound(kSweptCry);
            die(kDeathAnimation);
            break;
        case kDamageArrow: die(kDeathAnimation); break;
        case kDamageFall:
            requestSound(kFallDeathCry);
            die(kDeathAnimation);
            break;
        case kDamageLongFall:
            requestSound(kFallDeathCry);
            checkTriggerZones();
            state = kNpcDead;
            break;
        case kDamageCharacterDeath:
            requestSound(kFallDeathCry);
            die(kCharacterDeathAnimation);
            break;
        case kDamageCrushing:
            requestSound(kDeathCry);
            die(kCrushedAnimation);
            break;
        default:
            requestSound(kDeathCry);
            die(kDeathAnimation);
            break;
    }
}
