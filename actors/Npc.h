// A guard, civilian or other non-player character: for now the words the
// characters' blasts and the front end read and write, and a takeDamage
// that keeps what it was given.
#pragma once

#include "characters/Character.h"

#include <cstdint>

class MemoryStream;
struct BehaviourController;

// NpcState numbers the level sets.
enum NpcState : int32_t {
    kNpcIdle = 1,
    kNpcDying = 13,
    kNpcRemoved = 17,
    kNpcDead = 18,
    kNpcPairedAction = 75,
};

// Controller kinds of Npc::setController.
enum ControllerKind : int32_t {
    kControllerPatrol = 1,
    kControllerCombatGroup = 2,
    kControllerSearchGroup = 10,
    kControllerThrower = 12,
};

// NpcCombatRow: twelve s16. 0 health, 1 block, 2 counter and 3 the hero's
// sweep chance per mille, 4..7 the attack sequence.
constexpr int32_t kNpcCombatColumns = 12;
// The class mask of a thrower (NpcKind 256).
constexpr int32_t kThrowerKind = 256;

struct Npc : Character {
    Npc();
    ~Npc() override;

    // Makes the character of an NpcType with a variant: 0, or -1 for a
    // type that is refused.
    int32_t setup(int32_t type, int32_t spawnVariant);
    // Turns toward the nearest free marker item: 0.
    int32_t seekMarker(int32_t mode);
    // Gives the character a behaviour controller of that kind.
    void setController(int32_t kind);
    // Takes the character out of the level.
    void remove(int32_t withLoot, int32_t mode);
    // Damage, with death at 0 health; nothing while invulnerable. The
    // reactions come with the character's damage; until then each hit is
    // also counted and its amount and DamageType kept.
    void takeDamage(int32_t amount, int32_t type);
    // Reads this frame's noises.
    void scanNoises();
    // Runs the level's trigger zones for the character's position; the
    // zones come with the level's scripts.
    void checkTriggerZones();
    // Back to the idle state with the stand animation; the states come
    // with the character's AI.
    void returnToIdle(int32_t playStand);

    // The character's part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    // Ticks of a scripted wait and its length.
    int32_t waitTicks = 0;
    int32_t waitLength = -1;
    // The NpcState number, and the one to return to.
    int32_t state = 0;
    int32_t npcType = 0;
    BehaviourController* controller = nullptr;
    // The controller kind to join at the next update, 0 none.
    int32_t pendingControllerKind = 0;
    // Set by the scripts.
    uint8_t scriptByte = 0;
    uint8_t aiByteA = 0;
    uint8_t alarmShoutByte = 0;
    uint8_t aiByteC = 0;
    int32_t aiWordB = 0;
    int32_t aiWordC = 0;
    int32_t targetItem = -1;
    // The waypoint column of its item it walks by.
    int32_t waypointColumn = 0;
    int32_t previousState = 0;
    // Side, forward and upward speed and acceleration, 16.16 metres per tick.
    Vec3 velocity{};
    Vec3 acceleration{};
    // 1 walking to the walk target, 3 playing a scripted animation.
    int32_t walkMode = 0;
    Vec3 walkTarget{};
    // Set by the level's drawing while within 1600 units of the hero on x;
    // its update runs only while set.
    uint8_t nearHero = 0;

    // The NpcCombatRow of a skill (negative: its own).
    const int16_t* combatRow(int32_t rowSkill) const;
    bool isInCombatMode() const { return combatMode != 0; }
    // Knocked over away from a heading; the fall comes with the character's reactions.
    void knockDown(int32_t knockHeading);

    int32_t hitsTaken = 0;
    int32_t lastHitAmount = 0;
    int32_t lastHitType = -1;

    // What the hero's sword reads.
    int32_t skill = 0;  // row of its combat table, 0..3
    uint8_t combatMode = 0;
    // An order holds it: it takes no new move.
    uint8_t orderHeld = 0;
    int32_t knockDowns = 0;
    int32_t lastKnockHeading = -1;

    // What the hero's bump meets.
    // A push of the hero: for now the character always gives way (1).
    int32_t onPushed(int32_t knockHeading, int32_t pushHeading, int32_t distance, int32_t force,
                     int32_t flag) override;
    // Only a character under a behaviour controller accepts; for now the
    // controller always does.
    int32_t acceptsTakedown(int32_t heading, int32_t bearing) override;
    // Sound 22 unless it plays already; the female looks come with the characters' looks.
    void playFallCry();
    // Knock-down phase; not 0 while it recovers from one.
    int32_t knockPhase = 0;

    // Sent into an NpcState with its animation (the hero's barge); the
    // states come with the character's AI.
    void enterState(int32_t newState, int32_t animationId);
    // Killed outright, playing a death animation.
    void die(int32_t animationId, int32_t flag);
};
