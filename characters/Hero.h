// The player's character.
#pragma once

#include "characters/Character.h"
#include "graphics/FixedMath.h"
#include "level/collision/CollisionWorld.h"

#include <cstdint>

struct ShootableTrap;
class MemoryStream;

enum HeroState : int32_t {
    HeroStand = 0,
    HeroCrouch = 1,
    HeroCrouchMove = 2,
    HeroWalk = 3,
    HeroRun = 4,
    HeroTakedown = 32,
    HeroKillMove = 33,
    HeroShove = 35,
    HeroFightStand = 39,
    HeroRangedAim = 47,
    HeroPickUp = 81,
    HeroDying = 102,
    HeroDead = 103,
    HeroFailed = 104,
    HeroAimThrow = 109,
};

// Maximum health per health level on a difficulty (0 easiest to 2 hardest).
int32_t healthPerLevel(int32_t difficulty);

// Hero mode flag: walk mode.
constexpr uint32_t kHeroWalkMode = 0x2;
// Items 0..4: knives, arrows, sword, bombs, fireballs; 5 none.
constexpr int32_t kHeroItemCount = 5;
constexpr uint8_t kNoItem = kNoWeapon;

struct Hero : Character {
    // The 16.16-metre copy of the position.
    Vec3 physPosition{};
    // The heading he moves along, and where the pad points (he turns toward it).
    int32_t facing = 1024;
    int32_t targetHeading = 1024;
    // Added to every pad direction; the orbit camera writes it.
    int32_t cameraHeadingOffset = 0;
    uint8_t padHeld = 0;        // a direction is held this tick
    uint8_t onGroundByte = 0;   // he stands on the ground
    uint8_t movedWithNode = 0;  // the box he stands on moved him this tick
    // 0x2 walk mode.
    uint32_t modeFlags = 0;
    // The last ground query; its kind says what he stands on.
    CollisionHit groundRecord{};
    // The trap whose area he stands in this tick.
    ShootableTrap* trapArea = nullptr;
    // The camera's two lead counters and its count of frames in the hanging states.
    int32_t turnCounter = 0;
    int32_t turnTimer = -1;
    int32_t cameraDropFrames = 0;
    int32_t state = HeroStand;
    int32_t previousState = HeroStand;
    // 1..5 from the level reached; -1 at birth.
    int32_t abilityGrade = -1;
    int32_t pendingFightAction = -1;
    // Set from level 7 on: the fight's lock-on works only while it is set.
    uint8_t areaFlag = 0;
    // Non-zero allows tutorial event 32.
    int32_t tutorialWord = 0;

    // Readies the hero for a level: 0, or -1 when a part of him cannot be made.
    int32_t spawn();
    // His seven attachment slots: the bag, two empty ones and the four swords.
    static constexpr int32_t kAttachmentSlots = 7;
    int32_t itemCounts[kHeroItemCount] = {};
    // 16.16 metres per frame, and per frame squared.
    int32_t velocity[3] = {};
    int32_t acceleration[3] = {};
    // The rope he hangs on, null none.
    Entity* heldRope = nullptr;
    // 5 after a dialogue or a cutscene; the shove at nothing waits for it.
    int32_t resumePauseCountdown = 0;
    Entity* carriedObject = nullptr;
    Character* throwTarget = nullptr;
    // 256 normal speed.
    int32_t speedFactor = 256;
    // 2 at birth; -1 blocks the hero's input. A script word.
    int32_t maxJumpChain = 2;
    // Set by the scripts (their script byte).
    uint8_t scriptByte = 0;
    // Where a restart puts him; 255, 255, 255 none.
    int32_t respawnPoint[3] = {255, 255, 255};
    // The orbit camera's word, cleared by the camera mode command.
    int32_t cameraWord = 0;
    // Set to 5 by the level's last load stage.
    uint8_t startByte = 0;

    void setState(int32_t newState);
    // Selects an item (keep 0: none) and asks the heads-up display to redraw.
    void selectWeapon(int32_t item, int32_t keep);
    // The stand animation for an id; the animations come with the hero's body.
    void playStandAnimation(int32_t id);
    // What a hit he survives does in his state (DamageType); the reactions
    // come with his fight and climbing states.
    void reactToHit(int32_t damageType);
    // Hides the swords; they come with his attachments.
    void sheatheWeapon() override;
    // HeroSaveRecord: his part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);
    // The health level's worth on the current difficulty.
    int32_t maxHealth() const override;
    // Health changes also move the heads-up gauge.
    int32_t setHealth(int32_t value) override;
    // Changes his health by the amount (negative hurts), dying at 0;
    // nothing while dying, dead or failed.
    void takeDamage(int32_t amount, int32_t type);
    // Turns to the target and starts the kill move (flag set) or the takedown.
    void startTakedown(Character* target, int32_t flag);
    void handleInput(ButtonMask& held, ButtonMask& pressed) override;
    int32_t update() override;
    // Whether the sword is out; the sword attachments come with the body.
    bool isWeaponDrawn() const override { return weaponDrawn != 0; }
    bool isInFightMode() const;
    // 1 when he faces toward -y and geometry stands in the box ahead of him.
    int32_t isObstacleAhead() const;
    // 1 when his body box at the 16.16 point is free of the collision world.
    int32_t canStandAt(int32_t x, int32_t y, int32_t z) const override;
};
