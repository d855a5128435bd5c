// What the hero's context button finds and does: the scan's priorities
// and slots, the guard from behind, the hook anchors and the hook, props
// to pick up, push and smash, the loot, the takedowns and kill moves, the
// search, the partner, the shove at nothing and the random hint.
#include "actors/controllers/BehaviourController.h"
#include "actors/objects/Rope.h"
#include "actors/objects/StaticObstacle.h"
#include "actors/objects/TimedEntity.h"
#include "core/SharedRuntime.h"
#include "frontend/Progress.h"
#include "frontend/minigames/UncoverScreen.h"
#include "level/messages/MessageBox.h"
#include "tests/characters/hero/HeroStateFixture.h"

namespace {

constexpr int32_t kTargetIcon = 23;

class HeroTargetingTest : public HeroStateTest {
protected:
    void SetUp() override {
        HeroStateTest::SetUp();
        gGame->currentLevel = 2;
        gGame->frameCounter = 4;
        standFacing(1024);
    }
    // Takes every object but the hero out of the level's lists; a
    // character leaves its controller first, which would still hold it.
    void emptyLists() {
        for (int32_t k = kListNpcs; k < kEntityListCount; k++) {
            for (int32_t i = 0; i < level().listCounts[k]; i++) {
                Entity* object = level().lists[k][i];
                if (Npc* npc = k == kListNpcs ? static_cast<Npc*>(object) : nullptr; npc && npc->controller)
                    npc->controller->removeCharacter(npc);
                destroyZeroed(object);
            }
            freeBlock(level().lists[k]);
            level().lists[k] = nullptr;
            level().listCounts[k] = 0;
        }
    }
    // Standing at the origin of the floor, facing a heading, holding and
    // aiming at nothing.
    void standFacing(int32_t heading) {
        Hero& h = hero();
        h.attacker = h.carriedObject = h.heldObject = h.grappleTarget = nullptr;
        for (Entity*& slot : h.targetSlots) slot = nullptr;
        enter(HeroStand, 1);
        face(heading);
        hero().heading = heading;
        setVelocity(0, 0, 0);
        placeHero(0, 0, 0);
        hero().modeFlags = 0;
        level().promptIconRequested = -1;
    }
    Npc* character(int32_t wx, int32_t wy, int32_t kind = 0, int32_t heading = 0) {
        Npc* c = npcAt(wx, wy);
        c->classMask = kind;
        c->heading = heading;
        c->state = kNpcIdle;
        return c;
    }
    Npc* markedAt(int32_t wx) {
        Npc* c = character(wx, 0);
        c->markByte = 1;
        return c;
    }
    // A guard 1 m ahead who looks the way the hero does.
    Npc* guardAhead(int32_t kind = kNpcSwordGuard) { return character(100, 0, kind, 1024); }
    TimedEntity* anchorAt(int32_t wx, int32_t wy, int32_t wz, int32_t script = -1) {
        TimedEntity* a = place<TimedEntity>(kListTimedEntities, wx, wy, wz);
        a->point = worldToFixed(Vec3{wx, wy, wz});
        a->script = script;
        return a;
    }
    Prop* propAt(int32_t kind, int32_t wx, int32_t wy, int32_t wz = 0) {
        Prop* p = place<Prop>(kListProps, wx, wy, wz);
        p->classMask = kind;
        return p;
    }
    // A box of its own round the prop, in the world's list.
    void linkBoxOf(Prop& p) {
        p.collisionBox = static_cast<CollisionBox*>(allocZeroed(sizeof(CollisionBox)));
        ASSERT_NE(p.collisionBox, nullptr);
        const Vec3 at = worldToFixed(Vec3{p.x, p.y, p.z});
        CollisionBox& box = *p.collisionBox;
        box.minX = at.x - metres(1) / 2, box.maxX = at.x + metres(1) / 2;
        box.minY = at.y - metres(1) / 2, box.maxY = at.y + metres(1) / 2;
        box.minZ = at.z, box.maxZ = at.z + metres(1);
        p.linkCollision();
        ASSERT_EQ(p.collisionLinked, 1);
    }
    StaticObstacle* stashAt(int32_t wx, int32_t kind, int32_t timesLeft) {
        StaticObstacle* s = place<StaticObstacle>(kListStaticObstacles, wx, 0, 0);
        s->variant = kind;
        s->value = timesLeft;
        return s;
    }
    // A hiding zone: an item of type 3 with flag 4, a circle round a point.
    void hidingZone(int32_t wx, int32_t wy, int16_t radius, int16_t flags = 4, int16_t type = 3) {
        LevelDataFile file;
        LevelDataFile::Item zone = item(type, {}, flags);
        zone.x = static_cast<int16_t>(wx), zone.y = static_cast<int16_t>(wy), zone.shape = 1, zone.size1 = radius;
        file.items = {zone};
        useLevelData(file);
    }
    // The one filled slot, -1 for none; more than one fails the test.
    int32_t filledSlot() {
        int32_t found = -1;
        for (int32_t i = 0; i < kBargeTargetSlot; i++) {
            if (!hero().targetSlots[i]) continue;
            EXPECT_EQ(found, -1) << "slots " << found << " and " << i;
            found = i;
        }
        return found;
    }
    int32_t icon() { return level().promptIconRequested; }
};

// The first step that finds something fills its slot and ends the scan.
TEST_F(HeroTargetingTest, TheScanTakesTheFirstStepThatFinds) {
    const struct {
        const char* what;
        bool marked, guard, anchor, search, prop;
        int32_t slot, icon;
    } cases[] = {
        {"a marked target over everything", true, true, true, true, true, 1, kTargetIcon},
        {"a guard from behind over a hook anchor", false, true, true, true, true, 0, kTargetIcon},
        {"a hook anchor over a searchable character", false, false, true, true, true, 3, 19},
        {"a character over the props", false, false, false, true, true, 5, kTargetIcon},
        {"the props last", false, false, false, false, true, 9, kTargetIcon},
        {"nothing", false, false, false, false, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyLists();
        standFacing(1024);
        if (c.marked) markedAt(120);
        if (c.guard) guardAhead();
        if (c.anchor) anchorAt(300, 0, 300);
        if (c.search) character(-100, 50)->flags |= kEntityScriptMark;
        if (c.prop) propAt(0x2, 60, 0);
        hero().scanTargets();
        EXPECT_EQ(filledSlot(), c.slot);
        EXPECT_EQ(icon(), c.icon);
    }
}

// A hook anchor wins over a lock-on target; the lock-on target alone fills
// slot 4 with icon 20, and once nearer than 380 units it raises the
// lock-on's tutorial, once.
TEST_F(HeroTargetingTest, TheLockOnTargetAfterTheHookAnchors) {
    hero().areaFlag = 1;
    Npc* guard = character(300, 0, kNpcSwordGuard, 0);
    anchorAt(300, 0, 300);
    hero().scanTargets();
    EXPECT_EQ(filledSlot(), 3);
    EXPECT_EQ(icon(), 19);

    const struct {
        int32_t distance;
        bool tutorial;
    } cases[] = {{380, false}, {379, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        emptyLists();
        standFacing(1024);
        gGame->progress->tutorialBits = 0;
        level().tutorialEvent = 0;
        guard = character(c.distance, 0, kNpcSwordGuard, 0);
        hero().scanTargets();
        EXPECT_EQ(filledSlot(), 4);
        EXPECT_EQ(hero().targetSlots[4], guard);
        EXPECT_EQ(icon(), 20);
        EXPECT_EQ((gGame->progress->tutorialBits & 0x400) != 0, c.tutorial);
        EXPECT_EQ(level().tutorialEvent, c.tutorial ? 0x400 : 0);
    }
    // Raised once: the flag stays, the event is not raised again.
    level().tutorialEvent = 0;
    hero().scanTargets();
    EXPECT_EQ(level().tutorialEvent, 0);
}

TEST_F(HeroTargetingTest, AMarkedTargetFrom150IsAKillMove) {
    const struct {
        int32_t distance, slot;
    } cases[] = {{149, 1}, {150, 2}, {400, 2}, {401, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        emptyLists();
        standFacing(1024);
        Npc* target = markedAt(-c.distance);
        hero().scanTargets();
        EXPECT_EQ(filledSlot(), c.slot);
        if (c.slot >= 0) {
            EXPECT_EQ(hero().targetSlots[c.slot], target);
        }
    }
}

// From level 2 on while he stands, in any level in the fight stance; the
// icon alternates every four frames.
TEST_F(HeroTargetingTest, GrabFromBehindByLevelAndStance) {
    const struct {
        int32_t level, state;
        uint32_t frame;
        int32_t icon;
    } cases[] = {
        {1, HeroStand, 4, -1}, {2, HeroStand, 4, 23}, {2, HeroStand, 0, 24}, {1, HeroFightStand, 4, 23},
        {2, HeroWalk, 4, -1},
    };
    Npc* guard = guardAhead();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.state);
        standFacing(1024);
        hero().state = c.state;
        gGame->currentLevel = c.level;
        gGame->frameCounter = c.frame;
        hero().scanTargets();
        EXPECT_EQ(hero().targetSlots[0], c.icon < 0 ? nullptr : guard);
        EXPECT_EQ(icon(), c.icon);
    }
}

TEST_F(HeroTargetingTest, WhichGuardCanBeGrabbedFromBehind) {
    const struct {
        const char* what;
        int32_t x, y, z, kind, heading;
        uint32_t flags;
        int32_t state, controller;
        bool grabbed;
    } cases[] = {
        {"a guard ahead looking away", 100, 0, 0, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, true},
        {"a provokable guard", 100, 0, 0, kNpcProvokableGuard, 1024, 0, kNpcIdle, 0, true},
        {"a civilian", 100, 0, 0, kNpcCivilian, 1024, 0, kNpcIdle, 0, false},
        {"a civilian of the patrol", 100, 0, 0, kNpcCivilian, 1024, kEntityPatrolMark, kNpcIdle, 0, true},
        {"looking at him", 100, 0, 0, kNpcSwordGuard, 3072, 0, kNpcIdle, 0, false},
        {"a quarter turn away", 100, 0, 0, kNpcSwordGuard, 2047, 0, kNpcIdle, 0, true},
        {"170 away", 170, 0, 0, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, true},
        {"171 away", 171, 0, 0, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, false},
        {"a diagonal past 170", 121, 121, 0, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, false},
        {"30 higher", 100, 0, 30, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, true},
        {"31 higher", 100, 0, 31, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, false},
        {"behind him", -100, 0, 0, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, false},
        {"beside him", 0, 100, 0, kNpcSwordGuard, 1024, 0, kNpcIdle, 0, true},
        {"in a fight", 100, 0, 0, kNpcSwordGuard, 1024, 0, kNpcIdle, 2, false},
        {"invulnerable", 100, 0, 0, kNpcSwordGuard, 1024, kEntityInvulnerable, kNpcIdle, 0, false},
        {"grabbed already", 100, 0, 0, kNpcSwordGuard, 1024, 0, kNpcGrabbed, 0, false},
        {"dying", 100, 0, 0, kNpcSwordGuard, 1024, 0, kNpcDying, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyLists();
        standFacing(1024);
        Npc* guard = npcAt(c.x, c.y, c.controller);
        guard->z = c.z;
        guard->classMask = c.kind;
        guard->heading = c.heading;
        guard->flags |= c.flags;
        guard->state = c.state;
        EXPECT_EQ(hero().findGuardAhead(), c.grabbed ? 1 : 0);
        EXPECT_EQ(hero().targetSlots[0], c.grabbed ? guard : nullptr);
    }
    // The nearer of two.
    emptyLists();
    standFacing(1024);
    guardAhead();
    Npc* nearer = character(60, 10, kNpcSwordGuard, 1024);
    EXPECT_EQ(hero().findGuardAhead(), 1);
    EXPECT_EQ(hero().targetSlots[0], nearer);
}

// Positions in 16.16 metres: anchors up to 7.68 m away, whose squares pass
// 32 bits, and the nearest of them ahead.
TEST_F(HeroTargetingTest, HookAnchorsAhead) {
    const struct {
        const char* what;
        int32_t x, y, z;
        int32_t timer;
        bool found;
    } cases[] = {
        {"3 m ahead and up", 300, 0, 300, 0, true},
        {"5 m ahead and 5 m up", 500, 0, 500, 0, true},
        {"6 m ahead and 5 m up", 600, 0, 500, 0, false},
        {"2 m below", 300, 0, -200, 0, true},
        {"lower", 300, 0, -201, 0, false},
        {"ahead on the right", 300, 250, 100, 0, true},
        {"more than half left", 250, -300, 100, 0, false},
        {"cooling down", 300, 0, 300, 1, false},
        {"cooled down", 300, 0, 300, -3, true},
        {"behind", -300, 0, 300, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyLists();
        standFacing(1024);
        TimedEntity* a = anchorAt(c.x, c.y, c.z);
        a->timer = c.timer;
        EXPECT_EQ(hero().findUsableObject(), c.found ? a : nullptr);
    }
    // The nearer of two, and none while its item is disabled.
    emptyLists();
    standFacing(1024);
    anchorAt(500, 0, 300);
    TimedEntity* nearer = anchorAt(400, 100, 300);
    EXPECT_EQ(hero().findUsableObject(), nearer);
    LevelDataFile file;
    file.items = {item(9, {}, 1)};
    useLevelData(file);
    nearer->itemIndex = 0;
    EXPECT_NE(hero().findUsableObject(), nearer);
}

// Crates stacked 100 units apart: of two the top one is offered, of three
// none, since the middle and top ones are out of his height band.
TEST_F(HeroTargetingTest, CrateStacksOfferTheirTop) {
    for (int32_t height : {1, 2, 3}) {
        SCOPED_TRACE(height);
        emptyLists();
        standFacing(1024);
        std::vector<Prop*> stack;
        for (int32_t k = 0; k < height; k++) stack.push_back(propAt(0x1, 80, 0, 100 * k));
        hero().scanTargets();
        Prop* offered = height == 3 ? nullptr : stack.back();
        EXPECT_EQ(hero().targetSlots[7], offered);
        if (!offered) {
            EXPECT_EQ(filledSlot(), -1);
            continue;
        }
        EXPECT_EQ(offered->brokenPart, 1) << "highlighted";
        EXPECT_EQ(icon(), kTargetIcon);
        // Picked up: from the top of another with 459, from the floor with 125.
        linkBoxOf(*offered);
        hero().attacker = stack[0];
        hero().contextAction();
        EXPECT_EQ(hero().carriedObject, offered);
        EXPECT_EQ(hero().attacker, nullptr);
        EXPECT_EQ(hero().state, HeroPickUp);
        EXPECT_EQ(animationNow(), height == 2 ? 459 : 125);
        EXPECT_EQ(offered->collisionLinked, 0);
    }
    // A crate in flight is no crate to pick up.
    emptyLists();
    standFacing(1024);
    propAt(0x1, 80, 0)->state = 4;
    hero().scanTargets();
    EXPECT_EQ(filledSlot(), -1);
}

// The heavy crate is pushed only along an axis he faces exactly, with the
// ground before it at his level.
TEST_F(HeroTargetingTest, PushingNeedsAnAxisHeading) {
    const struct {
        const char* what;
        int32_t facing, x, y;
        bool offered;
    } cases[] = {
        {"ahead along +x", 1024, 100, 20, true},    {"turned by one", 1025, 100, 20, false},
        {"ahead along -y", 0, 20, -100, true},      {"ahead along +y", 2048, -80, 100, true},
        {"ahead along -x", 3072, -100, 0, true},    {"81 across", 1024, 100, 81, false},
        {"behind", 1024, -100, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyLists();
        standFacing(c.facing);
        Prop* crate = propAt(0x80, c.x, c.y);
        hero().scanTargets();
        EXPECT_EQ(hero().targetSlots[8], c.offered ? crate : nullptr);
    }
    // Taking hold lines him up with it: the countdown is 208 less the distance.
    emptyLists();
    standFacing(1024);
    Prop* crate = propAt(0x80, 100, 20);
    hero().scanTargets();
    linkBoxOf(*crate);
    hero().contextAction();
    Hero& h = hero();
    EXPECT_EQ(h.carriedObject, crate);
    EXPECT_EQ(h.y, 20);
    EXPECT_EQ(h.physPosition.y, worldToFixed(20));
    EXPECT_EQ(h.contextCountdown, 208 - 100);
    EXPECT_EQ(h.state, HeroTakeHoldHeavy);
    EXPECT_EQ(animationNow(), 273);
    EXPECT_EQ(crate->collisionLinked, 0);

    // Standing on a ledge whose edge ends before the crate's front: no push.
    emptyLists();
    useBoxes({boxOf(-metres(1), cmFixed(5), -metres(1), metres(1), 0, metres(1))});
    standFacing(1024);
    placeHero(0, 0, metres(1));
    propAt(0x80, 140, 0, 100);
    hero().scanTargets();
    EXPECT_EQ(hero().targetSlots[8], nullptr);
}

TEST_F(HeroTargetingTest, SmashingAJarOrACrate) {
    const struct {
        int32_t kind, animation;
    } cases[] = {{0x2, 126}, {0x20, 126}, {0x80000, 458}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        emptyLists();
        standFacing(1024);
        Prop* jar = propAt(c.kind, 100, 60);
        hero().scanTargets();
        ASSERT_EQ(hero().targetSlots[9], jar);
        gPendingSoundId.store(-1);
        hero().heldObject = jar;
        hero().contextAction();
        EXPECT_EQ(hero().state, HeroShove);
        EXPECT_EQ(animationNow(), c.animation);
        EXPECT_EQ(lastSound(), 12);
        EXPECT_EQ(hero().carriedObject, jar);
        EXPECT_EQ(hero().heldObject, nullptr);
    }
}

// A stash restocks an item below 15; a full one, or one of another kind,
// says so for 19 frames.
TEST_F(HeroTargetingTest, LootingByKind) {
    const struct {
        const char* what;
        int32_t kind, timesLeft, item, count;
        int32_t state, animation;  // -1: the message
    } cases[] = {
        {"knives", 0x1000, 3, kItemKnives, 14, HeroTakeItem, 460},
        {"knives, full", 0x1000, 3, kItemKnives, 15, -1, -1},
        {"arrows without limit", 0x800, -1, kItemArrows, 0, HeroTakeItem, 460},
        {"bombs", 0x2000, 1, kItemBombs, 2, HeroTakeItem, 460},
        {"fireballs, full", 0x4000, 1, kItemFireballs, 15, -1, -1},
        {"the slide", 16, 1, kItemKnives, 0, HeroTakeSlide, 144},
        {"another kind", 0x100, 1, kItemKnives, 0, -1, -1},
        {"an empty stash", 0x1000, 0, kItemKnives, 0, HeroShove, 126},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyLists();
        standFacing(1000);
        StaticObstacle* stash = stashAt(80, c.kind, c.timesLeft);
        hero().itemCounts[c.item] = c.count;
        level().messageBoxState = 0;
        hero().resumePauseCountdown = 0;
        hero().scanTargets();
        EXPECT_EQ(hero().targetSlots[10], c.timesLeft ? stash : nullptr);
        hero().contextAction();
        if (c.state < 0) {
            EXPECT_EQ(hero().state, HeroStand);
            EXPECT_EQ(level().messageBoxState, 1);
            EXPECT_EQ(level().messageTextId, 145);
            EXPECT_EQ(level().messageFrames, 19);
        } else {
            EXPECT_EQ(hero().state, c.state);
            EXPECT_EQ(animationNow(), c.animation);
        }
        if (c.timesLeft) {
            EXPECT_EQ(hero().carriedObject, stash);
            EXPECT_EQ(hero().facing, 1024) << "turned to the stash";
        }
    }
}

// The pair by the quarter he comes from: q = (his heading - its heading -
// 1536) & 3072.
TEST_F(HeroTargetingTest, TakedownPairsByQuarter) {
    const struct {
        int32_t targetHeading, hero, death;  // the death animation needs the character's body
    } cases[] = {{3584, 63, 64}, {2560, 65, 66}, {1536, 337, 339}, {512, 67, 68}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targetHeading);
        standFacing(1024);
        setVelocity(100, 200, 300);
        hero().acceleration[0] = 50;
        Npc* target = character(0, 120, 0, c.targetHeading);
        hero().startTakedown(target, 0);
        EXPECT_EQ(hero().state, HeroTakedown);
        EXPECT_EQ(animationNow(), c.hero);
        EXPECT_EQ(target->state, kNpcDying);
        EXPECT_EQ(target->health, 0);
        EXPECT_EQ(hero().attacker, target);
        EXPECT_EQ(hero().facing, 2048) << "turned to it";
        EXPECT_EQ(hero().velocity[2], 0);
        EXPECT_EQ(hero().acceleration[0], 0);
        target->flags &= ~kEntityLive;
    }
}

TEST_F(HeroTargetingTest, MarkedTargetsAreTakenDownOrKilledInSlowMotion) {
    Npc* near = markedAt(100);
    hero().scanTargets();
    hero().contextAction();
    EXPECT_EQ(hero().state, HeroTakedown);
    EXPECT_EQ(near->health, 0);

    emptyLists();
    standFacing(1024);
    Npc* far = markedAt(300);
    hero().scanTargets();
    hero().contextAction();
    EXPECT_EQ(hero().state, HeroKillMove);
    EXPECT_EQ(animationNow(), 439);
    EXPECT_EQ(hero().attacker, far);
    EXPECT_EQ(far->health, 100);
    EXPECT_EQ(gGame->sharedRuntime->timeStepTarget, 853);

    // A scripted takedown of an item without a character does nothing.
    standFacing(1024);
    hero().attacker = nullptr;
    setVelocity(100, 0, 0);
    hero().startTakedown(nullptr, 0);
    EXPECT_EQ(hero().state, HeroStand);
    EXPECT_EQ(hero().velocity[0], 100);
    EXPECT_EQ(hero().attacker, nullptr);
}

TEST_F(HeroTargetingTest, TheGrabFromBehindPutsHimBehindTheGuard) {
    Npc* guard = character(100, 30, kNpcSwordGuard, 1100);
    hero().scanTargets();
    ASSERT_EQ(hero().targetSlots[0], guard);
    hero().contextAction();
    Hero& h = hero();
    const int32_t b = (atan2Fixed(100, 30) + 1024) & 4095;
    EXPECT_EQ(h.attacker, guard);
    EXPECT_EQ(h.state, 59);
    EXPECT_EQ(animationNow(), 337);
    EXPECT_EQ(guard->state, kNpcGrabbed);
    EXPECT_EQ(h.facing, b);
    EXPECT_EQ(h.targetHeading, b);
    EXPECT_EQ(guard->heading, b);
    int32_t offset[2] = {0, 40};
    rotateVector2D(offset, b);
    EXPECT_EQ(h.physPosition.x, worldToFixed(100 + offset[0]));
    EXPECT_EQ(h.physPosition.y, worldToFixed(30 + offset[1]));
    EXPECT_LT(offset[0], 0) << "40 units toward the hero";
}

// The swing anchor strings his rope; any other anchor and a lock-on target
// are pulled with the use animation of his state.
TEST_F(HeroTargetingTest, TheHookBySwingPullOrLockOn) {
    Hero& h = hero();
    TimedEntity* swing = anchorAt(300, 0, 300, -1);
    hero().scanTargets();
    ASSERT_EQ(h.targetSlots[3], swing);
    setVelocity(metres(2), metres(2), -metres(2));
    gPendingSoundId.store(-1);
    // A line like his strung with the root of 12 square metres a frame, the
    // whole speed taken in 64 bits.
    Rope twin;
    ASSERT_EQ(twin.allocSegments(), 0);
    twin.attachHook(&h, swing, 227023);
    EXPECT_EQ(h.useHook(), 1);
    EXPECT_EQ(h.state, HeroOnRope);
    EXPECT_EQ(animationNow(), 130);
    EXPECT_EQ(h.heldRope, h.grapplingRope);
    EXPECT_EQ(h.ropeActive, 1);
    EXPECT_EQ(h.velocity[0], 0);
    EXPECT_EQ(lastSound(), 30);
    ASSERT_NE(h.grapplingRope, nullptr);
    EXPECT_EQ(h.grapplingRope->anchorObject, swing);
    EXPECT_EQ(h.grapplingRope->holder, &h);
    EXPECT_EQ(h.grapplingRope->isHook, 1);
    EXPECT_EQ(h.grapplingRope->swingAngle, twin.swingAngle);
    EXPECT_EQ(h.grapplingRope->swingVelocity, twin.swingVelocity);

    const struct {
        int32_t state, animation;
    } cases[] = {{HeroStand, 380}, {HeroFightStand, 380}, {HeroRun, 442}, {HeroFightRun, 442},
                 {HeroWalk, 441},  {HeroFightWalk, 441},  {HeroFall, 19}};
    emptyLists();
    TimedEntity* pull = anchorAt(300, 0, 300, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        standFacing(1024);
        hero().state = c.state;
        hero().setAnimation(19, 17);
        if (c.state != HeroFall) hero().scanTargets();
        EXPECT_EQ(hero().useHook(), 1) << "in a fall the anchor is searched at once";
        EXPECT_EQ(hero().ropeAnchor, pull);
        EXPECT_EQ(hero().state, HeroGrapple);
        EXPECT_EQ(animationNow(), c.animation);
    }
    // A lock-on target: the hero's own anchor 80 units above it.
    standFacing(1024);
    Npc* target = character(500, 0, kNpcSwordGuard, 0);
    target->z = 20;
    hero().targetSlots[4] = target;
    EXPECT_EQ(hero().useHook(), 1);
    EXPECT_EQ(hero().grappleTarget, target);
    EXPECT_EQ(hero().ropeAnchor, &hero().grappleAnchor);
    EXPECT_EQ(hero().grappleAnchor.z, 100);
    EXPECT_EQ(hero().grappleAnchor.point.x, worldToFixed(500));
    EXPECT_EQ(hero().state, HeroGrapple);
    // Nothing to throw it at, or blending in a crowd: nothing.
    for (uint32_t modes : {0u, kHeroBlending}) {
        standFacing(1024);
        hero().modeFlags = modes;
        if (modes) hero().targetSlots[3] = pull;
        hero().grappleTarget = target;
        EXPECT_EQ(hero().useHook(), 0);
        EXPECT_EQ(hero().grappleTarget, nullptr);
        EXPECT_EQ(hero().state, HeroStand);
    }
}

// The search pushes the uncover game on the searched character; without
// the memory for it nothing is pushed but the out-of-memory screen.
TEST_F(HeroTargetingTest, SearchingACharacterOpensTheUncoverGame) {
    Npc* searched = character(100, 0);
    searched->flags |= kEntityScriptMark;
    hero().scanTargets();
    ASSERT_EQ(hero().targetSlots[5], searched);
    level().promptIconShown = 23;
    const int32_t before = gGame->screenStack.topIndex;
    hero().contextAction();
    EXPECT_EQ(hero().attacker, searched);
    EXPECT_EQ(level().promptIconShown, -1);
    EXPECT_EQ(level().promptBlinkCount, 5);
    ASSERT_EQ(gGame->screenStack.topIndex, before + 1);
    auto* screen = dynamic_cast<UncoverScreen*>(gGame->screenStack.top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->searchedCharacter, searched);
    EXPECT_EQ(screen->actingCharacter, &hero());
    EXPECT_EQ(screen->resetPalette, 1);
    gGame->screenStack.pop(gGame);

    setAllocationFailureAfter(0);
    hero().contextAction();
    setAllocationFailureAfter(-1);
    for (int32_t i = 0; i <= gGame->screenStack.topIndex; i++) {
        EXPECT_NE(gGame->screenStack.screens[i], nullptr);
        EXPECT_EQ(dynamic_cast<UncoverScreen*>(gGame->screenStack.screens[i]), nullptr);
    }
}

TEST_F(HeroTargetingTest, WhoCanBeSearched) {
    const struct {
        const char* what;
        int32_t heroState, state, controller;
        bool searched;
    } cases[] = {
        {"standing", HeroStand, kNpcIdle, 0, true},   {"walking", HeroWalk, kNpcIdle, 0, true},
        {"running", HeroRun, kNpcIdle, 0, true},      {"crouching", HeroCrouch, kNpcIdle, 0, false},
        {"screaming", HeroStand, kNpcScream, 0, false}, {"looking round", HeroStand, kNpcLookAround, 0, false},
        {"in a fight", HeroStand, kNpcIdle, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyLists();
        standFacing(1024);
        hero().state = c.heroState;
        Npc* npc = npcAt(-100, 0, c.controller);
        npc->state = c.state;
        npc->flags |= kEntityScriptMark;
        hero().scanTargets();
        EXPECT_EQ(hero().targetSlots[5], c.searched ? npc : nullptr);
    }
}

TEST_F(HeroTargetingTest, APartnerMustStandUnwitnessedInAHidingZone) {
    const struct {
        const char* what;
        int32_t partnerX;
        int16_t flags, type;
        int32_t witnessX;  // 0 none
        bool unwitnessed;
    } cases[] = {
        {"alone in the zone", 100, 4, 3, 0, true},
        {"on the zone's edge", 300, 4, 3, 0, false},
        {"a zone without its flag", 100, 1, 3, 0, false},
        {"a zone of another type", 100, 4, 2, 0, false},
        {"a witness 299 away", 100, 4, 3, 399, false},
        {"a witness 300 away", 100, 4, 3, 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyLists();
        standFacing(1024);
        hidingZone(0, 0, 300, c.flags, c.type);
        Npc* partner = character(c.partnerX, 0, kNpcSecondCivilian, 1024);
        if (c.witnessX) character(c.witnessX, 0);
        EXPECT_EQ(hero().isTargetUnwitnessed(partner), c.unwitnessed ? 1 : 0);
    }
}

// Far from the zone's centre and from a witness the squares pass 32 bits.
TEST_F(HeroTargetingTest, TheHidingZoneAndTheWitnessesAtLongDistances) {
    hidingZone(0, 0, 32000);
    Npc* outside = character(33000, 33000, kNpcSecondCivilian, 1024);
    EXPECT_EQ(hero().isTargetUnwitnessed(outside), 0) << "46669 from the centre of a circle of 32000";
    emptyLists();
    hidingZone(0, 0, 300);
    Npc* partner = character(100, 0, kNpcSecondCivilian, 1024);
    character(40100, 40000);
    EXPECT_EQ(hero().isTargetUnwitnessed(partner), 1) << "the other stands 56568 away";
}

// Within 150 units on each axis and in the circle, 50 in height, and the
// arc's ends included; an arc of half a turn or more takes any direction.
TEST_F(HeroTargetingTest, TheStrikeArc) {
    const struct {
        const char* what;
        Vec3 point;
        int32_t heading, arc, inside;
    } cases[] = {
        {"150 ahead", {150, 0, 0}, 1024, 512, 1},
        {"151 ahead", {151, 0, 0}, 1024, 512, 0},
        {"inside the square, outside the circle", {107, 107, 0}, 1536, 512, 0},
        {"just inside the circle", {106, 106, 0}, 1536, 512, 1},
        {"50 higher", {100, 0, 50}, 1024, 512, 1},
        {"51 lower", {100, 0, -51}, 1024, 512, 0},
        {"behind", {-100, 0, 0}, 1024, 2047, 0},
        {"behind, any direction", {-100, 0, 0}, 1024, 2048, 1},
        {"across the turn's wrap", {-10, -100, 0}, 4000, 200, 1},
    };
    const Vec3 origin{1000, -2000, 300};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 p{origin.x + c.point.x, origin.y + c.point.y, origin.z + c.point.z};
        EXPECT_EQ(hero().isInStrikeArc(p, origin, c.heading, c.arc), c.inside);
    }
    // The bearing of a point at the arc's end on either side.
    const Vec3 side{origin.x + 100, origin.y + 60, origin.z};
    const int32_t turn = ((atan2Fixed(100, 60) + 1024) & 4095) - 1024;
    ASSERT_GT(turn, 0);
    EXPECT_EQ(hero().isInStrikeArc(side, origin, 1024, turn), 1);
    EXPECT_EQ(hero().isInStrikeArc(side, origin, 1024, turn - 1), 0);
    EXPECT_EQ(hero().isInStrikeArc(side, origin, 1024 + 2 * turn, turn), 1);
    EXPECT_EQ(hero().isInStrikeArc(side, origin, 1024 + 2 * turn + 1, turn), 0);
}

// The partner turns his way and stands 64 units ahead; their animations
// say whether they faced the same way.
TEST_F(HeroTargetingTest, ThePartnerAction) {
    for (int32_t partnerHeading : {1024, 3072}) {
        SCOPED_TRACE(partnerHeading);
        emptyLists();
        standFacing(1024);
        hidingZone(100, 0, 200);
        Npc* partner = character(100, 0, kNpcSecondCivilian, partnerHeading);
        hero().scanTargets();
        ASSERT_EQ(hero().targetSlots[6], partner);
        hero().contextAction();
        const bool sameWay = partnerHeading == 1024;
        EXPECT_EQ(hero().attacker, partner);
        EXPECT_EQ(hero().state, HeroInterrogate);
        EXPECT_EQ(animationNow(), sameWay ? 114 : 112);
        EXPECT_EQ(partner->state, kNpcPartnerAction);
        EXPECT_EQ(partner->heading, 1024);
        EXPECT_EQ(partner->x, 64);
        EXPECT_EQ(partner->y, 0);
    }
}

TEST_F(HeroTargetingTest, ADeadCharacterWhoseLookHeTakes) {
    for (int32_t state : {kNpcDeadWaiting, kNpcDying}) {
        SCOPED_TRACE(state);
        emptyLists();
        standFacing(1024);
        Npc* dead = character(-120, 0);
        dead->health = 0;
        dead->state = state;
        dead->flags |= kEntityLookTaken;
        hero().scanTargets();
        EXPECT_EQ(hero().targetSlots[11], state == kNpcDeadWaiting ? dead : nullptr);
    }
}

// With nothing found he shoves at nothing, only when idle, with no message
// up and the pause after a dialogue over.
TEST_F(HeroTargetingTest, AShoveAtNothing) {
    const struct {
        const char* what;
        int32_t state, animation;
        uint8_t box;
        int32_t pause;
        bool shoves;
    } cases[] = {
        {"standing", HeroStand, 1, 0, 0, true},         {"standing weak", HeroStand, 444, 0, 0, true},
        {"on guard", HeroFightStand, 105, 0, 0, true},  {"turning", HeroStand, 4, 0, 0, false},
        {"walking", HeroWalk, 3, 0, 0, false},           {"a message up", HeroStand, 1, 1, 0, false},
        {"just after a dialogue", HeroStand, 1, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standFacing(1024);
        hero().state = c.state;
        hero().setAnimation(c.animation, 17);
        level().messageBoxState = c.box;
        hero().resumePauseCountdown = c.pause;
        gPendingSoundId.store(-1);
        hero().scanTargets();
        hero().contextAction();
        EXPECT_EQ(hero().state, c.shoves ? HeroShove : c.state);
        EXPECT_EQ(animationNow(), c.shoves ? 126 : c.animation);
        EXPECT_EQ(lastSound(), c.shoves ? 12 : -1);
    }
    // Blending into a crowd locks the scan and the button.
    standFacing(1024);
    markedAt(100);
    hero().modeFlags = kHeroBlending;
    hero().scanTargets();
    EXPECT_EQ(filledSlot(), -1);
    hero().targetSlots[1] = level().lists[kListNpcs][0];
    hero().contextAction();
    EXPECT_EQ(hero().state, HeroStand);
}

// One of the ten texts 58 to 67 by the game's generator, for 60 frames.
TEST_F(HeroTargetingTest, ARandomHint) {
    for (uint32_t seed : {0u, 12345u, 777u}) {
        SCOPED_TRACE(seed);
        gGame->randomSeed = seed;
        const uint32_t next = seed * 1664525u + 1013904223u;
        hero().showRandomHint();
        EXPECT_EQ(gGame->randomSeed, next);
        EXPECT_EQ(level().messageTextId, static_cast<int16_t>(58 + (next >> 16) % 10));
        EXPECT_EQ(level().messageBoxState, 1);
        EXPECT_EQ(level().messageFrames, 60);
        EXPECT_EQ(level().messageSlots[0].style, 1);
        EXPECT_EQ(level().messageSlots[0].speaker, 0);
    }
}

}  // namespace
