#include "tests/characters/hero/HeroStateFixture.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "actors/objects/StaticObstacle.h"
#include "core/text/LanguagePack.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "tools/formats/LanguagePackWriter.h"

#include <cstring>
#include <string>
#include <vector>

class HeroItemTest : public HeroStateTest {
protected:
    void SetUp() override {
        HeroStateTest::SetUp();
        useBoxes({});
    }
    // In a state with an animation at a time, its end reached or not.
    void at(int32_t state, int32_t animationId, int32_t time, bool ended) {
        enter(state, animationId);
        hero().animation->time = time;
        hero().animationEnded = ended ? 1 : 0;
    }
};

// The bomb's speed grows with the target's distance up to 5 m; anything
// nearer than about 3.37 m gets the least speed, no target the full one.
TEST_F(HeroItemTest, TheThrowSpeedFollowsTheTargetsDistance) {
    Hero& h = hero();
    h.x = 1000;
    h.y = -200;
    EXPECT_EQ(h.itemThrowSpeed(), 23591) << "no target";
    const struct {
        int32_t dx, dy, speed;
    } cases[] = {
        {500, 0, 23353},          // 0.356 m
        {0, -900, 23353},         // farther is capped at 5 m
        {300, 0, 10485},          // the least 0.16 m
        {337, 0, 10485},
        {339, 0, 10607},
        {400, 300, 23353},        // 5 m on a slant
        {0, 0, 10485},            // on top of him
        {2000000, 2000000, 23353},  // far enough to pass 32 bits squared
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

class HeroItemCarryTest : public HeroStateTest {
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
TEST_F(HeroItemCarryTest, PickingUpIntoTheHands) {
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
TEST_F(HeroItemCarryTest, ThrowingTheCarriedObject) {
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
    EXPECT_EQ(jar->velocity.y, -7864) << "along the heading, toward -y";
    EXPECT_EQ(jar->velocity.z, 23591);
    EXPECT_EQ(hero().state, 84);
    hero().animationEnded = 1;
    hero().updateCarryState();
    EXPECT_EQ(hero().state, 0);
}

// The holding, aiming and carrying poses play again when they end.
TEST_F(HeroItemCarryTest, PosesLoopWhenTheyEnd) {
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
TEST_F(HeroItemCarryTest, ThrowingTheSlidingObject) {
    at(94, 1, 4599, false, jar);
    hero().facing = 0;
    hero().updateCarryState();
    EXPECT_EQ(hero().carriedObject, jar);
    hero().animation->time = 4600;
    hero().updateCarryState();
    EXPECT_EQ(hero().carriedObject, nullptr);
    EXPECT_EQ(jar->state, 4);
    EXPECT_EQ(jar->velocity.y, -31457);
    EXPECT_EQ(jar->velocity.z, 28835);
    EXPECT_EQ(hero().state, 94);
    hero().animationEnded = 1;
    hero().updateCarryState();
    EXPECT_EQ(hero().state, 0);
}

// Taking from a stash adds up to the full 15 and tells how many he got;
// the stash has one take less unless it never runs out.
TEST_F(HeroItemTest, TakingFromAStash) {
    const struct {
        int32_t kind, item, count, uses;
        int32_t countAfter, gained, usesAfter, text;
    } cases[] = {
        {kPropKnife, kItemKnives, 12, 4, 15, 3, 3, 142},
        {kPropKnife, kItemKnives, 2, -1, 7, 5, -1, 142},
        {kPropArrow, kItemArrows, 14, 1, 15, 1, 0, 141},
        {kPropBomb, kItemBombs, 3, 2, 4, 1, 1, 143},
        {kPropFireball, kItemFireballs, 15, 2, 15, 0, 1, 144},
        {kPropBomb, kItemBombs, 0, 0, 1, 1, 0, 143},  // an emptied stash never turns endless
    };
    StaticObstacle* stash = place<StaticObstacle>(kListStaticObstacles, 100, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Hero& h = hero();
        at(HeroTakeItem, 460, 0, false);
        stash->variant = c.kind;
        stash->value = c.uses;
        h.carriedObject = stash;
        h.itemCounts[c.item] = c.count;
        level().messageBuffer[0] = 0;
        h.updateCarryState();
        EXPECT_EQ(h.itemCounts[c.item], c.count) << "not at time 0";
        h.animation->time = 1;
        h.updateCarryState();
        EXPECT_EQ(h.itemCounts[c.item], c.countAfter);
        EXPECT_EQ(stash->value, c.usesAfter);
        EXPECT_EQ(h.carriedObject, nullptr);
        const std::string expected =
            std::string(getText(146)) + " " + std::to_string(c.gained) + " " + std::string(getText(c.text));
        EXPECT_EQ(std::string(level().messageBuffer), expected);
        EXPECT_EQ(level().messageFrames, 19);
        EXPECT_EQ(level().messageBoxState, 1);
        // Only once.
        h.updateCarryState();
        EXPECT_EQ(h.itemCounts[c.item], c.countAfter);
        EXPECT_EQ(stash->value, c.usesAfter);
        EXPECT_EQ(h.state, HeroTakeItem);
        h.animationEnded = 1;
        h.updateCarryState();
        EXPECT_EQ(h.state, HeroStand);
    }
}

// The pickup message's texts come from the language pack: however long,
// they are cut to the level's buffer.
TEST_F(HeroItemTest, ALongPickupMessageIsCutToTheBuffer) {
    ASSERT_EQ(gGame->languagePack, nullptr);
    gGame->languagePack = createZeroed<LanguagePack>();
    ASSERT_NE(gGame->languagePack, nullptr);
    std::vector<std::string> texts(147, "x");
    texts[146] = std::string(400, 'A');
    texts[142] = std::string(400, 'K');
    const std::vector<uint8_t> pack = writeLanguagePackContent({texts});
    gGame->languagePack->sectionFlags[0] = 1;
    ASSERT_EQ(gGame->languagePack->loadFromMemory(pack.data(), pack.size()), 0);
    StaticObstacle* stash = place<StaticObstacle>(kListStaticObstacles, 100, 0, 0);
    stash->variant = kPropKnife;
    stash->value = -1;
    at(HeroTakeItem, 460, 1, false);
    hero().carriedObject = stash;
    hero().itemCounts[kItemKnives] = 0;
    hero().updateCarryState();
    EXPECT_EQ(hero().itemCounts[kItemKnives], 5);
    EXPECT_EQ(std::strlen(level().messageBuffer), sizeof level().messageBuffer - 1);
    EXPECT_EQ(std::string(level().messageBuffer, 3), "AAA");
    destroyZeroed(gGame->languagePack);
    gGame->languagePack = nullptr;
}

class HeroItemThrowTest : public HeroItemTest {
protected:
    void SetUp() override {
        HeroItemTest::SetUp();
        item = place<Prop>(kListProps, 0, 0, 0);
    }
    // At the end of the throw (110) or the placing (111) with the item in his hand.
    void endOf(int32_t state, int32_t selected, int32_t left) {
        Hero& h = hero();
        at(state, state == HeroThrowItem ? 295 : 345, 0, true);
        h.facing = h.targetHeading = 1024;
        h.weapon = static_cast<uint8_t>(selected);
        h.itemCounts[selected] = left;
        item->classMask = selected == kItemBombs ? kPropBomb : kPropFireball;
        item->state = 0;
        item->timer = 77;
        item->flags &= ~kEntityLive;
        h.carriedObject = item;
        h.heldObject = item;
        h.throwTarget = nullptr;
        h.padHeld = 0;
    }
    Prop* item = nullptr;
};

// Thrown at a target 5 m off the bomb leaves at 0.356 m a frame, at 3 m at
// the least 0.16 m; placed, its fuse and the level's countdown are set.
TEST_F(HeroItemThrowTest, ThrownOrPlaced) {
    const struct {
        const char* what;
        int32_t state, selected, target;  // target distance, -1 none
        int32_t speed, lift, fuse, limit, propState;
    } cases[] = {
        {"thrown at 5 m", HeroThrowItem, kItemBombs, 500, 23353, 28835, 0, -1, 4},
        {"thrown at 3 m", HeroThrowItem, kItemBombs, 300, 10485, 28835, 0, -1, 4},
        {"a fireball thrown at nothing", HeroThrowItem, kItemFireballs, -1, 23591, 28835, 0, -1, 4},
        {"a bomb placed", HeroPlaceItem, kItemBombs, -1, 0, 0, 505, 505, 6},
        {"a fireball placed", HeroPlaceItem, kItemFireballs, -1, 0, 0, 1, 130, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        endOf(c.state, c.selected, 2);
        Hero& h = hero();
        if (c.target >= 0) h.throwTarget = npcAt(h.x + c.target, h.y);
        level().heroGauge = 9;
        level().heroGaugeLimit = -1;
        h.updateCarryState();
        EXPECT_EQ(item->velocity.x, c.speed);
        EXPECT_EQ(item->velocity.z, c.lift);
        EXPECT_EQ(item->timer, c.fuse);
        EXPECT_EQ(item->state, c.propState);
        EXPECT_TRUE(item->isLive());
        EXPECT_EQ(h.carriedObject, nullptr);
        EXPECT_EQ(level().heroGaugeLimit, c.limit);
        EXPECT_EQ(level().heroGauge, c.limit < 0 ? 9 : 0);
        EXPECT_EQ(h.weapon, c.selected) << "two were left";
        EXPECT_EQ(h.state, HeroStand);
    }
}

// After the last one the selection is none; without the item in his hand,
// or with another item selected, he only stands.
TEST_F(HeroItemThrowTest, TheLastOneEmptiesTheSelection) {
    Hero& h = hero();
    endOf(HeroThrowItem, kItemFireballs, 0);
    h.updateCarryState();
    EXPECT_EQ(h.weapon, kNoItem);
    endOf(HeroPlaceItem, kItemBombs, 0);
    h.updateCarryState();
    EXPECT_EQ(h.weapon, kNoItem);

    endOf(HeroThrowItem, kItemBombs, 1);
    h.carriedObject = nullptr;
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroStand);
    EXPECT_EQ(item->timer, 77);
    endOf(HeroPlaceItem, kItemKnives, 1);
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroStand);
    EXPECT_EQ(item->timer, 77);
    endOf(HeroThrowItem, kItemBombs, 1);
    h.animationEnded = 0;
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroThrowItem) << "before the end";
    EXPECT_EQ(h.carriedObject, item);
}

// With the pad held he runs or walks on along his heading, slowed or
// sped up on a steep slope.
TEST_F(HeroItemThrowTest, ThePadCarriesHimOn) {
    const struct {
        const char* what;
        uint8_t pad;
        uint32_t modes;
        int32_t slope;  // 0 flat, 1 downhill, -1 uphill
        int32_t state, animation, vx;
    } cases[] = {
        {"no pad", 0, 0, 0, HeroStand, -1, 0},
        {"run", 1, 0, 0, HeroRun, 5, 20 * 256},
        {"run downhill", 1, 0, 1, HeroRun, 146, 81 * 256},
        {"run uphill", 1, 0, -1, HeroRun, 145, 0},
        {"walk", 1, kHeroWalkMode, 0, HeroWalk, 3, 5 * 256},
        {"walk blending", 1, kHeroWalkMode | kHeroBlending, 0, HeroWalk, 210, 5 * 256},
        {"walk downhill", 1, kHeroWalkMode, 1, HeroWalk, 3, 5 * 256},
        {"walk uphill", 1, kHeroWalkMode, -1, HeroWalk, 145, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        endOf(HeroPlaceItem, kItemBombs, 1);
        Hero& h = hero();
        // On this slope facing -x answers downhill.
        if (c.slope != 0) standOnSlope();
        h.facing = c.slope > 0 ? 3072 : 1024;
        h.padHeld = c.pad;
        h.modeFlags = c.modes;
        h.velocity[0] = 99;
        h.updateCarryState();
        EXPECT_EQ(h.state, c.state);
        if (c.animation >= 0) {
            EXPECT_EQ(animationNow(), c.animation);
            EXPECT_EQ(std::abs(h.velocity[0]), c.vx);
        }
    }
}

class HeroItemHeavyTest : public HeroItemTest {
protected:
    void SetUp() override {
        HeroItemTest::SetUp();
        crate = place<Prop>(kListProps, 300, 0, 0);
    }
    Prop* crate = nullptr;
};

// Taking hold: his body slides toward the crate by a quarter of the hold
// distance in sixteenths a frame; at the end he stands 129 back from it.
TEST_F(HeroItemHeavyTest, TakingHold) {
    Hero& h = hero();
    at(HeroTakeHoldHeavy, 273, 0, false);
    h.facing = 1024;
    h.carriedObject = crate;
    h.heldObject = nullptr;
    h.contextCountdown = 208 - 150;
    h.rootTotal = Vec3{};
    h.updateCarryState();
    EXPECT_EQ(h.rootTotal.y, 0) << "not in frame 0";
    h.animation->time = 1 << 10;
    h.updateCarryState();
    h.updateCarryState();
    EXPECT_EQ(h.rootTotal.y, 2 * (58 / 4) * 16);
    h.animationEnded = 1;
    h.velocity[0] = 7;
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroHoldHeavy);
    EXPECT_EQ(animationNow(), 274);
    EXPECT_EQ(h.physPosition.x, (300 - 129) * 65536 / 100);
    EXPECT_EQ(h.heldObject, crate);
    EXPECT_EQ(h.heldBone, 1);
    EXPECT_EQ(h.secondBone, 4);
    EXPECT_EQ(h.contextCountdown, 0);
    EXPECT_EQ(h.velocity[0], 0);
}

// Letting go puts the crate at his hands; over an edge it goes 40 units on
// and falls. He stands when the animation ends.
TEST_F(HeroItemHeavyTest, LettingGo) {
    const struct {
        const char* what;
        int32_t floorEnd;
        int32_t x, propState;
    } cases[] = {{"on the floor", 20 * 65536, 100, 6}, {"over the edge", 50 * 65536 / 100, 140, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBoxes({}, c.floorEnd);
        at(HeroLetGoHeavy, 275, 0, false);
        Hero& h = hero();
        placeHero(0, 0, 0);
        h.facing = 1024;
        // Held 100 units ahead: -100 on his local y turns to +100 on x.
        h.handPosition = Vec3{0, -60, 0};
        h.boneVector = Vec3{0, -40, 0};
        h.carriedObject = crate;
        h.heldObject = crate;
        crate->state = 0;
        crate->heading = 0;
        h.updateCarryState();
        EXPECT_EQ(crate->x, c.x);
        EXPECT_EQ(crate->physPosition.x, c.x * 65536 / 100);
        EXPECT_EQ(crate->state, c.propState);
        EXPECT_EQ(crate->heading, 1024);
        EXPECT_EQ(h.carriedObject, nullptr);
        EXPECT_EQ(h.heldObject, nullptr);
        EXPECT_EQ(h.state, HeroLetGoHeavy);
        h.animationEnded = 1;
        h.updateCarryState();
        EXPECT_EQ(h.state, HeroStand);
    }
}

class HeroItemSlidingTest : public HeroItemTest {
protected:
    void SetUp() override {
        HeroItemTest::SetUp();
        const int32_t first = level().listCounts[kListProps];
        for (Prop*& p : spares) {
            p = place<Prop>(kListProps, 0, 0, -500);
            p->classMask = kPropSliding;
            p->flags &= ~kEntityLive;
        }
        level().spareProps[7] = SparePropGroup{3, first};
        stash = place<StaticObstacle>(kListStaticObstacles, 100, 0, 0);
        stash->variant = kPropSliding;
    }
    void takeAt(int32_t time, bool ended) {
        at(HeroTakeSlide, 144, time, ended);
        hero().carriedObject = stash;
        hero().heldObject = nullptr;
    }
    Prop* spares[3] = {};
    StaticObstacle* stash = nullptr;
};

// He takes the first spare that is not out, once his hands reach it, and
// carries it until the carry ends by itself after 3029 frames.
TEST_F(HeroItemSlidingTest, TakenAndPutDownByItself) {
    Hero& h = hero();
    spares[0]->flags |= kEntityLive;
    gGame->frameCounter = 500;
    takeAt(3699, false);
    h.updateCarryState();
    EXPECT_EQ(h.heldObject, nullptr) << "not yet";
    h.animation->time = 3700;
    h.updateCarryState();
    EXPECT_EQ(h.carriedObject, spares[1]);
    EXPECT_EQ(h.heldObject, spares[1]);
    EXPECT_EQ(h.heldBone, 2);
    EXPECT_EQ(h.carryStartFrame, 500);
    h.animationEnded = 1;
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroSlideCarryStand);
    EXPECT_EQ(animationNow(), 143);

    gGame->frameCounter = 500 + 3029;
    input(0);
    EXPECT_EQ(h.state, HeroSlideCarryStand) << "3029 frames are still his";
    gGame->frameCounter = 500 + 3030;
    input(0);
    EXPECT_EQ(h.state, HeroStand);
    EXPECT_EQ(h.carriedObject, nullptr);
    EXPECT_TRUE(spares[1]->isLive());
    EXPECT_EQ(spares[1]->state, 5) << "put down";
    gGame->frameCounter = 0;
}

// With all three out he takes none and stands when the pick-up ends.
TEST_F(HeroItemSlidingTest, AllThreeOutLeavesHimStanding) {
    for (Prop* p : spares) p->flags |= kEntityLive;
    Hero& h = hero();
    takeAt(3700, false);
    h.updateCarryState();
    EXPECT_EQ(h.carriedObject, nullptr) << "the stash is not carried off";
    EXPECT_EQ(h.heldObject, nullptr);
    EXPECT_EQ(h.state, HeroTakeSlide);
    h.animationEnded = 1;
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroStand);
}

// Running with it: a mount lets it go; in walk mode he walks with it;
// otherwise the run plays again when it ends.
TEST_F(HeroItemSlidingTest, RunningWithIt) {
    Hero& h = hero();
    const int32_t near = 100 * 65536 / 100, far = 140 * 65536 / 100, halfMetre = 65536 / 2;
    useBoxes({boxOf(near, far, -65536, 65536, 0, halfMetre)});
    at(HeroSlideCarryRun, 142, 0, false);
    h.facing = h.targetHeading = 1024;
    placeHero(60 * 65536 / 100, 10 * 65536 / 100, 0);
    metFace(worldBox(0), 1024, 3);
    h.carriedObject = h.heldObject = spares[0];
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroStepUp);
    EXPECT_EQ(h.carriedObject, nullptr);
    EXPECT_TRUE(spares[0]->isLive());

    useBoxes({});
    at(HeroSlideCarryRun, 142, 0, false);
    h.carriedObject = h.heldObject = spares[1];
    h.modeFlags = kHeroWalkMode;
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroSlideCarryWalk);
    EXPECT_EQ(animationNow(), 141);
    at(HeroSlideCarryRun, 1, 0, true);
    h.carriedObject = spares[1];
    h.updateCarryState();
    EXPECT_EQ(h.state, HeroSlideCarryRun);
    EXPECT_EQ(animationNow(), 142);
    EXPECT_EQ(h.carriedObject, spares[1]);
}

// A restored hero may be in a carry state with nothing in his hands: he
// stands once the animation ends.
TEST_F(HeroItemTest, ACarryStateWithoutItsObjectEndsInTheStand) {
    for (int32_t state : {82, 83, 85, 86, 87, 88, 91, 92, 93, 109}) {
        SCOPED_TRACE(state);
        at(state, 1, 0, false);
        hero().carriedObject = nullptr;
        hero().updateCarryState();
        EXPECT_EQ(hero().state, state);
        hero().animationEnded = 1;
        hero().updateCarryState();
        EXPECT_EQ(hero().state, HeroStand);
    }
}
