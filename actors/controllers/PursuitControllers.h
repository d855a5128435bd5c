// The single-member controllers that close in on the hero or run from him:
// the heavy fighter who chases and swings, the grappler who grabs him, the
// civilian in a panic who dashes away sideways, and the armed fighter who
// traps him in a slowed-down sword lock that the player can counter. The
// fighters re-plan their chase on the millisecond tick count.
#pragma once

#include "actors/controllers/BehaviourController.h"

#include <cstdint>

struct Hero;

// Where the hero stands as the fighting controllers see him: his x and y
// from his 16.16 position, his z from his world position, and the member's
// offset from him (member minus hero) with its 2D length.
struct HeroOffset {
    int32_t heroX, heroY, heroZ;
    int32_t dx, dy, dz;
    int32_t distance;
};
HeroOffset offsetFromHero(const Npc& npc, const Hero& hero);
// The member's heading that faces the hero.
int32_t headingToHero(const HeroOffset& o);
// The panic's side step, which the thrower shares: 100 units along x away
// from the hero, jittered, at a run.
void sideStepFromHero(Npc& npc, const HeroOffset& o);

// The chase of the three fighters: where the chase heading points (angle
// units, x along the cosine) and when it was last probed.
struct ChaseCourse {
    int32_t probeTime = 0;  // milliseconds
    int32_t heading = 0;
    // Re-plans at most every 500 ms while the way ahead is free, and sends
    // the member `step` units along the heading. A blocked way turns the
    // heading back; turnOnlyWhenBlocked (the flight) then leaves out the
    // best offset.
    void steer(Npc& npc, const Hero& hero, int32_t step, bool turnOnlyWhenBlocked);
};

struct BruteController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerBrute; }
    void onDrop(int32_t, int32_t) override {}
    void reset() override;
    void update() override;

    // How far (world units) the way along a heading is free at 50 units up:
    // the distance to the first wall met by three 150-unit lines, or
    // INT32_MAX when none is.
    static int32_t probeDirection(const Npc& npc, int32_t heading);

    uint8_t chargeHit = 0;
    ChaseCourse chase;

private:
    void startHeavyBlow(Npc& npc);
    void startSwing(Npc& npc);
    void updateSwing(Npc& npc, int32_t roll);
};

struct GrappleController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerGrapple; }
    void onDrop(int32_t, int32_t) override {}
    void reset() override;
    void update() override;

    // The grab: 1 when the hero, within 200 units, was caught; a miss
    // leaves the member in state 48.
    int32_t grabHero();

    ChaseCourse chase;
    int32_t replanTime = 0;  // milliseconds
    uint8_t groundAttack = 0;

private:
    // The moves' ends (states 46 to 51): false when the state is not one.
    bool updateMove(Npc& npc, Hero& hero, bool heroDown);
};

struct PanicController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerPanic; }
    void reset() override;
    void update() override;

    int32_t dashTimer = 0;  // ticks
};

struct FleeController : BehaviourController {
    void release() override { returnToFreeList(); }
    int32_t kind() const override { return kControllerFlee; }
    void onDrop(int32_t, int32_t) override {}
    void reset() override;
    void update() override;

    static int32_t probeDirection(const Npc& npc, int32_t heading) { return BruteController::probeDirection(npc, heading); }
    // The hero's side of the lock as it strikes (first: its first blow):
    // his counter when the player pressed in time, else the blow that
    // catches him.
    void switchPairedAnimation(int32_t first);
    // The hero turns to the member and takes up the lock with his sword.
    void faceHero();

    int8_t repeatCounter = 0;
    int32_t sequenceStart = 0;  // milliseconds
    ChaseCourse chase;
    Vec3 lastFree{};
    uint8_t countered = 0;
    // A free position has been seen: until then there is none to go back to.
    uint8_t lastFreeKnown = 0;

private:
    void startLock(Npc& npc, Hero& hero);
    // One tick of the paired sequence (states 79 to 103).
    void updateSequence(Npc& npc, Hero& hero);
};

// A controller of the kind from its free list, or a new one; null without
// memory.
BruteController* createBruteController();
GrappleController* createGrappleController();
PanicController* createPanicController();
FleeController* createFleeController();
