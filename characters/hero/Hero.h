// The player's character: his state, movement, climbing, fight, carrying
// and targeting words on top of the character base, his spawn, animation
// rules, collision boxes, health, damage and saved record.
#pragma once

#include "actors/objects/TimedEntity.h"
#include "characters/Character.h"
#include "characters/hero/HeroProbes.h"
#include "characters/hero/HeroState.h"
#include "characters/hero/PairedMove.h"
#include "graphics/FixedMath.h"
#include "level/collision/CollisionWorld.h"

#include <cstdint>

struct Npc;
struct Rope;
struct ShootableTrap;
class MemoryStream;
class TrailEffect;

// His speed factor outside trap areas, and the chain limit of his jumps
// until a script sets another.
constexpr int32_t kNormalSpeedFactor = 256;
constexpr int32_t kStartJumpChain = 2;

// Maximum health per health level on a difficulty (0 easiest to 2 hardest).
int32_t healthPerLevel(int32_t difficulty);
// Whether what he carries or holds counts as a crate (class mask bits 0x81).
bool isCrate(const Entity* e);
// Whether an animation is one of the dying animations.
bool isDyingAnimation(int32_t id);
// Turns (x, y) by a heading with the 4096-scaled sine table.
void turnByHeading(int32_t& x, int32_t& y, int32_t heading);
// A camera heading offset read back: reduced to a turn, except the orbit
// camera's full turn (its offsets run 1..4096; 0 outside the orbit).
int32_t heldCameraHeadingOffset(int32_t offset);
// The fall damage of a drop (16.16 m) on the current difficulty; 0 below 4 m.
int32_t fallDamageForDrop(int64_t drop);

// Hero mode flags.
constexpr uint32_t kHeroWalkMode = 0x2;
// Blending into a crowd also locks the context button and its scan.
constexpr uint32_t kHeroBlending = 0x4;
constexpr uint32_t kHeroTrapSlowed = 0x8;
constexpr uint32_t kHeroNoStandingJump = 0x80;
// Items 0..4: knives, arrows, sword, bombs, fireballs; 5 none.
enum HeroItem : int32_t {
    kItemKnives = 0,
    kItemArrows = 1,
    kItemSword = 2,
    kItemBombs = 3,
    kItemFireballs = 4,
};
constexpr int32_t kHeroItemCount = 5;
// No stash fills an item past this count.
constexpr int32_t kFullItemStock = 15;
constexpr uint8_t kNoItem = kNoWeapon;
constexpr int32_t kHeroTargetSlots = 13;
// The last target slot also holds the character to barge through.
constexpr int32_t kBargeTargetSlot = kHeroTargetSlots - 1;
// His seven attachment slots: the bag, two empty ones and the four swords.
constexpr int32_t kHeroAttachmentSlots = 7;
// Where he is made, 16.16 metres.
constexpr Vec3 kHeroSpawnPoint{0, 0, 65536};
// Taking hold of a heavy crate counts down from this less his distance to it.
constexpr int32_t kPushCountdown = 208;
// The game over's wait, set by his death and by the script that ends the
// game: the longest his state timer is set to.
constexpr int32_t kGameOverWait = 100;
// The hook's line is taken in over so many frames after it is fixed.
constexpr int32_t kHookLineFrames = 6;
// A character he bumped into is not bumped again for so many frames.
constexpr int32_t kBumpedCooldown = 80;
// A jump's boost lasts so many frames after the jump.
constexpr int32_t kJumpBoostFrames = 15;
// The camera's catch-up counter stops here while he climbs a face (state
// 30), and lower elsewhere.
constexpr int32_t kClimbCatchUpFrames = 40;
constexpr int32_t kCatchUpFrames = 7;
static_assert(kCatchUpFrames <= kClimbCatchUpFrames);

struct Hero : Character {
    Hero();
    ~Hero() override;

