// A guard, civilian or other non-player character: its type, look, skill
// and attachments, its state machine and the fields of movement, falling,
// knock-down, fight, perception and awareness, the link to its behaviour
// controller and its saved record.
#pragma once

#include "characters/Character.h"

#include <cstdint>
#include <limits>

class MemoryStream;
struct BehaviourController;
struct CollisionBox;
struct LevelItem;
struct LevelScript;

// NpcState: what the think does with the character this tick.
enum NpcState : int32_t {
    kNpcCreated = 0,
    kNpcIdle = 1,
    kNpcScriptedWait = 2,
    kNpcScriptedAnimation = 3,
    kNpcAnimationQueue = 4,
    kNpcWalk = 5,
    kNpcRun = 6,
    kNpcBeamWalk = 7,
    kNpcFacing = 8,
    kNpcLookAround = 9,
    kNpcJump = 10,
    kNpcFall = 11,
    kNpcLanding = 12,
    kNpcFatal = 13,  // the first of the dying and dead states, 13 to 18
    kNpcDying = 14,
    kNpcDeadWaiting = 15,
    kNpcCorpse = 16,
    kNpcRemoved = 17,
    kNpcDead = 18,  // by a fall or a crush
    kNpcStaggered = 19,
    kNpcKnockedDown = 20,
    kNpcScream = 21,
    kNpcLedgeFall = 22,
    kNpcLedgeLanding = 23,
    kNpcReaction = 24,
    kNpcClimbNode = 25,
    kNpcPullUpLedge = 27,
    kNpcClimbEnd = 29,
    kNpcPartnerAction = 31,
    kNpcClimbBox = 34,
    kNpcPullUpBox = 35,
    kNpcThrow = 37,
    kNpcHeavyReady = 38,
    kNpcHeavyBlow = 39,
    kNpcHeavyBlowEnd = 40,
    kNpcHeavyCharge = 42,
    kNpcHeavyCarry = 43,
    kNpcHeavyCountered = 44,
    kNpcGrapplerReady = 45,
    kNpcArcherReady = 53,
    kNpcArcherRaise = 54,
    kNpcArcherLower = 55,
    kNpcArcherShoot = 56,
    kNpcArcherAfterShot = 57,
    // The sword fight with the hero, 58 to 68.
    kNpcDrawingSword = 58,
    kNpcSheathingSword = 59,
    kNpcPairedMove = 60,
    kNpcCountering = 61,
    kNpcBlocking = 63,
    kNpcHitReaction = 64,
    kNpcCountered = 65,
    kNpcStunned = 66,
    kNpcDown = 67,
    kNpcSweptDown = 68,
    kNpcGrabbed = 72,
    kNpcDazed = 73,
    kNpcRecovering = 74,
    kNpcPairedAction = 75,  // held in a scripted pose
    kNpcGrab = 77,
    kNpcDisarmed = 78,
    kNpcThrowWait = 104,
    kNpcThrowAtTarget = 105,
    kNpcHoldProjectile = 106,
    kNpcTurnGuard = 107,
    kNpcThrowAtPoint = 108,
    kNpcWaitInPlace = 109,
};

// States 13 to 18: dying, dead or on the way out.
inline bool isDeadOrDyingState(int32_t state) { return state >= kNpcFatal && state <= kNpcDead; }

// NpcKind: the character's class mask, one bit a kind.
enum NpcKind : int32_t {
    kNpcCivilian = 1,
    kNpcSwordGuard = 2,
    kNpcSecondCivilian = 4,
    kNpcProvokableGuard = 8,
    kNpcHeavyFighter = 16,
    kNpcStrongFighter = 32,
    kNpcLevelledFighter = 64,
    kNpcUniqueCharacter = 128,
    kNpcThrower = 256,
    kNpcSpecialFighter = 1024,
};
// Kinds that damage types 2 and 3 pass by (16, 32, 64, 128, 1024).
constexpr int32_t kNpcKindsHardened = 0x4F0;
// Kinds that block and counter without a roll (16, 64).
constexpr int32_t kNpcKindsSureBlock = 0x50;
// Kinds 8 and 1024.
constexpr int32_t kNpcKindsProvokableOrSpecial = 0x408;

// Controller kinds of Npc::setController; 4 to 6 give none.
enum ControllerKind : int32_t {
    kControllerPatrol = 1,
    kControllerCombatGroup = 2,
    kControllerTrail = 3,
    kControllerBrute = 7,
    kControllerGrapple = 8,
    kControllerPanic = 9,
    kControllerSearchGroup = 10,
    kControllerFlee = 11,
    kControllerThrower = 12,
};

