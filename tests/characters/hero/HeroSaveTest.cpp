// The hero's saved record: its layout, the round trip, and damaged records
// from the writer read safely.
#include "tests/characters/hero/HeroFixture.h"
#include "tests/characters/hero/HeroStateFixture.h"

#include "actors/objects/Rope.h"
#include "actors/objects/TimedEntity.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/SharedRuntime.h"
#include "core/files/MemoryStream.h"
#include "graphics/models/AnimationPlayer.h"
#include "tools/formats/HeroRecordWriter.h"

#include <algorithm>

class HeroSaveTest : public HeroTest {
protected:
    // The hero's record as he saves it now.
    Bytes saved() {
        uint8_t buffer[4096] = {};
        MemoryStream out(buffer, sizeof buffer);
        EXPECT_EQ(hero().save(out), 1);
        EXPECT_FALSE(out.failed());
        return Bytes(buffer, buffer + out.tell());
    }
    // Reads a record into the hero: load's answer.
    int32_t loadFrom(Bytes bytes) {
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        return hero().load(in);
    }
    // Sets apart every field the record keeps from a fresh hero's.
    void playAWhile() {
        Hero& h = hero();
        h.weapon = 3;
        h.health = 150;
        h.stateTimer = 12;
        h.heldBone = 4;
        h.boneVector = Vec3{1, 2, 3};
        h.handPosition = Vec3{4, 5, 6};
        h.secondBone = 7;
        gGame->sharedRuntime->recordHandMatrix = 1;
        gGame->sharedRuntime->handMatrix = Matrix{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
        h.sequence[0] = 207;
        h.sequence[1] = 313;
        h.sequencePos = 1;
        h.pairedMove = 8;
        h.pairFollowUp = 1;
        h.wallHeading = 2048;
        h.wallRunTop = 99;
        h.fallStartZ = 0x30000;
        h.contextCountdown = 40;
        h.weaponDrawSync = 1;
        h.counterFrames = 17;
        h.carryStartFrame = 1234;
        h.cameraHeadingOffset = 512;
        h.knifeThrowStyle = 5;
        h.knifeThrowRequest = 1;
        h.padOpposite = 1;
        h.ropeCountdown = 3;
        h.ropeActive = 1;
        h.bumpCooldown = 2;
        h.jumpBoostCountdown = 11;
        h.onGroundByte = 1;
        h.knockBackPending = 1;
        h.weaponDrawn = 1;
        placeHero(0x18000, -0x8000, 0x4000);
        h.velocity[0] = 600;
        h.acceleration[2] = -900;
        h.setState(4);
        h.setState(3);
        h.facing = 100;
        h.heading = 200;
        h.targetHeading = 300;
        h.modeFlags = 0x82;
        h.areaFlag = 1;
        for (int32_t i = 0; i < kHeroItemCount; i++) h.itemCounts[i] = i + 1;
        h.speedFactor = 204;
        h.trapAreaSlowed = 1;
        h.maxJumpChain = -1;
        h.setAnimation(6, kPlayLoopForward);
        h.animation->time = 3 * 1024;
        h.grappleAnchor.x = 10;
        h.grappleAnchor.point = Vec3{6553, 0, 0};
        h.grappleAnchor.timer = 4;
        h.grappleAnchor.script = 7;
        h.turnCounter = 2;
        h.turnTimer = 5;
        h.ropeSwing = -1;
        h.spareWord = 77;
        h.padAgainstFacing = 1;
        h.stepDownRetries = 2;
        h.safePosition = Vec3{1, 2, 3};
        h.safeHeading = 1024;
        h.standJumpSpeed = 5000;
        h.jumpChain = 1;
        h.runFrames = 30;
        h.walkFrames = 4;
    }
    // A record of the fresh hero, as the writer makes it.
    static HeroRecord freshRecord() { return HeroRecord{}; }
};

TEST_F(HeroSaveTest, RoundTripIsByteExact) {
    playAWhile();
    Npc* target = place<Npc>(kListNpcs, 300, 0);
    Prop* crate = place<Prop>(kListProps, 0, 0);
    Rope* rope = place<Rope>(kListRopes, 0, 0);
    hero().throwTarget = target;
    hero().attacker = target;
    hero().carriedObject = crate;
    hero().heldObject = crate;
    hero().heldRope = rope;
    hero().grappleTarget = target;
    hero().ropeAnchor = target;
    const Bytes first = saved();
    // Into a hero reset from a fresh record, so that every field comes
    // from the record and none stays as it was.
    ASSERT_EQ(loadFrom(heroSaveRecord(freshRecord())), 1);
    ASSERT_NE(saved(), first);
    EXPECT_EQ(hero().heldRope, hero().grapplingRope) << "a fresh record's rope is his own";
    EXPECT_EQ(loadFrom(first), 1);
    EXPECT_EQ(saved(), first);
    EXPECT_EQ(hero().heldRope, rope);
    EXPECT_EQ(hero().ropeAnchor, target);
    EXPECT_EQ(hero().carriedObject, crate);
    EXPECT_EQ(hero().health, 150);
    EXPECT_EQ(hero().previousState, 4);
    EXPECT_EQ(hero().state, 3);
    EXPECT_EQ(hero().grappleAnchor.timer, 4);
    EXPECT_EQ(gGame->sharedRuntime->handMatrix.m[11], 12);
}

TEST_F(HeroSaveTest, WriterAndHeroAgreeOnTheLayout) {
    // A fresh hero as the level makes him, and the writer's defaults.
    Hero& h = hero();
    h.health = h.maxHealth();
    h.setAnimation(1, kPlayLoopForward);
    h.animation->time = 0;
    h.grappleAnchor.listIndex = 4;
    h.grappleAnchor.flags = 0x81000000u;
    h.grappleAnchor.eventId = -1;
    h.grappleAnchor.groundZ = 8;
    h.turnTimer = -1;
    h.safeHeading = 1024;
    h.heading = 1024;
    HeroRecord r = freshRecord();
    r.bones = {-1, -1, -1, -1, -1, -1, -1};
    r.itemCounts[2] = -1;
    r.sequence = {0, 0, 0, 0};
    // The rope anchors are the embedded one (a flag 0 each); he hangs on no rope.
    r.heldRope = HeroRecord::Link{1, {}};
    r.animationRootMotion = h.animation->rootMotion;
    r.anchor = heroAnchorBlock(0, 0, 0, 0, -1);
    r.safePosition = {0, 0, 65536};
    r.physPosition = {h.physPosition.x, h.physPosition.y, h.physPosition.z};
    r.position = {h.x, h.y, h.z};
    const AnimationStateRecord a = h.animation->stateRecord();
    r.animationState = {a.animationId, a.previousId, a.frame, a.crossFadeFrame, a.blend,
                        static_cast<int16_t>(a.flagsAndPhase)};
    h.safePosition = Vec3{0, 0, 65536};
    const Bytes mine = saved(), written = heroSaveRecord(r);
    ASSERT_EQ(mine.size(), written.size());
    for (size_t i = 0; i < mine.size(); i++) ASSERT_EQ(mine[i], written[i]) << "at byte " << i;
}

TEST_F(HeroSaveTest, LinksAndTheStandingNodeTakeTheirOwnWidths) {
    Hero& h = hero();
    const size_t base = saved().size();
    Prop* crate = place<Prop>(kListProps, 0, 0);
    Rope* rope = place<Rope>(kListRopes, 0, 0);
    CollisionBox node{};
    h.carriedObject = crate;
    EXPECT_EQ(saved().size(), base + 4) << "a carried prop is a list and a slot; nothing is -1 alone";
    h.carriedObject = nullptr;
    h.heldRope = h.grapplingRope;
    EXPECT_EQ(saved().size(), base - 4) << "his own rope is the single byte 0";
    h.heldRope = rope;
    EXPECT_EQ(saved().size(), base + 4);
    h.heldRope = nullptr;
    h.standingNode = &node;
    EXPECT_EQ(saved().size(), base + 36) << "six bounds and the last corner after the flag";
    h.standingNode = nullptr;
    // The flag byte of the node stands right after the 121-byte character record.
    const Bytes none = saved();
    EXPECT_EQ(none[121], 0);
}

TEST_F(HeroSaveTest, OnAPlatformHeIsRestoredOnTheSameBox) {
    CollisionBlock block = floorWorld();
    block.boxes.push_back(CollisionBlock::Box{0x10000, 0x20000, 0, 0x10000, 0, 0x8000, 0, {}});
    block.boxes.push_back(CollisionBlock::Box{-0x20000, -0x10000, 0, 0x10000, 0, 0x8000, 0, {}});
    useWorld(block);
    CollisionBox* platform = level().collision->findBoxByBounds(AxisBox{0x10000, 0x20000, 0, 0x10000, 0, 0x8000});
    ASSERT_NE(platform, nullptr);
    hero().standingNode = platform;
    hero().nodeLastPosition = Vec3{0x10000, 0, 0};
    const Bytes record = saved();
    hero().standingNode = nullptr;
    hero().nodeLastPosition = Vec3{};
    ASSERT_EQ(loadFrom(record), 1);
    EXPECT_EQ(hero().standingNode, platform);
    EXPECT_EQ(hero().nodeLastPosition.x, 0x10000);
    // A box that has moved since is not found.
    platform->minX += 1;
    ASSERT_EQ(loadFrom(record), 1);
    EXPECT_EQ(hero().standingNode, nullptr);
}

TEST_F(HeroSaveTest, HealthIsAFractionOfTheMaximumAtEachEnd) {
    struct Case {
        uint8_t savedDifficulty;
        int32_t savedLevel, health;
        uint8_t readDifficulty;
        int32_t readLevel, restored;
    };
    const Case cases[] = {
        {0, 5, 300, 2, 5, 100},  // full health stays full
        {0, 5, 150, 1, 5, 100},
        {0, 5, 37, 0, 5, 37},    // the saved share truncates, the health comes back whole
        {0, 5, 280, 1, 5, 187},  // rescaled to the nearest point (186.67)
        {0, 0, 0, 0, 5, 0},      // a maximum of 0 saves 0
        {2, 60, 1200, 0, 60, 3600},
        // Above a maximum lowered by a harder difficulty: a share above the
        // whole comes back at the maximum it is read at, never more.
        {1, 5, 300, 1, 5, 200},  {2, 5, 300, 0, 5, 300}, {2, 5, 300, 2, 8, 160},
    };
    for (const Case& c : cases) {
        gGame->progress->difficulty = c.savedDifficulty;
        gGame->progress->healthLevel = c.savedLevel;
        hero().health = c.health;
        const Bytes record = saved();
        gGame->progress->difficulty = c.readDifficulty;
        gGame->progress->healthLevel = c.readLevel;
        ASSERT_EQ(loadFrom(record), 1);
        EXPECT_EQ(hero().health, c.restored) << c.health;
    }
}

// Every health the hero can have under every maximum the game gives him:
// read back at the same maximum, the record saves again to the very bytes.
// One above it, as a harder difficulty leaves him, comes back at the
// maximum, and saves again as full health does.
TEST_F(HeroSaveTest, EveryHealthComesBackAtTheMaximumItWasSavedAt) {
    for (uint8_t difficulty = 0; difficulty <= 2; difficulty++)
        for (int32_t healthLevel = 5; healthLevel <= 8; healthLevel++) {
            gGame->progress->difficulty = difficulty;
            gGame->progress->healthLevel = healthLevel;
            const int32_t maximum = hero().maxHealth();
            ASSERT_GT(maximum, 0);
            hero().health = maximum;
            const Bytes full = saved();
            // The highest health the easiest difficulty gives at this level.
            const int32_t above = 60 * healthLevel;
            for (int32_t health = 0; health <= std::max(maximum, above); health++) {
                if (health > maximum && health != above) continue;
                hero().health = health;
                const Bytes first = saved();
                hero().health = -1;
                ASSERT_EQ(loadFrom(first), 1);
                ASSERT_EQ(hero().health, std::min(health, maximum))
                    << "difficulty " << int{difficulty} << ", maximum " << maximum << ", health " << health;
                ASSERT_EQ(saved(), health <= maximum ? first : full)
                    << "difficulty " << int{difficulty} << ", health " << health;
            }
        }
}

// The largest share a record holds comes back at the maximum. A health so
// far above the maximum that its share passes 32 bits saves the largest
// share rather than wrapping to a negative one, which would read back as
// death.
TEST_F(HeroSaveTest, TheLargestShareComesBackAtTheMaximumAndAShareTooLargeSavesAsIt) {
    HeroRecord r;
    r.healthFraction = INT32_MAX;
    gGame->progress->difficulty = 0;
    gGame->progress->healthLevel = 2;
    ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
    EXPECT_EQ(hero().health, hero().maxHealth());
    hero().health = INT32_MAX;
    const Bytes record = saved();
    hero().health = -1;
    ASSERT_EQ(loadFrom(record), 1);
    EXPECT_EQ(hero().health, hero().maxHealth()) << "full health, not death";
}

// The in-game options' difficulty changes the maximum and leaves his health
// as it is: a checkpoint saved while the hardest holds him above its
// maximum, restored under the easiest, gives back that maximum, round after
// round, and never a multiple of it.
TEST_F(HeroSaveTest, ADifficultyChangedBeforeTheCheckpointNeverGivesBackMoreThanTheMaximum) {
    gGame->progress->difficulty = 0;
    gGame->progress->healthLevel = 5;
    hero().setHealth(hero().maxHealth());
    ASSERT_EQ(hero().health, 300);
    for (int32_t round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        gGame->progress->difficulty = 2;
        ASSERT_EQ(hero().maxHealth(), 100);
        const Bytes checkpoint = saved();
        gGame->progress->difficulty = 0;
        ASSERT_EQ(loadFrom(checkpoint), 1);
        EXPECT_EQ(hero().health, 300);
        EXPECT_EQ(gGame->hud.hudLastHealth, 300) << "the gauge shows what he has";
    }
}

TEST_F(HeroSaveTest, TheSecondJumpBoostCountdownWins) {
    HeroRecord r;
    r.firstJumpBoostCountdown = 5;
    r.jumpBoostCountdown = 9;
    ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
    EXPECT_EQ(hero().jumpBoostCountdown, 9);
}

TEST_F(HeroSaveTest, SavedNumbersAreHeldToWhatTheGameMakes) {
    const struct {
        int32_t speedFactor, speed, heading;
        int32_t heldSpeedFactor, heldSpeed, heldHeading;
    } cases[] = {
        {16777216, INT32_MAX, 5000, kHighestSpeedFactor, kFastestSpeed, 904},
        {-16777216, INT32_MIN, -1, kLowestSpeedFactor, -kFastestSpeed, 4095},
        {300, 1000, 4095, 300, 1000, 4095},  // what the game makes stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speedFactor);
        HeroRecord r;
        r.state = HeroJump;
        r.speedFactor = c.speedFactor;
        r.velocity = {c.speed, c.speed, c.speed};
        r.acceleration = {c.speed, c.speed, c.speed};
        r.facing = r.heading = r.targetHeading = r.safeHeading = c.heading;
        ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
        const Hero& h = hero();
        EXPECT_EQ(h.speedFactor, c.heldSpeedFactor);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(h.velocity[i], c.heldSpeed) << i;
            EXPECT_EQ(h.acceleration[i], c.heldSpeed) << i;
        }
        for (int32_t heading : {h.facing, h.heading, h.targetHeading, h.safeHeading})
            EXPECT_EQ(heading, c.heldHeading);
        // The jump's frames run on them (the sanitizer build sees any overflow).
        hero().update();
        hero().update();
    }
}