    // The operations after the character's, in slot order.
    AnimationPlayer* setAnimation(int32_t animationId, int32_t playFlags) override;
    int32_t advanceAnimation(int32_t stopAtEnd, int32_t rootMotionByte) override;
    void render(Renderer& renderer) override;
    void debugDraw(Renderer& renderer) override;
    int32_t canBeBumped() override { return 1; }
    int32_t onPushed(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t acceptsTakedown(int32_t, int32_t) override { return 0; }
    // 1 when his body box (and a carried crate's) at the 16.16 point is free.
    int32_t canStandAt(int32_t x, int32_t y, int32_t z) const override;
    // HeroCharacterRecord.
    void saveState(MemoryStream& stream) override;
    void loadState(MemoryStream& stream) override;
    // A health as his record saves it: its share of the maximum in 16.16.
    int32_t healthShare(int32_t value) const;
    // The sword of the current upgrade hangs in attachment 3 + upgrade.
    bool isWeaponDrawn() const override;
    void drawWeapon() override;
    void sheatheWeapon() override;
    // Clamped to 0..maxHealth(), then the heads-up gauge follows.
    int32_t setHealth(int32_t value) override;
    int32_t addHealth(int32_t delta) override;
    // The health level's worth on the current difficulty.
    int32_t maxHealth() const override;
    void setMaxHealth(int32_t value) override;
    void placeEffect(Renderer& renderer) override;
    // Starts an animation keeping the current time when the new one is long enough.
    virtual void switchAnimationKeepTime(int32_t animationId, int32_t playFlags);
    // His body box at a 16.16 point.
    virtual void collisionBox(AxisBox& out, int32_t x, int32_t y, int32_t z) const;

    // Readies the hero for a level: 0, or -1 when a part of him cannot be made.
    int32_t spawn();
    // The only way the state changes.
    void setState(int32_t newState);
    bool isInFightMode() const;
    bool ownsSword() const { return itemCounts[kItemSword] != 0; }
    // The 16.16 ground height under a 16.16 point searched from its height;
    // -10 m when nothing lies below. Fills groundRecord.
    int32_t groundHeightAt(int32_t x, int32_t y, int32_t z);
    // A carried crate's box at a 16.16 point; empty for anything else.
    void carriedObjectBox(AxisBox& out, int32_t x, int32_t y, int32_t z) const;
    void enterFightStance();
    // The stand animation for an id, by the slope, the blending and the health.
    void playStandAnimation(int32_t id);
    // 1 when the standing triangle falls away along the eight-direction step.
    bool isFacingDownhill(int32_t dx, int32_t dy) const;
    // A point held relative to him (world units) in the world: x and y
    // turned by the facing, z added as it is.
    Vec3 heldPoint(const Vec3& local) const;
    // Where he holds an object relative to him before the turn by the
    // heading: the holding bone and the bone vector to the second bone.
    Vec3 heldOffset() const {
        return Vec3{handPosition.x + boneVector.x, handPosition.y + boneVector.y, handPosition.z + boneVector.z};
    }

    // Health, damage, falls and death (HeroDamage.cpp).
    void takeDamage(int32_t amount, int32_t type);
    // The health part of a hit alone: the health, the hurt overlay and the
    // sounds, without the hit's reaction or death (a caught fall).
    void loseHealth(int32_t amount, int32_t type);
    // What a hit he survives does in his state.
    void reactToHit(int32_t type);
    void applyFallDamage();
    void landHard(int32_t amount, int32_t animationId);
    // A fall that left him no health: he dies at once while animation 236
    // plays, else starts dying; the fall's death cry.
    void endFatalFall();
    // Starts a fall when nothing holds him up: whether it did.
    bool startFallIfUnsupported(int32_t animationId);
    void die();
    void throwKnife();
    // The nearest hostile character in the throwing range and arc, or null.
    Character* findThrowTarget(int32_t& outAngle);
    // The sword sweep of the current frame over the characters around him.
    void sweepNearby(bool wide);
    void playLandingAnimation(const CollisionHit& ground);

    // HeroSaveRecord (HeroSave.cpp): save answers 1; load 1, or 0 when the
    // stream ran short or the record puts him outside the level's
    // collision bounds (a refused record).
    int32_t save(MemoryStream& stream);
    int32_t load(MemoryStream& stream);
    // Finds the box the last record stood him on again by its saved bounds:
    // load does, and the level's restore once more after the platforms'
    // records, which put a platform's box back where it stood.
    void findSavedStandingNode();
    // How far past the geometry his runs, jumps and falls can carry him,
    // with at least `room` over a top (HeroSave.cpp): the bounds his saved
    // places are held to.
    LevelBounds reach(int64_t room) const;

    // Drops (dropFlag set) or throws what he carries (HeroTargeting.cpp).
    void releaseCarriedObject(int32_t speed, int32_t verticalSpeed, int32_t dropFlag);
    // Selects an item (keep 0: none) and asks the heads-up display to redraw.
    void selectWeapon(int32_t item, int32_t keep);
    // 1 when he faces toward -y and geometry stands in the box ahead of him.
    int32_t isObstacleAhead() const;
    // Turns to the target and starts the kill move (set) or the takedown.
    void startTakedown(Character* target, int32_t killMove);
    // The per-frame look around for what the context button would act on.
    void scanTargets();
    void contextAction();
    // 1 when the hook was thrown, 0 when there is nothing to throw it at.
    int32_t useHook();
    // The nearest hook anchor ahead, or null.
    Entity* findUsableObject();
    // 1 when a guard that can be grabbed from behind went into slot 0.
    int32_t findGuardAhead();
    // 1 when a point (world units) lies within 150 units of the origin,
    // 50 in height, and within the arc either side of the heading.
    int32_t isInStrikeArc(const Vec3& point, const Vec3& origin, int32_t heading, int32_t arc) const;
    // 1 when the partner stands in a hiding zone with nobody else near.
    int32_t isTargetUnwitnessed(const Entity* target) const;
    // The per-frame input and update.
    void handleInput(ButtonMask& held, ButtonMask& pressed) override;
    int32_t update() override;

    int32_t previousState = HeroStand;
    int32_t state = HeroStand;
    // What the fight states do once the sword is away: 0, 105, 106, 107 or 121.
    int32_t pendingFightAction = -1;
    // 256 normal; slower in a trap area. Scales the animation and the speed cap.
    int32_t speedFactor = kNormalSpeedFactor;
    uint8_t animationEnded = 0;
    uint8_t rootMotionUsed = 0;
    // The 16.16-metre copy of the position.
    Vec3 physPosition{};
    // 16.16 metres per frame, and per frame squared.
    int32_t velocity[3] = {};
    int32_t acceleration[3] = {};
    // facing: the way he faces and steps, eased each frame toward
    // targetHeading. targetHeading: his movement heading, where the pad
    // (or a script) points him; the camera leads along it.
    int32_t facing = 1024;
    int32_t targetHeading = 1024;
    // The last point where his body box was free, and his heading there.
    Vec3 safePosition{};
    int32_t safeHeading = 0;
    int32_t standJumpSpeed = 0;
    // Jumps chained from landings; -1 blocks chaining.
    int32_t jumpChain = 0;
    int32_t jumpBoostCountdown = 0;
    // The last ground query; its kind says what he stands on.
    CollisionHit groundRecord{};
    int32_t standingGroundHeight = 0;
    CollisionHit standingGround{};
    // The box he stands on or hangs from, and its min corner when last seen.
    CollisionBox* standingNode = nullptr;
    Vec3 nodeLastPosition{};
    // The standing box's bounds as the last record read held them.
    AxisBox savedNodeBounds{};
    uint8_t savedNodeHeld = 0;
    CollisionBox* ledgeNode = nullptr;
    int32_t wallHeading = 0;
    int32_t wallRunTop = 0;
    // The height his current fall is measured from.
    int32_t fallStartZ = 0;
    // 0x2 walk mode, 0x4 blending, 0x8 slowed in a trap area, 0x80 no standing jump.
    uint32_t modeFlags = 0;
    uint8_t onGroundByte = 0;  // he stands on the ground
    uint8_t padOpposite = 0;
    uint8_t starHeld = 0;
    // The buffered attack type: 0 none, 1, 2, 3.
    int32_t attackMode = 1;
    // The last physics step: 0 free to 5 stuck.
    int32_t collisionStatus = 0;
    // Heading and face kind of the last wall probe, and its hit.
    int32_t wallProbe[2] = {-1, -1};
    CollisionHit wallHit{};
    int32_t runFrames = 0;
    int32_t walkFrames = 0;
    int32_t bumpCooldown = 0;
    // The character nearest last frame, its squared distance, the frames it stayed nearest.
    Character* watchedCharacter = nullptr;
    int32_t watchedDistance = 0;
    int32_t watchedFrames = 0;
    int32_t bumpHeading = 0;
    int32_t attackStepFrames = 0;
    int32_t walkKeyFrames = 0;
    uint8_t padHeld = 0;  // a direction is held this tick
    // The rope he hangs on: his own or a level rope.
    Rope* heldRope = nullptr;
    int32_t ropeSwing = 0;
    Rope* grapplingRope = nullptr;  // owned
    int32_t ropeActive = 0;
    int32_t ropeCountdown = 0;
    Entity* carriedObject = nullptr;
    // The character that knocked him back, or the one he acts on.
    Entity* attacker = nullptr;
    uint8_t knifeThrowRequest = 0;
    uint8_t knifeThrowStyle = 0;
    // -1 blocks the hero's input.
    int32_t maxJumpChain = kStartJumpChain;
    uint8_t trapAreaSlowed = 0;
    // 1..5 from the level reached; -1 at birth.
    int32_t abilityGrade = -1;
    // The sword's count only says whether he owns one: the level and the
    // scripts give it as -1, and any count but 0 is a sword.
    int32_t itemCounts[kHeroItemCount] = {};
    TrailEffect* swordTrail = nullptr;  // owned
    // Kept only for the saved record.
    int32_t spareWord = -1;
    uint8_t knockBackPending = 0;
    int32_t contextCountdown = 0;
    uint8_t movedWithNode = 0;  // the box he stands on moved him this tick
    Character* throwTarget = nullptr;
    // 1 asks the fight states to put the sword away.
    int32_t weaponDrawSync = 0;
    int32_t counterFrames = 0;
    uint8_t jumpLatch = 0;
    int32_t pushHeading = -1;
    int32_t carryStartFrame = 0;
    // The trap whose area he stands in this tick.
    ShootableTrap* trapArea = nullptr;
    // Added to every pad direction; the orbit camera writes it, and the
    // camera-mode command clears it when it leaves the orbit mode.
    int32_t cameraHeadingOffset = 0;
    // A point the grappling rope can be fixed to; what the rope is fixed
    // to, this anchor by default (and so his rope's own anchor).
    TimedEntity grappleAnchor;
    Entity* ropeAnchor = &grappleAnchor;
    Entity* grappleTarget = nullptr;
    // The camera's two lead counters and its count of frames in the hanging states.
    int32_t turnCounter = 0;
    uint8_t padAgainstFacing = 0;
    int32_t turnTimer = -1;
    int32_t cameraDropFrames = 0;
    Entity* targetSlots[kHeroTargetSlots] = {};
    // Set from level 7 on: the fight's lock-on works only while it is set.
    uint8_t areaFlag = 0;
    uint8_t stepDownRetries = 0;
    uint8_t trapAreaGrace = 0;
    int32_t lightColour[3] = {};
    uint8_t forceVolumeByte = 0;
    // 5 after a dialogue or a cutscene; the shove at nothing waits for it.
    int32_t resumePauseCountdown = 0;

    // What the level's tutorial events, scripts and loading set; none of
    // them is read by the hero himself.
    // Non-zero lets tutorial event 32 (the hint about him) start.
    int32_t heroHintAllowed = 0;
    // The switch script command 308 sets (1 when its argument is 0).
    uint8_t scriptSwitch = 0;
    // Where a restart puts him; 255, 255, 255 none.
    int32_t respawnPoint[3] = {255, 255, 255};
    // 5 once the level's last load stage has run.
    uint8_t levelStartMark = 0;

    // The frame, input, movement and physics (HeroUpdate.cpp, HeroInput.cpp,
    // HeroMovement.cpp, HeroPhysics.cpp).
    // 1 in the states whose body box the frame pushes out of walls.
    int32_t needsWallPushOut() const;
    // The body of the current state, by family.
    void runStateBody();
    void updateGroundState();
    void updateAirState();
    void updateClimbState();
    // On a rope and throwing the hook (HeroRope.cpp).
    void updateRopeState();
    void updateHookState();
    // Items and objects in his hands (HeroItems.cpp).
    void updateCarryState();
    // Takedowns, the leap kill, the start of an interrogation, the shove
    // and the paired sequences (HeroTakedown.cpp).
    void updateTakedownState();
    // Dying, dead and failed, and the poses of the shop and the level
    // objects (HeroTerminal.cpp).
    void updateTerminalState();
    // Set when the leap kill's crouch ends, until he leaps.
    uint8_t leapStart = 0;
    // Moves a proposed position (16.16) and its velocity to where he really
    // ends up: 0 moved, 1 stuck.
    int32_t stepPhysics(Vec3& proposed, Vec3& velocityOut);
    // Bumps into, shoves or knocks over the characters in the way of the
    // proposed position; the speed may become 0.
    void handleCharacterBump(Vec3& proposed, Vec3& velocityOut, int32_t& speed);
    // The character that blocks him at a point (world units), or null.
    Npc* characterInTheWay(const Vec3& point);
    // Turns the motion toward a heading while the pad is held.
    void steerToward(int32_t heading);
    // The horizontal speed kept (or halved) and turned to a heading; vertical 0.
    void turnVelocityToward(int32_t heading, bool halve);
    // Cancels velocity components that would carry him over a drop.
    void stopAtSteps();
    // The reactions of the state to this frame's buttons (HeroReactions.cpp).
    void reactToButtons(ButtonMask& held, ButtonMask& pressed);

    // The sword fight (HeroFight.cpp, HeroFightSearch.cpp, HeroFightUpdate.cpp).
    // The per-frame update of fight mode.
    void updateFightMode();
    // The fight's buttons by state: non-zero when it acted.
    int32_t handleFightInput(ButtonMask& held, ButtonMask& pressed, int32_t padHeading);
    // 1 when an attack button was pressed (and its step tried).
    int32_t fightButtonsToAttack();
    // In fight mode, while one of the sword strokes plays.
    bool isAttackAnimationPlaying() const;
    // 1 when an attack step of the type (1 to 3) started; fresh for a button press.
    int32_t startAttackStep(int32_t type, int32_t fresh);
    // Resolves the hit of the current step on the opponent.
    void updateOpponent();
    // The next step of the combo when a button was buffered in time: the
    // answer of startAttackStep, or 0.
    int32_t continueCombo();
    // 1 when an attack button was pressed recently enough for a counter.
    int32_t isInCounterWindow() const;
    // The best opponent around him, or null: range -1 means 200, arc 4096 any direction.
    Npc* findOpponent(Character* current, int32_t range, int32_t arc);
    // What the hook may lock on to, or null.
    Npc* findLockOnTarget();
    void faceEachOther(Character& other);
    // Puts the pair at the distance its step wants.
    void adjustFightSpacing(Character& other, int32_t heroMoves, int32_t apply);
    // The velocity of the fight states from the animation's root motion and
    // the pair offset, stopped at drops.
    void applyRootMotion();
    // 1 while a fight goes on near him; counts the calm frames otherwise.
    int32_t isFightNearby();
    // In the ranged aim, turns him toward the nearest target.
    void findRangedTarget();
    // Places him at a tag of the partner's skeleton as posed at the start of
    // the partner's animation: the heading of the tag's x axis (not reduced),
    // or his own heading when the partner has no such tag.
    int32_t alignToPartnerBone(Character* partner, int32_t tag);
    // A hint in the message box.
    void showRandomHint();

    // The ledge, beam, rope and wall probes (HeroProbes.cpp).
    int32_t tryHangWhenSteppingOff(int32_t tryBeamBelowFirst);
    int32_t tryHangOnTurnBack();
    int32_t tryGrabLedgeAhead();
    int32_t tryLowerToLedge(int32_t hangHeading, int32_t a, int32_t b, int32_t backOff);
    int32_t findLedgeBelow();
    int32_t probeLedgeAhead(const Vec3& point, int32_t a, int32_t b, EdgeProbe& out);
    int32_t probeLedgeLow(const Vec3& point, int32_t a, int32_t b, EdgeProbe& out);
    int32_t probeBesideNarrowBox(const CollisionBox* box, int32_t a, int32_t b);
    int32_t probeWallType(int32_t heading, int32_t x, int32_t y, int32_t z, CollisionHit* out);
    int32_t canClimbWallAt(int32_t heading, int32_t x, int32_t y, int32_t z);
    int32_t grabWallInAir(const Vec3& before);
    int32_t tryVaultUp();
    int32_t tryStartClimb(int32_t animationId);
    void sideJump(int32_t quadrant, int32_t mirrored);
    int32_t dropOffEdge();
    void alignToLedge();
    int32_t tryClimbOntoBeam();
    int32_t tryGrabRope();

    // Input of this frame: the heading the pad asks for, the quadrant
    // pressed (-1 none) and whether a jump is asked for.
    int32_t padHeading = 1024;
    int32_t pressedQuadrant = -1;
    uint8_t jumpRequest = 0;
    // Set by a knock-back on a beam: the beam side guard rests this frame.
    uint8_t beamGuardSuspended = 0;

    // Ground, air and climbing states.
    // The horizontal push of the force volumes acting on him this frame.
    int32_t forceVolumePush[2] = {};
    // Set by a body that ran the whole frame again; the outer frame ends there.
    uint8_t frameRunAgain = 0;
    // Lets a pending knife go once the throw animation reaches its frame.
    void releasePendingKnife();
    // Takes the selected bomb or fireball into the hand and starts the
    // throw's state: false when none can be thrown now.
    bool startItemThrow(int32_t throwState, int32_t animationId);
    // The speed a bomb or fireball leaves his hand with toward the throw
    // target (16.16 m a frame).
    int32_t itemThrowSpeed() const;
    // Tosses what he carries from his hands, 0.12 m ahead and 0.36 m up a
    // frame; his hands are empty after.
    void tossCarriedObject();
    // Sets the heavy object down where he holds it; over an edge it goes
    // 40 cm further on and falls. His hands are empty after.
    void setDownHeavyObject();

private:
    // Steps of the frame.
    void updateRope();
    void rideMovingGround();
    int32_t pushBodyOut();
    void sampleGroundAfterPush();
    // The frame's root motion of the root-motion states.
    void applyFrameRootMotion();
    void applyKnockBack();
    void checkHeavySupport();
    void updateTrapArea();
    void easeHeading();
    void checkBody();
    void placeInWorld();
    void updateSwordTrail();
    // Steps of the movement integration.
    void integrateMovement();
    void applyForceVolumes();
    void recordForceVolumePushes();
    void applySlopePush(bool& uphill, bool& friction);
    int32_t capSpeed(Vec3& v, bool uphill, bool friction);
    void guardBeamSides(Vec3& p);
    void stepDown(const Vec3& before);
    // The standing node from the standing ground (not on a wall run).
    void takeStandingNode();
    void landOnNodes(const Vec3& before);
    // Parts of the physics step and the bump.
    int32_t stepBlocked(Vec3& p, Vec3& v, const Vec3& current);
    void stopBump(Vec3& p, Vec3& v, int32_t& speed, bool allAxes);
    void bumpInto(Npc* c, Vec3& p, Vec3& v, int32_t& speed);
    void watchForSidestep();
    // Parts of the input step.
    int32_t readPadHeading(ButtonMask held);
    int32_t readPressedQuadrant(ButtonMask pressed) const;
    void updateCameraLead();
    bool scanBlendGroups();
    void chooseModes(bool nearBlendGroup);
    void quickDraw();

};