// Npc::resetState keeps the flags under this mask.
constexpr uint32_t kNpcResetFlagsMask = 0xE722FFFF;
// Invulnerable or never knocked down.
constexpr uint32_t kNpcUnshakeableFlags = kEntityInvulnerable | kEntityUnshakeable;

// NpcCombatRow: twelve s16. 0 health, 1 block, 2 counter and 3 the hero's
// sweep chance per mille, 4..7 the attack sequence (PairedMove numbers, 0
// ends it), 8..11 not read.
constexpr int32_t kNpcCombatColumns = 12;
enum NpcCombatColumn : int32_t {
    kCombatHealth = 0,
    kCombatBlockChance = 1,
    kCombatCounterChance = 2,
    kCombatSweepChance = 3,
    kCombatSequence = 4,
};

// The highest NpcType; every type above it is refused.
constexpr int32_t kNpcTypeLimit = 23;
constexpr int32_t kNpcAttachmentSlots = 4;
constexpr int32_t kNpcQueueLength = 11;
// The model every character's body comes from; its look picks the parts.
constexpr int32_t kNpcBodyModel = 0;
// Npc::healthEventPercent when no health event is set (255 as a byte).
constexpr int8_t kHealthEventOff = -1;

// The parts of the character that later work builds answer for now with
// the least the think needs. Each call is counted and its first three
// arguments kept, so that a test can see what the think asked for.
enum class NpcCall : int32_t {
    // Movement, falls and reactions (NpcMovement.cpp).
    MoveWithCollision,
    UpdateFall,
    StartFall,
    ReturnToIdle,
    ApplyRootMotion,
    PlayWalkAnimation,
    PlayStandAnimation,
    TryClimbStep,
    StartScream,
    WalkTo,
    RunTo,
    StartRunning,
    StopRunning,
    FaceToward,
    BecomeAlerted,
    StartJump,
    FallOffLedge,
    ClimbUpNode,
    PlayScriptedAnimation,
    OnPushed,
    KnockDown,
    KnockDownAndProvoke,
    // Script commands, removal and damage (NpcScripts.cpp).
    Die,
    Remove,
    CheckTriggerZones,
    StartScript,
    RunScriptCommand,
    TakeDamage,
    // The sword fight (NpcFight.cpp).
    UpdateCombat,
    StrikeHero,
    DrawSword,
    RollBlockOrCounter,
    IsInMeleeRange,
    // Perception and awareness (NpcPerception.cpp).
    Perceive,
    AlertKind64Near,
    SeekMarker,
    ScanNoises,
    // Throws, shots and grabs (NpcRanged.cpp).
    ThrowAt,
    AimAt,
    LobProjectile,
    AimProjectile,
    ThrowAtSpecialTarget,
    ThrowAtTarget,
    StartThrowLoop,
    TakeProjectile,
    TryGrabHero,
    Count,
};

struct NpcCallLog {
    static constexpr int32_t kCalls = static_cast<int32_t>(NpcCall::Count);
    int32_t counts[kCalls] = {};
    int32_t arguments[kCalls][3] = {};

    void note(NpcCall call, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
        const int32_t i = static_cast<int32_t>(call);
        counts[i]++;
        arguments[i][0] = a;
        arguments[i][1] = b;
        arguments[i][2] = c;
    }
    int32_t times(NpcCall call) const { return counts[static_cast<int32_t>(call)]; }
    // Argument k (0..2) of the last call.
    int32_t last(NpcCall call, int32_t k) const { return arguments[static_cast<int32_t>(call)][k]; }
};

struct Npc : Character {
    Npc();

    // The operations in slot order: the entity's and the character's, with
    // the character's own overrides, then runScriptCommand.
    ~Npc() override;
    int32_t startScript(int32_t script) override;
    // The armed and levelled-fighter forms of the stand, walk and run.
    AnimationPlayer* setAnimation(int32_t animationId, int32_t playFlags) override;
    // 0 while the animation is frozen.
    int32_t advanceAnimation(int32_t stopAtEnd, int32_t rootMotionByte) override;
    void render(Renderer& renderer) override;
    // The per-tick think: always 0.
    int32_t update() override;
    int32_t canBeBumped() override;
    int32_t onPushed(int32_t knockHeading, int32_t pushHeading, int32_t distance, int32_t force,
                     int32_t flag) override;
    int32_t acceptsTakedown(int32_t heading, int32_t bearing) override;
    int32_t canStandAt(int32_t x, int32_t y, int32_t z) const override;
    void placeEffect(Renderer& renderer) override;
    // One command of a script for this character: 1 handled, 0 not.
    virtual int32_t runScriptCommand(LevelScript* script, int32_t index);

