// A guard, civilian or other non-player character: its type, look, skill
// and attachments, its state machine and the fields of movement, falling,
// knock-down, fight, perception and awareness, the link to its behaviour
// controller and its saved record.
#pragma once

#include "actors/controllers/BehaviourController.h"
#include "characters/Character.h"
#include "level/collision/CollisionWorld.h"

#include <cstdint>
#include <limits>

class MemoryStream;
struct CollisionBox;
struct CollisionHit;
struct EdgeProbe;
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

// The stands, walks and runs that the orders and the think share.
enum NpcAnimationId : int32_t {
    kNpcStandAnimation = 1,
    kNpcRunAnimation = 5,
    kNpcBeamWalkAnimation = 89,
    kNpcArmedStandAnimation = 101,
    kNpcArmedReadyAnimation = 105,
    kNpcArmedIdleAnimation = 225,
    kNpcArmedWalkAnimation = 301,
    kNpcWalkAnimation = 305,
    kNpcStrongWalkAnimation = 316,
    kNpcLevelledWalkAnimation = 389,
};

// The highest NpcType; every type above it is refused.
constexpr int32_t kNpcTypeLimit = 23;
constexpr int32_t kNpcAttachmentSlots = 4;
constexpr int32_t kNpcQueueLength = 11;
// The model every character's body comes from; its look picks the parts.
constexpr int32_t kNpcBodyModel = 0;
// Npc::healthEventPercent when no health event is set (255 as a byte).
constexpr int8_t kHealthEventOff = -1;
// The slide of a provoked guard's knock-down, the fastest knock-down slide.
constexpr int32_t kProvokedSlide = 512;
// Dazed, or lying after a fight, a character waits so many ticks: the
// longest its state timer is set to.
constexpr int32_t kDazedTicks = 60;
constexpr int32_t kFightLyingTicks = 60;
constexpr int32_t kLongestNpcWait = kDazedTicks > kFightLyingTicks ? kDazedTicks : kFightLyingTicks;

// The looks that cry with the female voice.
bool isFemaleModel(int32_t look);