TEST_F(HeroSaveTest, CountersTimersAndOffsetsAreHeldToWhatTheirStatesReach) {
    // Each record is one the game's writer could have made and a damaged
    // file re-summed could hold; after it is read he plays on a few frames
    // (the sanitizer build sees any overflow on the way).
    struct Case {
        const char* what;
        void (*damage)(HeroRecord&);
        void (*check)(const Hero&);
    };
    const Case cases[] = {
        {"the calm counter of the fight stand, grown by one a frame",
         [](HeroRecord& r) {
             r.state = HeroFightStand;
             r.weaponDrawn = 1;
             r.counterFrames = INT32_MAX;
         },
         [](const Hero& h) { EXPECT_EQ(h.counterFrames, kLongestFrameCount); }},
        {"a negative calm counter", [](HeroRecord& r) { r.counterFrames = -9; },
         [](const Hero& h) { EXPECT_EQ(h.counterFrames, 0); }},
        {"the knocked-down wait, counted down by one a frame",
         [](HeroRecord& r) {
             r.state = 54;
             r.stateTimer = INT32_MIN;
         },
         [](const Hero& h) { EXPECT_EQ(h.stateTimer, -kLongestFrameCount); }},
        {"the longest wait", [](HeroRecord& r) { r.stateTimer = INT32_MAX; },
         [](const Hero& h) { EXPECT_EQ(h.stateTimer, 100); }},
        {"the hold distance, multiplied by 16",
         [](HeroRecord& r) {
             r.state = HeroTakeHoldHeavy;
             r.contextCountdown = INT32_MAX;
         },
         [](const Hero& h) { EXPECT_EQ(h.contextCountdown, kPushCountdown); }},
        {"a negative hold distance", [](HeroRecord& r) { r.contextCountdown = INT32_MIN; },
         [](const Hero& h) { EXPECT_EQ(h.contextCountdown, 0); }},
        {"the hand and the bone vector, summed for what he holds",
         [](HeroRecord& r) {
             r.boneVector = {INT32_MAX, INT32_MIN, INT32_MAX};
             r.handPosition = {INT32_MAX, INT32_MIN, 40};
         },
         [](const Hero& h) {
             EXPECT_EQ(h.boneVector.x, 65534);
             EXPECT_EQ(h.boneVector.y, -65534);
             EXPECT_EQ(h.handPosition.x, 32767);
             EXPECT_EQ(h.handPosition.y, -32767);
             EXPECT_EQ(h.handPosition.z, 40);
             const Vec3 held = h.heldOffset();
             EXPECT_EQ(held.x, 65534 + 32767);
         }},
        {"the camera's heading offset",
         [](HeroRecord& r) { r.cameraHeadingOffset = INT32_MAX; },
         [](const Hero& h) { EXPECT_EQ(h.cameraHeadingOffset, 4095); }},
        {"the orbit's full turn", [](HeroRecord& r) { r.cameraHeadingOffset = 4096; },
         [](const Hero& h) { EXPECT_EQ(h.cameraHeadingOffset, 4096); }},
        {"a negative offset", [](HeroRecord& r) { r.cameraHeadingOffset = -1024; },
         [](const Hero& h) { EXPECT_EQ(h.cameraHeadingOffset, 3072); }},
        {"the wall's heading", [](HeroRecord& r) { r.wallHeading = 5000; },
         [](const Hero& h) { EXPECT_EQ(h.wallHeading, 904); }},
        {"countdowns past their longest",
         [](HeroRecord& r) {
             r.ropeCountdown = INT32_MAX;
             r.bumpCooldown = 1000;
             r.jumpBoostCountdown = 99;
             r.turnTimer = INT32_MAX;
         },
         [](const Hero& h) {
             EXPECT_EQ(h.ropeCountdown, 6);
             EXPECT_EQ(h.bumpCooldown, 80);
             EXPECT_EQ(h.jumpBoostCountdown, 15);
             EXPECT_EQ(h.turnTimer, 40);
         }},
        {"countdowns below 0, which would never run out",
         [](HeroRecord& r) {
             r.ropeCountdown = -1;
             r.bumpCooldown = -1;
             r.jumpBoostCountdown = -1;
             r.turnTimer = INT32_MIN;
         },
         [](const Hero& h) {
             EXPECT_EQ(h.ropeCountdown, 0);
             EXPECT_EQ(h.bumpCooldown, 0);
             EXPECT_EQ(h.jumpBoostCountdown, 0);
             EXPECT_EQ(h.turnTimer, -1);
         }},
        {"the frames run and walked, grown by one a frame",
         [](HeroRecord& r) {
             r.state = HeroRun;
             r.runFrames = INT32_MAX;
             r.walkFrames = -7;
         },
         [](const Hero& h) {
             EXPECT_EQ(h.runFrames, kLongestFrameCount);
             EXPECT_EQ(h.walkFrames, 0);
         }},
        {"the jump chain and its script-set limit",
         [](HeroRecord& r) {
             r.jumpChain = INT32_MAX;
             r.maxJumpChain = INT32_MAX;
         },
         [](const Hero& h) {
             EXPECT_EQ(h.jumpChain, 32768);
             EXPECT_EQ(h.maxJumpChain, 32767);
         }},
        {"a chain below its block", [](HeroRecord& r) { r.jumpChain = -5; r.maxJumpChain = INT32_MIN; },
         [](const Hero& h) {
             EXPECT_EQ(h.jumpChain, -1);
             EXPECT_EQ(h.maxJumpChain, -32768);
         }},
        {"the standing jump's speed", [](HeroRecord& r) { r.standJumpSpeed = INT32_MIN; },
         [](const Hero& h) { EXPECT_EQ(h.standJumpSpeed, -kFastestSpeed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeroRecord r;
        c.damage(r);
        ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
        c.check(hero());
        for (int f = 0; f < 3; f++) hero().update();
    }
}

TEST_F(HeroSaveTest, WhatTheGameMakesOfTheHeldNumbersComesBackAsItWas) {
    // The edges of every range stay as they are, so that a save of the
    // game's own comes back as it was written.
    HeroRecord r;
    r.stateTimer = -1;
    r.counterFrames = 48;
    r.contextCountdown = kPushCountdown;
    r.boneVector = {-65534, 65534, 0};
    r.handPosition = {-32767, 32767, 0};
    r.cameraHeadingOffset = 4096;
    r.wallHeading = 4095;
    r.ropeCountdown = 6;
    r.bumpCooldown = 80;
    r.firstJumpBoostCountdown = r.jumpBoostCountdown = 15;
    r.turnTimer = 40;
    r.maxJumpChain = -1;
    r.jumpChain = -1;
    r.standJumpSpeed = 23592;
    r.runFrames = 1000;
    r.walkFrames = 11;
    ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
    const Hero& h = hero();
    EXPECT_EQ(h.stateTimer, r.stateTimer);
    EXPECT_EQ(h.counterFrames, r.counterFrames);
    EXPECT_EQ(h.contextCountdown, r.contextCountdown);
    EXPECT_EQ(h.boneVector.x, r.boneVector[0]);
    EXPECT_EQ(h.boneVector.y, r.boneVector[1]);
    EXPECT_EQ(h.handPosition.x, r.handPosition[0]);
    EXPECT_EQ(h.handPosition.y, r.handPosition[1]);
    EXPECT_EQ(h.cameraHeadingOffset, r.cameraHeadingOffset);
    EXPECT_EQ(h.wallHeading, r.wallHeading);
    EXPECT_EQ(h.ropeCountdown, r.ropeCountdown);
    EXPECT_EQ(h.bumpCooldown, r.bumpCooldown);
    EXPECT_EQ(h.jumpBoostCountdown, r.jumpBoostCountdown);
    EXPECT_EQ(h.turnTimer, r.turnTimer);
    EXPECT_EQ(h.maxJumpChain, r.maxJumpChain);
    EXPECT_EQ(h.jumpChain, r.jumpChain);
    EXPECT_EQ(h.standJumpSpeed, r.standJumpSpeed);
    EXPECT_EQ(h.runFrames, r.runFrames);
    EXPECT_EQ(h.walkFrames, r.walkFrames);
}

TEST_F(HeroSaveTest, TheNodeCornerIsTheCornerOfTheBoxFoundAgain) {
    const int32_t m = 65536;
    CollisionBlock block = floorWorld();
    block.boxes.push_back(CollisionBlock::Box{m, 2 * m, 0, m, 0, m / 2, 0, {}});
    useWorld(block);
    CollisionBox* platform = level().collision->findBoxByBounds(AxisBox{m, 2 * m, 0, m, 0, m / 2});
    ASSERT_NE(platform, nullptr);
    // A corner far from the box's: the first frame would move him by the
    // difference, out of the level.
    for (const std::array<int32_t, 3> corner :
         {std::array<int32_t, 3>{INT32_MIN, INT32_MAX, 0}, std::array<int32_t, 3>{-15 * m, 0, 3 * m}}) {
        SCOPED_TRACE(corner[0]);
        HeroRecord r;
        r.standingNode = std::array<int32_t, 6>{m, 2 * m, 0, m, 0, m / 2};
        r.nodeLastPosition = corner;
        r.physPosition = {m + m / 2, m / 2, m / 2};
        r.position = {150, 50, 50};
        r.onGroundByte = 1;
        ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
        ASSERT_EQ(hero().standingNode, platform);
        EXPECT_EQ(hero().nodeLastPosition.x, m);
        EXPECT_EQ(hero().nodeLastPosition.y, 0);
        EXPECT_EQ(hero().nodeLastPosition.z, 0);
        hero().update();
        EXPECT_EQ(hero().movedWithNode, 0);
        EXPECT_NEAR(hero().physPosition.x, m + m / 2, m / 4);
        EXPECT_NEAR(hero().physPosition.y, m / 2, m / 4);
    }
}

TEST_F(HeroSaveTest, TheSafePointAndTheHooksAnchorStayInTheLevel) {
    // The floor spans -20 m to 20 m at height 0; he stands at (5 m, 0, 0).
    const int32_t m = 65536;
    const struct {
        const char* what;
        std::array<int32_t, 3> safePosition, anchor;
        std::array<int32_t, 3> heldSafePosition, heldAnchor;
    } cases[] = {
        {"both in the level", {m, 2 * m, 0}, {100, 200, 80}, {m, 2 * m, 0}, {100, 200, 80}},
        {"where he is made", {0, 0, m}, {0, 0, 0}, {0, 0, m}, {0, 0, 0}},
        {"on a character falling past the edge", {m, 2 * m, 0}, {5000, 0, -420}, {m, 2 * m, 0}, {5000, 0, -420}},
        {"beyond where a fall carries either", {300 * m, 0, 0}, {30000, 0, 3000}, {5 * m, 0, 0}, {500, 0, 0}},
        {"far below it", {0, 0, -30000 * m / 100}, {0, 0, -30000}, {5 * m, 0, 0}, {500, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeroRecord r;
        r.physPosition = {5 * m, 0, 0};
        r.position = {500, 0, 0};
        r.safePosition = c.safePosition;
        r.anchor = heroAnchorBlock(c.anchor[0], c.anchor[1], c.anchor[2], 0, -1);
        // The anchor's heading, unreduced.
        r.anchor[32] = 0x88;
        r.anchor[33] = 0x13;
        ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
        const Hero& h = hero();
        EXPECT_EQ(h.safePosition.x, c.heldSafePosition[0]);
        EXPECT_EQ(h.safePosition.y, c.heldSafePosition[1]);
        EXPECT_EQ(h.safePosition.z, c.heldSafePosition[2]);
        const TimedEntity& a = h.grappleAnchor;
        EXPECT_EQ(a.x, c.heldAnchor[0]);
        EXPECT_EQ(a.y, c.heldAnchor[1]);
        EXPECT_EQ(a.z, c.heldAnchor[2]);
        EXPECT_EQ(a.point.x, worldToFixed(c.heldAnchor[0]));
        EXPECT_EQ(a.point.z, worldToFixed(c.heldAnchor[2]));
        EXPECT_EQ(a.heading, 5000 & 4095);
    }
}

TEST_F(HeroSaveTest, ARecordThatPutsHimOutsideTheLevelIsRefused) {
    // The floor spans -20 m to 20 m at height 0.
    const int32_t m = 65536;
    struct Case {
        const char* what;
        std::array<int32_t, 3> physPosition, position;
        int32_t answer;
    };
    const auto expectAnswers = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            HeroRecord r;
            r.physPosition = c.physPosition;
            r.position = c.position;
            EXPECT_EQ(loadFrom(heroSaveRecord(r)), c.answer);
        }
    };
    expectAnswers({
        {"on the floor", {5 * m, -5 * m, 0}, {500, -500, 0}, 1},
        {"his height above it", {0, 0, kHeroHeight}, {0, 0, 180}, 1},
        {"where a fall carries him past its edge", {50 * m, 0, -5 * m}, {5000, 0, -500}, 1},
        {"beyond that", {100 * m, 0, 0}, {10000, 0, 0}, 0},
        {"on the ground of nothing", {0, 0, kNoGround}, {0, 0, -1000}, 1},
        {"beside a beam's drop below it", {0, 0, kNoGround - kDropBesideBeam}, {0, 0, -1244}, 1},
        {"below that", {0, 0, kNoGround - kDropBesideBeam - 1}, {0, 0, -1244}, 0},
        {"his world position below that", {0, 0, 0}, {0, 0, -1245}, 0},
        {"a chained jump's height over it", {0, 0, 4 * m}, {0, 0, 400}, 1},
        {"higher than any jump from it", {0, 0, 10 * m}, {0, 0, 1000}, 0},
        {"his world position beyond a fall's reach", {0, 0, 0}, {-10000, 0, 0}, 0},
    });
    // A level without collision geometry holds no bounds of its own, but
    // a place whose next frame would overflow is still refused.
    useWorld(CollisionBlock{});
    expectAnswers({
        {"far out", {20000 * m, -20000 * m, -m}, {2000000, -2000000, -100}, 1},
        {"at the 32-bit edge", {0, 0, -2147470781}, {0, 0, -3276780}, 0},
        {"his world position there", {0, 0, 0}, {0, 2147470781, 0}, 0},
    });
    // A level whose ground lies far from the origin refuses the hero a
    // record left at (0, 0, 0).
    CollisionBlock town;
    town.boxes.push_back(CollisionBlock::Box{1000 * m, 1020 * m, 1000 * m, 1020 * m, 0, m, 0, {}});
    useWorld(town);
    EXPECT_EQ(loadFrom(heroSaveRecord(HeroRecord{})), 0);
}

TEST_F(HeroSaveTest, HisReachFollowsTheSpeedFactorAndChainLimitHeCarries) {
    // The floor spans -20 m to 20 m at height 0. A script's faster hero
    // runs and falls further past its edge, a longer chain jumps higher
    // over it; a trap area's slower factor, which also changes while he
    // flies over one, keeps the reach of the normal one.
    const int32_t m = 65536;
    const struct {
        const char* what;
        int32_t speedFactor, maxJumpChain;
        std::array<int32_t, 3> physPosition;
        int32_t answer;
    } cases[] = {
        {"80 m out in a fall at the normal speed", 256, 2, {80 * m, 0, -5 * m}, 0},
        {"there at twice the speed", 512, 2, {80 * m, 0, -5 * m}, 1},
        {"50 m out in a fall, slowed by a trap area", 128, 2, {50 * m, 0, -5 * m}, 1},
        {"10 m over the floor with the chain he starts with", 256, 2, {0, 0, 10 * m}, 0},
        {"there with a chain of six", 256, 6, {0, 0, 10 * m}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeroRecord r;
        r.speedFactor = c.speedFactor;
        r.maxJumpChain = c.maxJumpChain;
        r.physPosition = c.physPosition;
        r.position = {fixedToWorld(c.physPosition[0]), fixedToWorld(c.physPosition[1]), fixedToWorld(c.physPosition[2])};
        EXPECT_EQ(loadFrom(heroSaveRecord(r)), c.answer);
    }
}

TEST_F(HeroSaveTest, SavedIndicesAreKeptInsideTheirTables) {
    struct Case {
        const char* name;
        void (*damage)(HeroRecord&);
        void (*check)(const Hero&);
    };
    const Case cases[] = {
        {"selected item", [](HeroRecord& r) { r.weapon = 9; }, [](const Hero& h) { EXPECT_EQ(h.weapon, kNoItem); }},
        {"sequence position", [](HeroRecord& r) { r.sequencePos = 7; },
         [](const Hero& h) { EXPECT_EQ(h.sequencePos, 3); }},
        {"negative sequence position", [](HeroRecord& r) { r.sequencePos = -2; },
         [](const Hero& h) { EXPECT_EQ(h.sequencePos, 0); }},
        {"paired move", [](HeroRecord& r) { r.pairedMove = 20; }, [](const Hero& h) { EXPECT_EQ(h.pairedMove, 0); }},
        {"last paired move", [](HeroRecord& r) { r.pairedMove = 19; },
         [](const Hero& h) { EXPECT_EQ(h.pairedMove, 19); }},
        {"variant", [](HeroRecord& r) { r.variant = 38; }, [](const Hero& h) { EXPECT_EQ(h.variant, 0); }},
        {"variant's parts", [](HeroRecord& r) { r.variant = 1; },
         [](const Hero& h) {
             EXPECT_EQ(h.variant, 1);
             EXPECT_EQ(h.firstDrawnPart, 1);
             EXPECT_EQ(h.endDrawnPart, 16);
         }},
        {"drawn range past the loaded parts", [](HeroRecord& r) { r.variant = 26; },
         [](const Hero& h) {
             EXPECT_EQ(h.variant, 26);
             EXPECT_LE(h.endDrawnPart, h.meshCount);
             EXPECT_LE(h.firstDrawnPart, h.endDrawnPart);
         }},
        {"more bones", [](HeroRecord& r) { r.bones = {-1, -1, -1, -1, -1, -1, -1, 8, 9}; r.stateTimer = 44; },
         [](const Hero& h) {
             EXPECT_EQ(h.stateTimer, 44);
             EXPECT_EQ(h.attachmentCount, 7);
         }},
        {"fewer bones", [](HeroRecord& r) { r.bones = {-1}; r.stateTimer = 45; },
         [](const Hero& h) { EXPECT_EQ(h.stateTimer, 45); }},
        {"bone outside the model", [](HeroRecord& r) { r.bones[3] = 40; },
         [](const Hero& h) { EXPECT_EQ(h.attachmentBones[3], -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeroRecord r;
        r.stateTimer = 1;
        c.damage(r);
        hero().variant = 0;
        ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
        c.check(hero());
        EXPECT_EQ(hero().walkFrames, 0);
    }
}

TEST_F(HeroSaveTest, AReferenceIsTakenOnlyForTheKindItNames) {
    Npc* npc = place<Npc>(kListNpcs, 300, 0);
    Prop* prop = place<Prop>(kListProps, 0, 0);
    Rope* rope = place<Rope>(kListRopes, 0, 0);
    const HeroRecord::Ref toNpc{kListNpcs, 0}, toProp{kListProps, 0}, toRope{kListRopes, 0};
    const HeroRecord::Ref beyond{kListNpcs, 1}, noList{12, 0}, negative{-5, 0};
    struct Case {
        const char* name;
        void (*set)(HeroRecord&, const HeroRecord::Ref&);
        Entity* (*get)(const Hero&);
        HeroRecord::Ref ref;
        Entity* expected;
    };
    auto attacker = [](HeroRecord& r, const HeroRecord::Ref& f) { r.attacker = f; };
    auto getAttacker = [](const Hero& h) -> Entity* { return h.attacker; };
    auto throwTarget = [](HeroRecord& r, const HeroRecord::Ref& f) { r.throwTarget = f; };
    auto getThrowTarget = [](const Hero& h) -> Entity* { return h.throwTarget; };
    auto heldRope = [](HeroRecord& r, const HeroRecord::Ref& f) { r.heldRope = HeroRecord::Link{1, f}; };
    auto getHeldRope = [](const Hero& h) -> Entity* { return h.heldRope; };
    auto carried = [](HeroRecord& r, const HeroRecord::Ref& f) { r.carriedObject = f; };
    auto getCarried = [](const Hero& h) -> Entity* { return h.carriedObject; };
    auto held = [](HeroRecord& r, const HeroRecord::Ref& f) { r.heldObject = f; };
    auto getHeld = [](const Hero& h) -> Entity* { return h.heldObject; };
    const Case cases[] = {
        {"attacker", attacker, getAttacker, toNpc, npc},
        {"attacker as a prop", attacker, getAttacker, toProp, nullptr},
        {"attacker beyond the list", attacker, getAttacker, beyond, nullptr},
        {"attacker in no list", attacker, getAttacker, noList, nullptr},
        {"attacker in a negative list", attacker, getAttacker, negative, nullptr},
        {"throw target", throwTarget, getThrowTarget, toNpc, npc},
        {"throw target as a rope", throwTarget, getThrowTarget, toRope, nullptr},
        {"held rope", heldRope, getHeldRope, toRope, rope},
        {"held rope as a character", heldRope, getHeldRope, toNpc, nullptr},
        {"carried prop", carried, getCarried, toProp, prop},
        {"carried character", carried, getCarried, toNpc, nullptr},
        {"held prop", held, getHeld, toProp, prop},
        {"held rope in the hand", held, getHeld, toRope, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeroRecord r;
        c.set(r, c.ref);
        ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
        EXPECT_EQ(c.get(hero()), c.expected);
        EXPECT_EQ(hero().walkFrames, 0) << "the record is read to its end in step";
    }
    // Flags 0 bring back his own anchor and rope.
    ASSERT_EQ(loadFrom(heroSaveRecord(HeroRecord{})), 1);
    EXPECT_EQ(hero().ropeAnchor, &hero().grappleAnchor);
    EXPECT_EQ(hero().grapplingRope->anchorObject, &hero().grappleAnchor);
    EXPECT_EQ(hero().heldRope, hero().grapplingRope);
}

TEST_F(HeroSaveTest, TheAnchorKeepsItsOwnPlaceAndMeshes) {
    HeroRecord r;
    r.anchor = heroAnchorBlock(120, -40, 200, 9, 3, 0xDEADBEEF, 50);
    // The list number and slot in the block say list 4; the anchor is not in any list.
    hero().grappleAnchor.listIndex = 0;
    hero().grappleAnchor.listSlot = 0;
    ASSERT_EQ(loadFrom(heroSaveRecord(r)), 1);
    const TimedEntity& a = hero().grappleAnchor;
    EXPECT_EQ(a.meshCount, 0);
    EXPECT_EQ(a.meshes, nullptr);
    EXPECT_EQ(a.animation, nullptr);
    EXPECT_EQ(a.level, &level());
    EXPECT_EQ(a.listIndex, 0);
    EXPECT_EQ(a.x, 120);
    EXPECT_EQ(a.z, 200);
    EXPECT_EQ(a.point.x, 120 * 65536 / 100);
    EXPECT_EQ(a.timer, 9);
    EXPECT_EQ(a.script, 3);
    EXPECT_EQ(a.fadeLevel, 7936);
}

TEST_F(HeroSaveTest, AShortRecordAnswersZero) {
    const Bytes whole = heroSaveRecord(HeroRecord{});
    for (size_t cut : {size_t{0}, size_t{1}, size_t{40}, whole.size() - 1}) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(loadFrom(part), 0) << cut;
    }
    EXPECT_EQ(loadFrom(whole), 1);
}

// His climbs put him below the lowest of the geometry: a record saved there
// loads again.
class HeroSaveClimbTest : public HeroStateTest {
protected:
    int32_t reloads() {
        uint8_t buffer[4096] = {};
        MemoryStream out(buffer, sizeof buffer);
        EXPECT_EQ(hero().save(out), 1);
        MemoryStream in(buffer, out.tell());
        return hero().load(in);
    }
    // Whether his record loads and, read back, saves again to the same
    // bytes. At full health, whose fraction of the maximum comes back whole.
    bool reloadsAsSaved() {
        hero().health = hero().maxHealth();
        uint8_t saved[4096] = {}, again[4096] = {};
        MemoryStream out(saved, sizeof saved);
        EXPECT_EQ(hero().save(out), 1);
        MemoryStream in(saved, out.tell());
        if (hero().load(in) != 1) return false;
        MemoryStream back(again, sizeof again);
        EXPECT_EQ(hero().save(back), 1);
        return back.tell() == out.tell() && std::equal(saved, saved + out.tell(), again);
    }
};

// Off the open edge of the 40 m floor (its north edge at 20 m): a run, a
// jump with the key held and a shove that puts him over it, each saved and
// read back every frame, on through the fall to the ground of nothing.
TEST_F(HeroSaveClimbTest, EveryFrameOfAFallPastTheLevelsEdgeLoadsAndSavesAgainAsItWas) {
    const struct {
        const char* how;
        int32_t startY;
        ButtonMask held;
        int32_t jumpAtY;  // presses the jump key once past this (0: never)
        bool shoved;      // pushed north while he stands on the floor
    } cases[] = {
        {"running off it", metres(16), Button::Up, 0, false},
        {"jumping off it", metres(14), Button::Up, metres(19), false},
        {"shoved over it", metres(20) - cm(30), 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        useBoxes({});
        standAt(0, c.startY, 0);
        face(2048);
        enter(HeroStand, 1);
        Hero& h = hero();
        int32_t fallFrames = 0, pastEdge = 0;
        bool jumped = false, inJump = false;
        for (int32_t f = 0; f < 90 && !HasFatalFailure(); f++) {
            ButtonMask held = c.held, pressed = 0;
            if (c.jumpAtY && (jumped || h.physPosition.y > c.jumpAtY)) {
                held |= Button::Action;
                if (!jumped) pressed = Button::Action;
                jumped = true;
            }
            if (c.shoved && h.onGroundByte && h.physPosition.z == 0) h.pushHeading = 2048;
            input(held, pressed);
            frame();
            if (h.state == HeroFall || h.state == HeroJump) fallFrames++;
            inJump = inJump || h.state == HeroJump;
            if (h.physPosition.y > metres(20) && h.physPosition.z > kNoGround) pastEdge++;
            const Vec3 at = h.physPosition;
            ASSERT_TRUE(reloadsAsSaved()) << "frame " << f << " in state " << h.state << " at " << at.x << " " << at.y
                                          << " " << at.z;
        }
        EXPECT_EQ(inJump, c.jumpAtY != 0);
        EXPECT_GT(fallFrames, 8);
        EXPECT_GT(pastEdge, 8) << "frames in the air past the edge";
        EXPECT_EQ(h.physPosition.z, kNoGround) << "he lands on the ground of nothing";
        EXPECT_GT(h.physPosition.y, metres(20));
    }
}

// Swinging on the hook's line under a ring 7.5 m over the floor (the only
// top), and on a level rope of 30 segments, pushed along the swing every
// frame, then jumping off as it swings up: every frame saved and read back.
TEST_F(HeroSaveClimbTest, EveryFrameOfASwingAndAJumpOffTheRopeLoadsAndSavesAgainAsItWas) {
    // The fastest launch and the highest place the level's bare floor allowed.
    const int32_t oldFastest = cm(kFastJumpLaunchCm + kChainLaunchStepCm * kStartJumpChain) + kJumpHold;
    const int32_t oldTop = 326376;  // 4.98 m
    const struct {
        const char* what;
        bool hook;
        int32_t segments, anchorZ;
        int32_t launchAbove;  // the jump's launch passes this
    } cases[] = {
        {"on the hook's line", true, kHookRopeSegments, 750, oldFastest},
        {"on a rope of 30 segments", false, 30, 1200, oldFastest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes({});
        Hero& h = hero();
        standAt(0, 0, 0);
        face(2048);
        enter(HeroStand, 1);
        Rope* rope = nullptr;
        if (c.hook) {
            TimedEntity* ring = place<TimedEntity>(kListTimedEntities, 0, 300, c.anchorZ);
            ring->point = worldToFixed(Vec3{0, 300, c.anchorZ});
            ring->groundZ = 8;
            h.targetSlots[3] = ring;  // the hook anchor's slot
            ASSERT_EQ(h.useHook(), 1);
            rope = h.grapplingRope;
        } else {
            rope = place<Rope>(kListRopes, 0, 0, c.anchorZ);
            ASSERT_EQ(rope->initHanging(0, 0, c.anchorZ, c.segments), 0);
            h.heldRope = rope;
            // Caught in a run's leap.
            rope->grab(&h, c.segments - 2, cm(30));
            rope->updateHangingPosition(h.physPosition);
            h.facing = h.targetHeading = (rope->swingHeading + 1024) & 4095;
            h.setAnimation(130, kPlayLoopForward);
            h.setState(HeroOnRope);
        }
        ASSERT_EQ(h.state, HeroOnRope);
        ASSERT_EQ(rope->gripIndex, c.segments - 2);
        // The pad along his heading pushes the swing on, against it back.
        const auto padTo = [](int32_t heading) -> ButtonMask {
            static const ButtonMask kPads[4] = {Button::Down, Button::Right, Button::Up, Button::Left};
            return kPads[((heading + 512) & 4095) / 1024];
        };
        int32_t highest = h.physPosition.z, launch = 0;
        bool jumped = false;
        for (int32_t f = 0; f < 700 && !HasFatalFailure() && (!jumped || h.physPosition.z > 0); f++) {
            const int32_t units = rope->swingAngle >> 16;
            const bool jump = !jumped && f > 500 && rope->swingVelocity > 0 && units > 300 && units < 700;
            input(jumped ? ButtonMask{0} : jump ? ButtonMask{Button::Action} : padTo(rope->swingVelocity >= 0 ? h.facing : h.facing + 2048),
                  jump ? ButtonMask{Button::Action} : ButtonMask{0});
            if (jump) {
                ASSERT_EQ(h.state, HeroJump);
                launch = h.velocity[2];
                jumped = true;
            }
            if (!c.hook && !jumped) rope->update();
            frame();
            if (!jumped) highest = std::max(highest, h.physPosition.z);
            const Vec3 at = h.physPosition;
            ASSERT_TRUE(reloadsAsSaved()) << "frame " << f << " in state " << h.state << " at " << at.x << " " << at.y
                                          << " " << at.z;
        }
        EXPECT_TRUE(jumped);
        EXPECT_GT(launch, c.launchAbove) << "the swing's push adds to the jump";
        if (c.hook) {
            EXPECT_GT(highest, oldTop) << "he swings higher over the top than a jump took him";
        }
    }
}

TEST_F(HeroSaveClimbTest, OnTheGroundOfNothingTheRecordLoadsWhereverHeRuns) {
    // He runs north off the floor's edge at 20 m, falls past it onto the
    // ground of nothing and runs on over it: standing on it, he may be
    // anywhere. Every frame's record loads, the fall's too.
    standAt(0, metres(18), 0);
    face(0);
    Hero& h = hero();
    int32_t onNothing = 0;
    for (int32_t f = 0; f < 120 && !HasFatalFailure(); f++) {
        input(Button::Up);
        frame();
        if (h.physPosition.z == kNoGround && h.onGroundByte) onNothing++;
        const Vec3 at = h.physPosition;
        ASSERT_EQ(reloads(), 1) << "frame " << f << " in state " << h.state << " at " << at.x << " " << at.y << " "
                                << at.z;
    }
    EXPECT_GT(onNothing, 50);
    EXPECT_EQ(h.physPosition.z, kNoGround);
    EXPECT_GT(h.physPosition.y, metres(30));
    EXPECT_GT(h.health, 0);
}

TEST_F(HeroSaveClimbTest, UnderTheLowestTopHisClimbsTakeHimTheRecordLoads) {
    const int32_t cm103 = 103 * 65536 / 100, cm150 = 150 * 65536 / 100;
    // Running at a 1.03 m crate against a wall, he steps up onto it from
    // 1.28 m below its top.
    useBoxes({boxOf(metres(1), metres(1) + cm(40), -metres(1), metres(1), 0, cm103),
              boxOf(cm(180), cm(200), -metres(1), metres(1), 0, metres(4))});
    enter(4, 5);
    Hero& h = hero();
    h.facing = h.targetHeading = 1000;
    placeHero(cm(60), cm(10), 0);
    metFace(worldBox(0), 1024, 3);
    h.updateGroundState();
    ASSERT_EQ(h.state, HeroStepUp);
    ASSERT_LT(h.physPosition.z, 0);
    EXPECT_EQ(reloads(), 1);

    // Off the end of a narrow beam 1.5 m up, with no room to hang below it
    // and a wall beside it where he would step down, he drops his whole
    // drop, under the floor, before he falls.
    useBoxes({boxOf(-metres(2), metres(2), -cm(15) / 2, cm(15) / 2, cm150 - cm(20), cm150, kBoxKindBeam),
              boxOf(-metres(2), metres(3), -metres(1), -cm(50), 0, metres(3))});
    enter(16, 120, true);
    h.standingNode = worldBox(0)->kind == kBoxKindBeam ? worldBox(0) : worldBox(1);
    h.rootTotal = Vec3{};
    h.stateTimer = 1;
    h.facing = 1100;
    placeHero(metres(2) + cm(30), cm(3), cm150);
    h.updateClimbState();
    ASSERT_EQ(h.state, HeroFall);
    ASSERT_EQ(h.physPosition.z, cm150 - kDropBesideBeam);
    EXPECT_EQ(reloads(), 1);
}

// The speed factor and the chain limit a script can set (a 16-bit
// argument) stretch his reach over the whole safe extent, and a record may
// put him anywhere in it with the fastest speeds. Whatever it gives him, he
// runs, falls and jumps on to the edge of the world and stops there: every
// frame keeps him inside it (the sanitizer build sees any overflow on the
// way), and he keeps pressing against it.
TEST_F(HeroSaveClimbTest, WhateverTheRecordGivesHimHeStopsAtTheEdgeOfTheWorld) {
    const int32_t edge = static_cast<int32_t>(kSafeExtent), k = edge - metres(1);
    const int32_t fast = kHighestSpeedFactor, longest = INT16_MAX;
    struct Case {
        const char* what;
        int32_t speedFactor, maxJumpChain;
        std::array<int32_t, 3> at, velocity;
        uint8_t state, onGround;
        int32_t jumpChain;  // above 0: a chained jump is pressed at once
        int32_t frames;
        std::array<bool, 3> reachesEdge;
    };
    const Case cases[] = {
        {"falling at the far corner", fast, longest, {k, k, k}, {kFastestSpeed, kFastestSpeed, kFastestSpeed},
         HeroFall, 0, 0, 40, {true, true, true}},
        {"running east on the ground of nothing by the far edge", fast, longest, {k, 0, kNoGround},
         {kFastestSpeed, 0, 0}, HeroRun, 1, 0, 40, {true, false, false}},
        {"chaining the longest jump", 256, longest, {0, 0, kNoGround}, {}, HeroRun, 1, longest - 1, 40,
         {false, false, true}},
        {"running out of the town at the fastest speed", fast, 2, {0, 0, 0}, {}, HeroStand, 1, 0, 400,
         {true, false, false}},
        {"running on from the edge at the normal speed", 256, longest, {edge, 0, kNoGround}, {}, HeroStand, 1, 0,
         3400, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes({});
        // What the record leaves as it was: nothing met under him yet.
        enter(c.state, 1, c.onGround != 0);
        HeroRecord r;
        r.state = c.state;
        r.onGroundByte = c.onGround;
        r.speedFactor = c.speedFactor;
        r.maxJumpChain = c.maxJumpChain;
        r.physPosition = c.at;
        r.position = {fixedToWorld(c.at[0]), fixedToWorld(c.at[1]), fixedToWorld(c.at[2])};
        r.velocity = c.velocity;
        r.jumpChain = c.jumpChain;
        r.jumpBoostCountdown = c.jumpChain > 0 ? kJumpBoostFrames : 0;
        Bytes bytes = heroSaveRecord(r);
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(hero().load(in), 1);
        Hero& h = hero();
        for (int32_t f = 0; f < c.frames && !HasFatalFailure(); f++) {
            const ButtonMask jump = c.jumpChain > 0 && f == 0 ? ButtonMask{Button::Action} : 0;
            input(Button::Right | jump, jump);
            frame();
            for (int32_t w : {h.physPosition.x, h.physPosition.y, h.physPosition.z})
                ASSERT_TRUE(LevelBounds::safe(w)) << "frame " << f << " in state " << h.state;
        }
        const int32_t at[3] = {h.physPosition.x, h.physPosition.y, h.physPosition.z};
        for (int i = 0; i < 3; i++)
            if (c.reachesEdge[i]) {
                EXPECT_EQ(at[i], edge) << "axis " << i;
            }
        EXPECT_TRUE(LevelBounds{}.holdsWorld(Vec3{h.x, h.y, h.z}));
        if (c.jumpChain > 0) {
            EXPECT_EQ(h.jumpChain, longest);
        }
        // Saved there, he loads again.
        EXPECT_EQ(reloads(), 1);
    }
}