    // ---- The class (Npc.cpp) ----
    // Clears the AI fields before a setup.
    void resetState();
    // Four empty, hidden attachment slots in place of the old ones: 0, or
    // -1 without memory.
    int32_t allocSlots();
    // Makes the character of an NpcType with a variant: 0, -1 for a refused
    // type, or the negative result of its model or an attachment.
    int32_t setup(int32_t type, int32_t spawnVariant);
    // Joins a controller of the kind: non-zero when it belongs to one of
    // that kind afterwards, 0 when it has none.
    int32_t setController(int32_t kind);
    // The NpcCombatRow of a skill (negative: its own).
    const int16_t* combatRow(int32_t rowSkill) const;
    // Sent into an NpcState with its animation (the hero's barge).
    void enterState(int32_t newState, int32_t animationId);

    // ---- The saved record (NpcSave.cpp) ----
    // 1.
    int32_t save(MemoryStream& stream);
    // 0, or -1 for a record that does not fit this level; the rest of the
    // stream is then out of step and must not be read on.
    int32_t load(MemoryStream& stream);

    // ---- Movement, falls and reactions (NpcMovement.cpp) ----
    void moveWithCollision(int32_t moveHeading, int32_t side, int32_t forward);
    void updateFall();
    void startFall();
    // Back to the idle state with the stand animation.
    void returnToIdle(int32_t force);
    void applyRootMotion();
    void playWalkAnimation();
    void playStandAnimation();
    // A noise at a point, while the character is noisy.
    void emitNoise(int32_t type, int32_t px, int32_t py, int32_t pz);
    // 1 when it hangs at a ledge found ahead.
    int32_t tryClimbStep();
    void startScream();
    void walkTo(int32_t px, int32_t py, int32_t pz);
    void runTo(int32_t px, int32_t py, int32_t pz);
    void startRunning();
    void stopRunning();
    void faceToward(int32_t px, int32_t py);
    void becomeAlerted();
    void startJump();
    void fallOffLedge();
    void climbUpNode(CollisionBox* hit, int32_t climbHeading);
    void playScriptedAnimation(int32_t id, int32_t playFlags);
    // Its controller is the combat group.
    bool isInCombatMode() const;
    // Knocked over away from a heading.
    void knockDown(int32_t knockHeading);
    void knockDownAndProvoke(int32_t knockHeading);
    // Sound 22 unless it plays already.
    void playFallCry();

    // ---- Script commands, removal and damage (NpcScripts.cpp) ----
    // Killed, playing a death animation.
    void die(int32_t animationId, int32_t flag);
    // Takes the character out of the level.
    void remove(int32_t withLoot, int32_t mode);
    // Runs the trigger zones that hold the character.
    void checkTriggerZones();
    int32_t isAttackable() const;
    // Damage, with death at 0 health; nothing while invulnerable.
    void takeDamage(int32_t amount, int32_t type);

    // ---- The sword fight (NpcFight.cpp) ----
    void updateCombat();
    // 1 when the hero is within the reach in front.
    int32_t strikeHero(int32_t amount, int32_t type, int32_t reach);
    void drawSword();
    int32_t rollBlockOrCounter();
    int32_t isInMeleeRange(const Character& other);

    // ---- Perception and awareness (NpcPerception.cpp) ----
    // 0 nothing, 1 seen, 2 heard.
    int32_t perceive(int32_t px, int32_t py, int32_t pz, int32_t hearing);
    void alertKind64Near(int32_t px, int32_t py, int32_t pz);
    // Finds and faces the character's marker: 0.
    int32_t seekMarker(int32_t mode);
    // Reads this frame's noises.
    void scanNoises();

    // ---- Throws, shots and grabs (NpcRanged.cpp) ----
    void throwAt(Entity* target, const Vec3& point);
    void aimAt(Character* target, const Vec3& point);
    // The projectile thrown at the point, or null.
    Prop* lobProjectile(const Vec3& point);
    void aimProjectile();
    void throwAtSpecialTarget();
    // 1 when a projectile was launched.
    int32_t throwAtTarget();
    void startThrowLoop();
    // 1 when the character took a projectile into its hand.
    int32_t takeProjectile();
    void tryGrabHero();