// Where the game can take a character in a level of this geometry (16.16):
// a jump or a fall off the level's edge keeps its sideways speed until it
// lands on the ground of nothing, a hang holds it below a ledge's top, and
// a slow-motion or still game stretches a flight in ticks; the ground of
// nothing it lands on reaches everywhere.
LevelBounds npcReach(const CollisionWorld* world);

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
    // Free for a controller's new order: no order held, alive, and
    // standing, facing a point or looking around.
    bool isIdleForEngage() const;
    // Dying or knocked back, by its animation or state.
    bool isInDyingAnimation() const;
    // The point lies outside the box of its area item (with one).
    bool isOutsideNode(int32_t px, int32_t py) const;
    // Its controller is the combat group.
    bool isInCombatMode() const;
    // A step of side and forward sixteenths of a world unit along a heading,
    // held back by the ground, the hero, the other characters and the walls;
    // what blocks it is told to the controller.
    void moveWithCollision(int32_t moveHeading, int32_t side, int32_t forward);
    // The one-axis step along the heading's dominant axis where the whole
    // step (dx, dy) drops too far: 1 with the other axis cleared, or 0.
    int32_t probeStep(int32_t& dx, int32_t& dy);
    // One tick of a jump or fall (states 10, 11 and 22).
    void updateFall();
    // The landing: fall damage by the drop, then the landing state.
    void applyFallDamage();
    // A ledge to hang from ahead of a 16.16 point along (dx, dy): 1 with the
    // probe filled, 0 when there is none or no head room below it.
    int32_t findLedge(const Vec3& point, int32_t dx, int32_t dy, EdgeProbe& probe);
    // 1 when it hangs at a ledge found ahead.
    int32_t tryClimbStep();
    // The other character standing at a point, or null.
    Npc* findBlocker(const Vec3& point) const;
    // Puts it offset (16.16) outside the side of the box that a squared
    // heading faces.
    void snapToEdge(const CollisionBox& box, int32_t side, int32_t offset);

    // The orders of the controllers and the scripts; none acts while a
    // scripted wait runs.
    // Back to the idle state with the stand animation: with force from any
    // state, else only from walking, running, facing, landing and climbing.
    void returnToIdle(int32_t force);
    void walkTo(int32_t px, int32_t py, int32_t pz);
    void runTo(int32_t px, int32_t py, int32_t pz);
    void startRunning();
    void stopRunning();
    void faceToward(int32_t px, int32_t py);
    void becomeAlerted();
    void startJump();
    void startFall();
    // Off a ledge backwards, dropping a health pickup.
    void fallOffLedge();
    // Up the face of the box that was hit.
    void climbUpNode(const CollisionHit& hit, int32_t climbHeading);
    void playScriptedAnimation(int32_t id, int32_t playFlags);
    void startScream();
    // Sound 22, or 24 for a female look, unless it plays already.
    void playFallCry();
    void playWalkAnimation();
    void playStandAnimation();
    // This tick's root motion, and a paired move's spacing, as a step.
    void applyRootMotion();
    // A noise at a point, while the character is noisy.
    void emitNoise(int32_t type, int32_t px, int32_t py, int32_t pz);
    // Knocked over away from a heading.
    void knockDown(int32_t knockHeading);
    // Knocked over and sliding; a provokable guard turns on the hero.
    void knockDownAndProvoke(int32_t knockHeading);

    // ---- Script commands, removal and damage (NpcScripts.cpp) ----
    // Killed: back to a patrol, the event script run, the death animation.
    void die(int32_t animationId);
    // Takes the character out of the level, leaving loot when asked.
    void remove(int32_t withLoot);
    // Runs the trigger zones that hold the character.
    void checkTriggerZones();
    // 0 while dying, dead, or in the moves the hero cannot strike into.
    int32_t isAttackable() const;
    // Damage of a DamageType, with the hurt and death reactions.
    void takeDamage(int32_t amount, int32_t type);

    // ---- The sword fight (NpcFight.cpp) ----
    // The fight part of the think, before the state switch.
    void updateCombat();
    // 1 when the hero is within the reach circle in front; a non-zero
    // amount then goes to his health.
    int32_t strikeHero(int32_t amount, int32_t type, int32_t reach);
    void drawSword();
    void sheatheSword();
    // Both sides are in states a paired move may start from.
    int32_t canStartPairedMove() const;
    // The first move of an attack: a grab or the attack sequence's first.
    void chooseAttack();
    // 1 when the move of a kind (1 to 5) started on the hero.
    int32_t startPairedMove(int32_t moveKind);
    // The hit of the running move: counters, parries, blocks and damage.
    void updatePairedMove();
    // 1 when the next move of the attack sequence started.
    int32_t continueCombo();
    // Whether it blocks or counters the hero's running move.
    int32_t rollBlockOrCounter();
    int32_t isInMeleeRange(const Character& other);
    // The root motion of the heavy fighter's, the grappler's and the special
    // fighter's moves: moved for good, or as an offset (dx, dy) to draw
    // with and take off again. 1 in the heavy fighter's and grappler's states.
    int32_t applyPairedRootMotion(int32_t& dx, int32_t& dy);

    // ---- Perception and awareness (NpcPerception.cpp) ----
    // 0 nothing, 1 seen, 2 heard.
    int32_t perceive(int32_t px, int32_t py, int32_t pz, int32_t hearing);
    // Every other levelled fighter that sees the point joins the combat group.
    void alertKind64Near(int32_t px, int32_t py, int32_t pz);
    // Finds and faces the character's marker: 1 with one, else 0.
    int32_t seekMarker();
    // Reads this frame's noises.
    void scanNoises();
    // The awareness from the noises and the hero, by the normal rules and
    // by the watch-mode rules.
    void updateAwareness();
    void updateAwarenessMode();
    // 1 when the hero came close enough to provoke it into the fight.
    int32_t provokeByHero();

    // ---- Throws, shots and grabs (NpcRanged.cpp) ----
    void throwAt(Entity* target, const Vec3& point);
    void aimAt(Character* target, const Vec3& point);
    // The archer raises and lowers the bow.
    void startSearch();
    void startLookout();
    // The lobbed projectile thrown at the point, or null.
    Prop* lobProjectile(const Vec3& point);
    // Leads aimPoint on a moving target.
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

private:
    // Shows an overhead icon for some ticks, restarting the icon's
    // animation; none when the level lacks the icon.
    void showOverheadIcon(int32_t icon, int32_t ticks);
    // The think's steps before the state switch: false when the tick ends there.
    bool thinkBefore();
    void thinkState();
    void thinkAfter();
    // A scripted wait runs: the orders give way to it.
    bool inScriptedWait() const { return state == kNpcScriptedWait && waitTicks < waitLength; }
    // A walk or run order's target: false when it is reached already or
    // the character takes it along its beam.
    bool takeMoveTarget(int32_t px, int32_t py, int32_t pz);
    // Its index among its controller's members, -1 without one.
    int32_t memberIndex() const;
    // The face of a wall met along the heading's eight-direction step from
    // the position: its side kind (7 without one), the hit and the facing.
    int32_t probeFace(CollisionHit& hit, int32_t& facing);
    // How far (16.16) the top of the face hit lies above the feet, found
    // above the step ahead.
    int64_t riseOverFace(const CollisionHit& hit);
    // A throw or shot at a target's point: faced, and not yet released.
    void startShot(Entity* target, const Vec3& point, int32_t animationId, int32_t shotState);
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
