#include "tests/characters/hero/HeroStateFixture.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"

class HeroItemTest : public HeroStateTest {};

// The bomb's speed grows with the target's distance up to 5 m; anything
// nearer than about 3.37 m gets the least speed, no target the full one.
TEST_F(HeroItemTest, TheThrowSpeedFollowsTheTargetsDistance) {
    Hero& h = hero();
    h.x = 1000;
    h.y = -200;
    EXPECT_EQ(h.itemThrowSpeed(), 23593) << "no target";
    const struct {
        int32_t dx, dy, speed;
    } cases[] = {
        {500, 0, 23355},          // 0.356 m
        {0, -900, 23355},         // farther is capped at 5 m
        {300, 0, 10486},          // the least 0.16 m
        {337, 0, 10486},
        {339, 0, 10608},
        {400, 300, 23355},        // 5 m on a slant
        {0, 0, 10486},            // on top of him
        {2000000, 2000000, 23355},  // far enough to pass 32 bits squared
    };
    Npc* target = npcAt(0, 0);
    h.throwTarget = target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        target->x = h.x + c.dx;
        target->y = h.y + c.dy;
        EXPECT_EQ(h.itemThrowSpeed(), c.speed);
    }
    h.throwTarget = nullptr;
}

class HeroCarryTest : public HeroStateTest {
protected:
    void SetUp() override {
        HeroStateTest::SetUp();
        useBoxes({});
        jar = place<Prop>(kListProps, 300, 0, 0);
    }
    // In a state at an animation time, holding the jar as carried or not.
    void at(int32_t state, int32_t animationId, int32_t time, bool ended, Entity* carried) {
        enter(state, animationId);
        Hero& h = hero();
        h.animation->time = time;
        h.animationEnded = ended ? 1 : 0;
        h.carriedObject = carried;
        h.heldObject = nullptr;
        h.heldBone = 0;
    }
    Prop* jar = nullptr;
};

// The pick-up takes the object into his hands at its grip frame and ends
// in the carry stand; with nothing to take he stands.
TEST_F(HeroCarryTest, PickingUpIntoTheHands) {
    const struct {
        int32_t animation, time;
        bool held;
        uint8_t secondBone;
    } cases[] = {{125, 3 << 10, false, 0}, {125, 4 << 10, true, 3}, {459, 2 << 10, false, 0}, {459, 3 << 10, true, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation * 100 + (c.time >> 10));
        at(81, c.animation, c.time, false, jar);
        hero().secondBone = 0;
        hero().updateCarryState();
        EXPECT_EQ(hero().heldObject, c.held ? jar : nullptr);
        if (c.held) {
            EXPECT_EQ(hero().heldBone, 1);
        }
        EXPECT_EQ(hero().secondBone, c.secondBone);
        EXPECT_EQ(hero().state, 81);
    }
    at(81, 125, 9 << 10, true, jar);
    gPendingSoundId.store(-1);
    hero().velocity[0] = 5;
    hero().updateCarryState();
    EXPECT_EQ(lastSound(), 8);
    EXPECT_EQ(hero().state, 83);
    EXPECT_EQ(animationNow(), 124);
    EXPECT_EQ(hero().velocity[0], 0);
    at(81, 125, 9 << 10, true, nullptr);
    hero().updateCarryState();
    EXPECT_EQ(hero().state, 0) << "nothing to take";
}

// The throw from the hands lets the object fly forward and up at frame 3.6.
TEST_F(HeroCarryTest, ThrowingTheCarriedObject) {
    at(84, 125, 3700, false, jar);
    hero().facing = 0;
    hero().heldObject = jar;
    hero().updateCarryState();
    EXPECT_EQ(hero().carriedObject, jar) << "not yet";
    hero().animation->time = 3701;
    hero().updateCarryState();
    EXPECT_EQ(hero().carriedObject, nullptr);
    EXPECT_EQ(hero().heldObject, nullptr);
    EXPECT_EQ(jar->state, 4);
    EXPECT_EQ(jar->heading, 0);
    EXPECT_EQ(jar->velocity.x, 0);
    EXPECT_EQ(jar->velocity.y, 7864);
    EXPECT_EQ(jar->velocity.z, 23593);
    EXPECT_EQ(hero().state, 84);
    hero().animationEnded = 1;
    hero().updateCarryState();
    EXPECT_EQ(hero().state, 0);
}

// The holding, aiming and carrying poses play again when they end.
TEST_F(HeroCarryTest, PosesLoopWhenTheyEnd) {
    const struct {
        int32_t state, animation;
    } cases[] = {{83, 124}, {86, 128}, {87, 300}, {88, 274}, {92, 143}, {109, 297}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        at(c.state, 1, 0, true, jar);
        hero().updateCarryState();
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(hero().state, c.state);
    }
}

// The sliding object leaves his hands from time 4600 on, and he stands at the end.
TEST_F(HeroCarryTest, ThrowingTheSlidingObject) {
    at(94, 1, 4599, false, jar);
    hero().facing = 0;
    hero().updateCarryState();
    EXPECT_EQ(hero().carriedObject, jar);
    hero().animation->time = 4600;
    hero().updateCarryState();
    EXPECT_EQ(hero().carriedObject, nullptr);
    EXPECT_EQ(jar->state, 4);
    EXPECT_EQ(jar->velocity.y, -31457);
    EXPECT_EQ(jar->velocity.z, 28836);
    EXPECT_EQ(hero().state, 94);
    hero().animationEnded = 1;
    hero().updateCarryState();
    EXPECT_EQ(hero().state, 0);
}