    // The fields in their order.
    LevelScript* script = nullptr;  // the script whose commands it runs
    int32_t scriptStep = 0;
    // Ticks counted in a scripted wait (states 2 and 109) and its length.
    int32_t waitTicks = 0;
    int32_t waitLength = -1;
    int32_t prefersRunning = 0;
    Vec3 stepDelta{};  // added every tick in the scripted states 2 to 4
    int32_t commandValue = 0;
    int32_t armedIdleTicks = 0;
    uint8_t shotReleased = 0;
    Entity* aimTarget = nullptr;
    Vec3 aimPoint{};
    // A controller holds an order for it, or it lies knocked down: it takes
    // no new walk or run.
    uint8_t orderHeld = 0;
    // Switches of moveWithCollision.
    uint8_t probeGround = 1;
    uint8_t probeBlockers = 1;
    uint8_t probeWalls = 1;
    uint8_t probeHero = 1;
    Vec3 moveTarget{};  // where it walks, runs or turns to
    int32_t climbTopZ = 0;
    // Script command 201's value; 1 stops seekMarker.
    int32_t behaviourMode = 0;
    int32_t state = kNpcCreated;
    int32_t previousState = 0;
    uint8_t landingStarted = 0;
    int32_t fallStartZ = 0;
    CollisionBox* ledgeProbeBox = nullptr;
    CollisionBox* ledgeBox = nullptr;  // whose top it climbs in state 34
    // Side, forward and upward speed and acceleration, 16.16 metres per tick.
    Vec3 velocity{};
    Vec3 acceleration{};
    BehaviourController* controller = nullptr;
    int32_t pushTicks = 0;
    int32_t pushHeading = 0;
    // Knock-down phase: 0 falling, above 0 lying, -1 getting up.
    int32_t knockPhase = 0;
    int32_t knockSpeed = 0;
    uint8_t knockSlide = 0;
    int32_t pushResistance = 1000;
    int32_t knockDistance = 0;
    int32_t skill = 0;  // row of its combat table, 0..3
    int32_t comboStep = 0;
    int32_t strikesLeft = 0;
    int32_t carryPhase = 0;
    int32_t markerDistance = std::numeric_limits<int32_t>::max();
    LevelItem* marker = nullptr;
    int32_t lastHeardHeroState = 0;
    int32_t panicTicks = 0;
    int32_t awareness = 0;  // 0 unaware, 1 suspicious, 2 alarmed
    int32_t unseenTicks = 0;
    Vec3 stuckProbe{};
    int32_t stuckTicks = 0;
    // The controller kind to join at its next think, 0 none.
    int32_t pendingControllerKind = 0;
    uint8_t alwaysAlarmed = 0;
    // It makes noises, and shouts while alarmed.
    uint8_t noisy = 0;
    LevelItem* areaItem = nullptr;  // whose box it may not walk out of
    int32_t noticeScript = 0;
    int32_t hearingRule = 0;
    int32_t suspicion = 0;
    // It never becomes alarmed by itself.
    uint8_t calm = 0;
    int32_t npcType = 0;
    int32_t spawnVariant = 0;
    // Below this health percentage the event script runs in place of a
    // hurt reaction; kHealthEventOff none.
    int8_t healthEventPercent = 0;
    // Set by the level's drawing while within 1600 units of the hero on x;
    // its think runs only while set.
    uint8_t nearHero = 0;
    uint8_t drawnThisFrame = 0;
    uint16_t animationQueue[kNpcQueueLength] = {};
    uint8_t animationQueueCount = 0;
    // It stands on a beam or pole.
    uint8_t onBeam = 0;

    NpcCallLog calls;

private:
    // Shows an overhead icon for some ticks, restarting the icon's
    // animation; none when the level lacks the icon.
    void showOverheadIcon(int32_t icon, int32_t ticks);
    // The think's steps before the state switch: false when the tick ends there.
    bool thinkBefore();
    void thinkState();
    void thinkAfter();
    // The per-state steps of the think (NpcUpdate.cpp).
    void thinkIdle();
    void thinkScripted();
    void thinkMoving();
    void thinkDying();
    void thinkCorpse();
    void thinkKnockedDown();
    void thinkClimbBox();
    void thinkHeavyBlow();
    void thinkHeavyCharge();
    void thinkHeavyCarry();
    void thinkArcherShot();
    void thinkGrab();
    void thinkDisarmed();
    void thinkHoldProjectile();
    void flightStep();
    // Lies down at the end of the fall (knock-down phase 0).
    void lieDown();
    // Heading toward a point, and toward the hero's 16.16 position.
    int32_t headingTo(int32_t px, int32_t py) const;
    void faceHero();
    // The animation reached frame n (its time with the low bits cleared).
    bool reachedFrame(int32_t n) const;
    // A ground-unit speed at the current game speed.
    static int32_t scaledSpeed(int32_t v);
    // The ground probe of the think: the height under it (16.16), with
    // onBeam set from what it stands on.
    int32_t probeGroundHeight();
};
