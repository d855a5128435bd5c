// The per-tick think: who thinks at all, the ground under a character, the
// knock-down, the bow shot, the corpse, the scripted states, the walk and
// the noise a character makes.
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "level/collision/CollisionBox.h"
#include "tests/actors/npc/NpcFixture.h"

#include <vector>

namespace {

// Each test spawns a character, writes its state, animation and timers straight into its fields,
// and runs a counted number of ticks with think. What follows is read back from the character, the
// arrow props, the level's noise list and the pending sound. Many loops clear the live flag of a
// finished character before spawning the next one, so that cases do not meet. Animation time
// counts 1024 to a frame, so tests pick a frame by setting the time directly. The usual game step
// is 1706, and tests that change it put it back.
class NpcUpdateTest : public NpcTest {
protected:
    // Ten idle arrows at the start of the prop list, as the spawner's
    // arrow group.
    void makeArrows() {
        // The props are made live by place and then put out by hand, since a shot takes an idle
        // one. Call this before any other prop is placed, because the group below starts at index
        // 0 of the list.
        for (int32_t i = 0; i < 10; i++) {
            Prop* p = place<Prop>(kListProps, 0, 0);
            p->flags &= ~kEntityLive;
            arrows.push_back(p);
        }
        level().spareProps[1] = SparePropGroup{10, 0};
    }
    // Starting from no live arrows, the result is the number of shots fired, because a shot turns
    // one idle arrow live.
    int32_t liveArrows() const {
        int32_t n = 0;
        for (const Prop* p : arrows) n += p->isLive() ? 1 : 0;
        return n;
    }
    // Only the first count entries of the list are valid, so setting count to 0 empties it for the
    // next case.
    int32_t noisesOf(int32_t kind) {
        int32_t n = 0;
        for (int32_t i = 0; i < level().alarm->count; i++) n += level().alarm->noises[i].kind == kind ? 1 : 0;
        return n;
    }
    std::vector<Prop*> arrows;
};

TEST_F(NpcUpdateTest, FarCharactersFreezeWhileTheDyingGoOn) {
    // The hero stands at x -1000: 1600 units on x is near, 1601 is not.
    Npc* near = spawn(0, 0, 600, 0);
    // With the hero at x -1000, x 600 gives exactly 1600 and x 601 gives 1601, the two sides of
    // the limit.
    Npc* frozen = spawn(0, 0, 601, 0);
    Npc* dying = spawn(0, 0, 601, 200);
    // Both play the same looping animation from time 0, so a time still at 0 can only mean that
    // the tick skipped the character.
    for (Npc* npc : {near, frozen}) npc->setAnimation(50, kPlayLoopForward);
    dying->health = 0;
    dying->state = kNpcDying;
    dying->setAnimation(227, kPlayForward);
    level().drawNearNpcs();
    EXPECT_EQ(near->nearHero, 1);
    EXPECT_EQ(frozen->nearHero, 0);
    EXPECT_EQ(dying->nearHero, 0);

    // Thirty ticks cover the rest of the death animation and the whole fade, which alone takes
    // sixteen ticks from 7936 in steps of 512.
    for (int32_t t = 0; t < 30; t++)
        for (Npc* npc : {near, frozen, dying}) npc->update();
    EXPECT_EQ(frozen->state, kNpcIdle);
    EXPECT_EQ(animationTime(*frozen), 0) << "its animation stands still too";
    EXPECT_GT(animationTime(*near), 0);
    EXPECT_EQ(dying->state, kNpcCorpse) << "it died to a corpse";
    EXPECT_FALSE(dying->isLive()) << "and the corpse faded out";
    EXPECT_EQ(dying->animation, nullptr) << "removed";
}

TEST_F(NpcUpdateTest, WalkersFollowTheGroundDownWhileOthersFall) {
    // A fall's first tick takes it 8 units down.
    struct Case {
        int32_t state, height;
        int32_t after;
        bool falls;
    };
    // Walking states are set down on the floor from as high as 31457, and one unit more makes even
    // a walker fall. An idle character falls from 90 at once, to 90 - 8 = 82. At height 0 nobody
    // falls.
    const Case cases[] = {
        {kNpcWalk, 90, 0, false},       {kNpcRun, 90, 0, false},     {kNpcBeamWalk, 90, 0, false},
        {kNpcWalk, 31457, 0, false},    {kNpcWalk, 31458, 31450, true}, {kNpcIdle, 90, 82, true},
        {kNpcFacing, 90, 82, true},     {kNpcWalk, 0, 0, false},     {kNpcIdle, 0, 0, false},
    };
    for (const Case& c : cases) {
        Npc* npc = spawn(2, 0, 0, 0, c.height);
        npc->state = c.state;
        npc->previousState = kNpcWalk;
        // The target is far off, so a walker does not arrive and turn idle within the one tick.
        npc->moveTarget = Vec3{1500, 0, 0};
        think(*npc);
        EXPECT_EQ(npc->z, c.after) << c.state << " " << c.height;
        EXPECT_EQ(npc->state == kNpcFall, c.falls) << c.state << " " << c.height;
        npc->flags &= ~kEntityLive;
    }
}

// knockPhase runs from 0 (falling) to a positive count (lying), then -1 (getting up), and back to
// 0 when the character is up. A fall without a slide starts the count at 15, while a slide first
// waits at 1.
TEST_F(NpcUpdateTest, AKnockedDownCharacterLiesWhileTheHeroStandsOverIt) {
    for (const bool slid : {false, true}) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->state = kNpcKnockedDown;
        npc->setAnimation(52, kPlayForward);
        npc->knockPhase = 0;
        npc->knockSlide = slid ? 1 : 0;
        npc->knockSpeed = slid ? 512 : 0;
        int32_t falling = 0;
        // The cap of 20 ends the loop if the phase never changes, so a failure shows as a wrong
        // count and not as a hang.
        while (npc->knockPhase == 0 && falling < 20) {
            think(*npc);
            falling++;
        }
        // At 1706 a tick, four ticks reach 6824 and the fifth 8530, the first time above 7440.
        EXPECT_EQ(falling, 5) << "down once the fall passes 7440";
        EXPECT_EQ(npc->orderHeld, 1);
        EXPECT_EQ(npc->knockPhase, slid ? 1 : 15) << slid;
        EXPECT_EQ(npc->knockSlide, 0);
        EXPECT_EQ(npc->knockSpeed, 0);
        // The speed is in sixteenths of a unit: 512 / 16 = 32 a tick, over the five falling ticks
        // 160. Facing heading 0 is looking along negative y, so backwards is positive y.
        EXPECT_EQ(npc->y, slid ? 5 * 32 : 0) << "the slide moves it backwards, 32 units a tick";
        const int32_t lyingTime = animationTime(*npc);

        // The hero over it: it stays down (after its slide's wait).
        placeHero(npc->x + 30, npc->y);
        // 200 ticks are far more than the count of 15 and the slide's wait of 40, so a phase still
        // at 15 shows that the hero's nearness holds the count.
        think(*npc, 200);
        EXPECT_EQ(npc->knockPhase, 15) << slid;
        EXPECT_EQ(animationTime(*npc), lyingTime) << "lying still";

        // With the hero 500 units away the count is free to run.
        placeHero(500, 0);
        int32_t lying = 0;
        while (npc->knockPhase > 0 && lying < 100) {
            think(*npc);
            lying++;
        }
        // Both cases start this loop at 15, as the slid one was brought there while the hero stood
        // over it. The last tick goes from 1 to -1, skipping 0, which would mean falling again.
        EXPECT_EQ(lying, 15) << slid;
        EXPECT_EQ(npc->knockPhase, -1);
        think(*npc, 2);
        EXPECT_EQ(npc->knockPhase, 0) << "up at the end of the animation";
        EXPECT_EQ(npc->orderHeld, 0);
        EXPECT_EQ(npc->state, kNpcScream);
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcUpdateTest, ASlidingCharacterWaitsFortyTicksBeforeItCountsTheHeroGone) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->state = kNpcKnockedDown;
    npc->setAnimation(52, kPlayForward);
    npc->knockSlide = 1;
    npc->knockSpeed = 512;
    // Here the hero is away from the start, unlike in the test above, so the slide's wait is never
    // turned into the count of 15.
    placeHero(500, 0);
    think(*npc, 5);
    ASSERT_EQ(npc->knockPhase, 1);
    ASSERT_EQ(npc->stateTimer, 40);
    int32_t ticks = 0;
    while (npc->knockPhase > 0 && ticks < 100) {
        think(*npc);
        ticks++;
    }
    // Forty ticks use up the timer and the next one starts the getting up. The 15 ticks of lying
    // are not added on top.
    EXPECT_EQ(ticks, 41);
}

TEST_F(NpcUpdateTest, TheArcherShootsOnceFromFrameThree) {
    makeArrows();
    Npc* archer = spawn(12, 0, 0, 0);
    placeHero(0, -800);
    archer->state = kNpcArcherShoot;
    archer->aimTarget = &hero();
    archer->setAnimation(169, kPlayForward);
    // This is the last moment of frame 2. The tick judges the frame before it moves the animation
    // on: 3071 + 1706 = 4777 would already lie in frame 4.
    archer->animation->time = 2 * 1024 + 1023;
    think(*archer);
    EXPECT_EQ(liveArrows(), 0) << "frame 2";
    EXPECT_EQ(archer->state, kNpcArcherShoot);
    EXPECT_EQ(archer->aimPoint.z, 120) << "aimed above the hero's feet";
    EXPECT_EQ(archer->heading, 0) << "facing him";

    // The first moment of frame 3, where the arrow goes.
    archer->animation->time = 3 * 1024;
    think(*archer);
    EXPECT_EQ(liveArrows(), 1);
    EXPECT_EQ(archer->state, kNpcArcherAfterShot);
    EXPECT_EQ(gPendingSoundId.load(), 32);
    // The animation is still past frame 3 in these ticks, so it is the change of state that
    // prevents a second arrow.
    think(*archer, 3);
    EXPECT_EQ(liveArrows(), 1) << "one shot only";
}

// An archer whose item has flag 4 shoots at what the hero carries and marks
// that arrow; his next shot at the hero himself leaves the same pooled
// arrow unmarked.
TEST_F(NpcUpdateTest, TheArcherMarksOnlyTheArrowAimedAtWhatTheHeroCarries) {
    makeArrows();
    LevelDataFile file;
    file.items = {item(0, {}, 4)};
    useLevelData(file);
    Npc* archer = spawn(12, 0, 0, 0);
    // Ties the archer to the only item of the level data, whose flag 4 is set above.
    archer->itemIndex = 0;
    placeHero(0, -800);
    Prop* crate = place<Prop>(kListProps, 0, -800, 100);
    const struct {
        bool carrying;
        // The marked shot comes first on purpose. Were the mark only set and never cleared, the
        // second shot would find the old 1 on the same arrow.
        uint8_t mark;
    } shots[] = {{true, 1}, {false, 0}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.carrying);
        // Putting all arrows back to idle makes both shots take arrows[0], which the checks below
        // rely on.
        for (Prop* p : arrows) p->flags &= ~kEntityLive;
        hero().carriedObject = shot.carrying ? crate : nullptr;
        archer->state = kNpcArcherShoot;
        archer->aimTarget = &hero();
        archer->setAnimation(169, kPlayForward);
        archer->animation->time = 3 * 1024;
        think(*archer);
        ASSERT_TRUE(arrows[0]->isLive());
        EXPECT_EQ(arrows[0]->markByte, shot.mark);
    }
    hero().carriedObject = nullptr;
}

// Told to aim, the archer draws on to frame 3 by himself and shoots once;
// the bow comes back to the ready after the shot.
TEST_F(NpcUpdateTest, AnArcherToldToAimDrawsAndShootsByHimself) {
    makeArrows();
    Npc* archer = spawn(12, 0, 0, 0);
    placeHero(0, -800);
    // Unlike the tests above, this one goes through aimAt and leaves the animation's time alone,
    // so the draw has to reach frame 3 by its own ticks.
    archer->aimAt(&hero(), Vec3{0, -800, 120});
    ASSERT_EQ(archer->state, kNpcArcherShoot);
    int32_t ticks = 0;
    while (archer->state == kNpcArcherShoot && ticks < 100) {
        think(*archer);
        ticks++;
    }
    EXPECT_EQ(archer->state, kNpcArcherAfterShot);
    EXPECT_EQ(liveArrows(), 1);
    EXPECT_LE(ticks, 10) << "the draw reaches frame 3 within its first keys";
    for (int t = 0; t < 100 && archer->state != kNpcArcherReady; t++) think(*archer);
    EXPECT_EQ(archer->state, kNpcArcherReady);
    EXPECT_EQ(liveArrows(), 1) << "one shot only";
}

TEST_F(NpcUpdateTest, AnArcherWithoutATargetLowersItsAim) {
    makeArrows();
    Npc* archer = spawn(12, 0, 0, 0);
    archer->state = kNpcArcherShoot;
    archer->aimTarget = nullptr;
    archer->setAnimation(169, kPlayForward);
    // Frame 5 is well past the release at frame 3, so only the missing target can hold the arrow
    // back.
    archer->animation->time = 5 * 1024;
    think(*archer);
    EXPECT_EQ(archer->state, kNpcArcherReady);
    EXPECT_EQ(archer->currentAnimationId(), 161);
    EXPECT_EQ(liveArrows(), 0);
    // -1 stands for no sound asked for, so the bow was not heard either.
    EXPECT_EQ(gPendingSoundId.load(), -1);
}

TEST_F(NpcUpdateTest, CorpsesFadeOutAndOnlyACorpseLeavesLoot) {
    // A heavy fighter's loot scatters collectibles high above it.
    struct Case {
        int32_t state, scattered;
    };
    // All three states fade and remove the character in the same way; only kNpcCorpse scatters
    // anything, here three collectibles.
    for (const Case c : {Case{kNpcCorpse, 3}, Case{kNpcRemoved, 0}, Case{kNpcDead, 0}}) {
        PropPool& pool = propPool();
        Npc* npc = spawn(15, 0, 0, 0);
        npc->state = c.state;
        // A bone other than kHiddenBone is put in first, so that the check below shows the tick
        // hiding the attachment.
        npc->attachmentBones[0] = 1;
        think(*npc);
        EXPECT_EQ(npc->fadeLevel, 7936 - 512) << c.state;
        EXPECT_EQ(npc->attachmentBones[0], kHiddenBone);
        think(*npc, 14);
        // Fifteen ticks in all: 7936 - 15 * 512 = 256. That is less than one more step, so the
        // next tick removes the character.
        EXPECT_EQ(npc->fadeLevel, 256);
        EXPECT_TRUE(npc->isLive());
        think(*npc);
        EXPECT_FALSE(npc->isLive()) << c.state;
        EXPECT_EQ(liveCollectibles(pool, 100), c.scattered) << c.state;
        if (!c.scattered) {
            EXPECT_EQ(liveHealthPickups(pool), 0) << c.state;
        }
        // The fade is reset on removal, so the record does not keep a nearly invisible level for
        // its next use.
        EXPECT_EQ(npc->fadeLevel, kFadeOpaque);
        EXPECT_EQ(npc->fadeStep, 0);
        // Empties the prop pool, otherwise the loot of this case would be counted in the next.
        pool.init();
    }
}

TEST_F(NpcUpdateTest, ACorpseFadesSlowerInSlowMotion) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->state = kNpcCorpse;
    // 853 is half of 1706, so the fade step halves too, from 512 to 256.
    gGame->sharedRuntime->timeStep = 853;
    think(*npc);
    gGame->sharedRuntime->timeStep = 1706;
    EXPECT_EQ(npc->fadeLevel, 7936 - 256);
}

// The character must get its controller before it does anything else. Kind 5 brings none in ten
// ticks and the character stays as created; kind 1 brings one in a single tick, and only the tick
// after that makes it idle.
TEST_F(NpcUpdateTest, APendingAreaKindKeepsTheCharacterInactive) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->state = kNpcCreated;
    npc->pendingControllerKind = 5;
    npc->drawWeapon();
    think(*npc, 10);
    EXPECT_EQ(npc->state, kNpcCreated);
    EXPECT_EQ(npc->controller, nullptr);
    EXPECT_EQ(animationTime(*npc), 0);
    EXPECT_TRUE(npc->isWeaponDrawn()) << "the tick ends before the fight, which would hide the sword";

    npc->pendingControllerKind = 1;
    think(*npc);
    ASSERT_NE(npc->controller, nullptr);
    EXPECT_EQ(npc->state, kNpcCreated) << "the joining tick ends there";
    think(*npc);
    EXPECT_EQ(npc->state, kNpcIdle);
    EXPECT_EQ(npc->currentAnimationId(), 1);
}

TEST_F(NpcUpdateTest, ACharacterWithoutHealthDiesWhereItStands) {
    // The staggered state is the exception: it goes on with no health left, while the other four
    // turn to dying in the same tick.
    for (int32_t state : {kNpcIdle, kNpcWalk, kNpcRun, kNpcFacing, kNpcStaggered}) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->state = state;
        npc->moveTarget = Vec3{1500, 0, 0};
        npc->health = 0;
        think(*npc);
        const bool dies = state != kNpcStaggered;
        EXPECT_EQ(npc->state, dies ? kNpcDying : kNpcStaggered) << state;
        if (dies) {
            EXPECT_EQ(npc->currentAnimationId(), 227);
        }
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcUpdateTest, TheAnimationQueuePlaysInTurnAndEndsIdle) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->state = kNpcAnimationQueue;
    const uint16_t queue[] = {60, 61, 62};
    std::copy(queue, queue + 3, npc->animationQueue);
    // The first entry of the queue is the animation now playing, so the count includes it.
    npc->animationQueueCount = 3;
    npc->setAnimation(60, kPlayForward);
    // Five ticks are enough to end one animation but not two. The finished entry is dropped and
    // the rest move up, which puts 61 at the front.
    think(*npc, 5);
    EXPECT_EQ(npc->currentAnimationId(), 61);
    EXPECT_EQ(npc->animationQueueCount, 2);
    EXPECT_EQ(npc->animationQueue[0], 61);
    think(*npc, 5);
    EXPECT_EQ(npc->currentAnimationId(), 62);
    think(*npc, 5);
    EXPECT_EQ(npc->animationQueueCount, 0);
    EXPECT_EQ(npc->state, kNpcIdle);

    // An empty queue ends at once instead of counting down past zero.
    npc->state = kNpcAnimationQueue;
    npc->animationQueueCount = 0;
    npc->setAnimation(63, kPlayForward);
    think(*npc, 5);
    EXPECT_EQ(npc->animationQueueCount, 0);
    EXPECT_EQ(npc->state, kNpcIdle);
}

TEST_F(NpcUpdateTest, AScriptedWaitCountsItsTicksAndDrifts) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->state = kNpcScriptedWait;
    npc->waitTicks = 0;
    npc->waitLength = 3;
    npc->stepDelta = Vec3{5, -2, 0};
    // Each of the three ticks adds the whole stepDelta: 3 * 5 = 15 and 3 * -2 = -6.
    think(*npc, 3);
    EXPECT_EQ(npc->x, 15);
    EXPECT_EQ(npc->y, -6);
    EXPECT_EQ(npc->state, kNpcScriptedWait);
    // The fourth tick finds the length used up and ends the wait without a further step, so x
    // stays 15.
    think(*npc);
    EXPECT_EQ(npc->state, kNpcIdle);
    EXPECT_EQ(npc->x, 15);
}

TEST_F(NpcUpdateTest, WalkingAndRunningGoAtTheirSpeedsForTheGameStep) {
    struct Case {
        int32_t kind, state, animation, step;
        int32_t forward;
    };
    // Forward is in sixteenths of a unit, negative because the target lies along negative y. A
    // walk's speed depends on both the animation and the kind: 316 moves kind 32 but leaves kind 2
    // in place. Both runs go at 512 for a full step, whatever their animation. A step of 853
    // halves the distance.
    const Case cases[] = {
        {2, kNpcWalk, 305, 1706, -256}, {2, kNpcWalk, 301, 1706, -160}, {32, kNpcWalk, 316, 1706, -256},
        {2, kNpcWalk, 316, 1706, 0},    {64, kNpcWalk, 389, 1706, -256}, {2, kNpcRun, 1, 1706, -512},
        {2, kNpcRun, 5, 853, -256},     {2, kNpcWalk, 305, 853, -128},
    };
    for (const Case& c : cases) {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->classMask = c.kind;
        npc->state = c.state;
        npc->setAnimation(c.animation, kPlayLoopForward);
        // The speed hangs on the animation, so the case is worthless unless this one was really
        // taken.
        ASSERT_EQ(npc->currentAnimationId(), c.animation);
        npc->moveTarget = Vec3{0, -1500, 0};
        gGame->sharedRuntime->timeStep = c.step;
        think(*npc);
        gGame->sharedRuntime->timeStep = 1706;
        EXPECT_EQ(npc->y, c.forward / 16) << c.kind << " " << c.state << " " << c.animation << " " << c.step;
        // A full turn is 4096, so this is the same direction as 0, and code that compares headings
        // must allow for it.
        EXPECT_EQ(npc->heading, 1024 + 3072) << "facing the target, not wrapped";
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcUpdateTest, AWalkerArrivesIdle) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->state = kNpcWalk;
    npc->moveTarget = Vec3{0, -20, 150};
    think(*npc);
    EXPECT_EQ(npc->state, kNpcIdle);
    EXPECT_EQ(npc->currentAnimationId(), 1);

    npc->state = kNpcWalk;
    // Only the height differs from the target above: 150 over the walker still counts as reached,
    // 250 does not.
    npc->moveTarget = Vec3{0, -20, 250};
    think(*npc);
    EXPECT_EQ(npc->state, kNpcWalk) << "a target far above is not reached";
}

TEST_F(NpcUpdateTest, AClimbWithoutItsBoxFalls) {
    CollisionBlock block;
    // Sides are in fixed point with 0x10000 to the metre: a box 2 m square and 3 m high, standing
    // on the floor.
    block.boxes = {boxOf(-0x10000, 0x10000, -0x10000, 0x10000, 0, 0x30000)};
    Npc* npc = spawn(0, 0, 0, 0);
    standOnFloor(level(), 0);
    npc->state = kNpcClimbBox;
    npc->ledgeBox = nullptr;
    think(*npc);
    EXPECT_EQ(npc->state, kNpcFall) << "it lets go and falls";

    // With its box it climbs 0.18 m a tick, then pulls up within 1.98 m of the top.
    auto world = worldOf(block);
    npc->state = kNpcClimbBox;
    // The character keeps a bare pointer into the world, so world has to outlive every think
    // below.
    npc->ledgeBox = world->head;
    npc->z = 0;
    think(*npc);
    EXPECT_EQ(npc->z, 17);
    EXPECT_EQ(npc->currentAnimationId(), 81);
    // Sets it near the top by hand, which saves climbing there at 17 units a tick.
    npc->z = 290;
    think(*npc);
    EXPECT_EQ(npc->state, kNpcPullUpBox);
    EXPECT_EQ(npc->currentAnimationId(), 83);
}

TEST_F(NpcUpdateTest, TheHeldProjectileLeavesTheHandAtFrameEight) {
    Npc* thrower = spawn(23, 0, 100, 200);
    Prop* held = place<Prop>(kListProps, 0, 0);
    // A mark is set so that its clearing by the throw can be seen.
    held->markByte = 1;
    thrower->heldObject = held;
    thrower->heldBone = 1;
    // Heading 1024 points along positive x, which is why the whole speed ends up in velocity.x.
    thrower->heading = 1024;
    thrower->state = kNpcHoldProjectile;
    thrower->setAnimation(93, kPlayForward);
    // As with the bow, the frame is judged before the tick's advance: 7168 + 1706 = 8874 would
    // already be frame 8.
    thrower->animation->time = 7 * 1024;
    think(*thrower);
    EXPECT_EQ(thrower->heldObject, held) << "frame 7";
    thrower->animation->time = 8 * 1024;
    think(*thrower);
    EXPECT_EQ(thrower->heldObject, nullptr);
    EXPECT_EQ(held->markByte, 0);
    EXPECT_EQ(held->velocity.x, 65536) << "1 m a tick along the heading";
    EXPECT_EQ(held->velocity.y, 0);
    // A quarter of the forward speed, upwards, so the projectile leaves in an arc.
    EXPECT_EQ(held->velocity.z, 0x4000);
    EXPECT_TRUE(held->isLive());
    EXPECT_EQ(held->state, 4);
    EXPECT_EQ(held->owner, thrower);
    EXPECT_EQ(held->heading, 1024);
    EXPECT_EQ(held->x, 100);
    EXPECT_EQ(held->y, 200);
    // The physics keeps its own fixed-point position, which has to agree with x, or the flight
    // would start from where the prop was before.
    EXPECT_EQ(held->physPosition.x, worldToFixed(100));
    EXPECT_EQ(held->changed, 1);
}

TEST_F(NpcUpdateTest, AThrowAtItsPointThrowsOnce) {
    Npc* thrower = spawn(23, 0, 0, 0);
    thrower->state = kNpcThrowAtPoint;
    thrower->shotReleased = 0;
    thrower->setAnimation(330, kPlayForward);
    thrower->animation->time = 4 * 1024 + 1023;
    think(*thrower);
    EXPECT_EQ(thrower->shotReleased, 0) << "frame 4";
    EXPECT_EQ(thrower->state, kNpcIdle) << "the throw ended";
    thrower->state = kNpcThrowAtPoint;
    thrower->setAnimation(331, kPlayForward);
    thrower->animation->time = 2 * 1024;
    think(*thrower, 3);
    // No prop is placed in this test, so the flag records that the throw was made and not that
    // something flew.
    EXPECT_EQ(thrower->shotReleased, 1) << "even with no knife to throw";
    EXPECT_EQ(thrower->state, kNpcIdle);
}

TEST_F(NpcUpdateTest, NoisesAfterTheThink) {
    struct Case {
        int32_t awareness;
        uint8_t noisy;
        int32_t shouts, murmurs;
    };
    // Awareness chooses the kind of noise, 2 giving kind 1 and 1 giving kind 0. Without noisy, or
    // at awareness 0, there is none.
    for (const Case c : {Case{2, 1, 1, 0}, Case{2, 0, 0, 0}, Case{1, 1, 0, 1}, Case{1, 0, 0, 0}, Case{0, 1, 0, 0}}) {
        level().alarm->count = 0;
        Npc* npc = spawn(0, 0, 0, 0);
        npc->awareness = c.awareness;
        npc->noisy = c.noisy;
        think(*npc);
        EXPECT_EQ(noisesOf(1), c.shouts) << c.awareness << " " << int{c.noisy};
        EXPECT_EQ(noisesOf(0), c.murmurs) << c.awareness << " " << int{c.noisy};
        npc->flags &= ~kEntityLive;
    }
    // A full list takes no more.
    Npc* npc = spawn(0, 0, 0, 0);
    npc->awareness = 2;
    level().alarm->count = kNoiseLimit;
    think(*npc);
    EXPECT_EQ(level().alarm->count, kNoiseLimit);
}

TEST_F(NpcUpdateTest, TheWatchIconShowsOnlyWhileTheWatcherStandsUnaware) {
    Npc* npc = spawn(0, 0, 0, 0);
    npc->flags |= kEntityWatching;
    think(*npc);
    EXPECT_EQ(npc->overheadIcon, 0) << "without the level's icon object none shows";
    // The icon is put in by hand, since the tick shows none here. Growing aware must clear both
    // the icon and its countdown.
    npc->overheadIcon = 8;
    npc->iconCountdown = 30;
    npc->awareness = 1;
    think(*npc);
    EXPECT_EQ(npc->overheadIcon, 0);
    EXPECT_EQ(npc->iconCountdown, 0);
}

TEST_F(NpcUpdateTest, ADisarmedFighterGoesOnAsASwordGuard) {
    Npc* fighter = spawn(18, 2, 0, 0);
    // A levelled fighter facing it sees the disarming and joins the fight.
    Npc* watcher = spawn(18, 0, 0, 300);
    // Heading 0 looks along negative y, so from y 300 the watcher has the fighter at y 0 in front
    // of it.
    watcher->heading = 0;
    fighter->state = kNpcDisarmed;
    fighter->setAnimation(350, kPlayForward);
    think(*fighter, 6);
    EXPECT_EQ(fighter->state, kNpcIdle);
    EXPECT_EQ(fighter->classMask, kNpcSwordGuard);
    EXPECT_EQ(fighter->skill, 0);
    EXPECT_EQ(fighter->variant, 1);
    EXPECT_EQ(fighter->currentAnimationId(), 272);
    EXPECT_TRUE(watcher->isInCombatMode());
    EXPECT_EQ(noisesOf(4), 1) << "the clatter 50 units ahead";
    // The fighter stands at the origin with heading 0, so 50 units ahead of it is y -50.
    EXPECT_EQ(level().alarm->noises[0].y, -50);
}

TEST_F(NpcUpdateTest, AProvokableGuardTurnsHostileAsItRecovers) {
    Npc* guard = spawn(12, 0, 0, 0);
    guard->state = kNpcRecovering;
    guard->setAnimation(342, kPlayForward);
    // The hero stands along positive y, half a turn from heading 0, hence the 2048 expected at the
    // end.
    placeHero(0, 500);
    think(*guard, 6);
    EXPECT_EQ(guard->state, kNpcIdle);
    EXPECT_EQ(guard->classMask, kNpcSwordGuard);
    EXPECT_NE(guard->flags & kEntityProvoked, 0u);
    EXPECT_EQ(guard->attachmentBones[0], kHiddenBone);
    ASSERT_NE(guard->controller, nullptr);
    EXPECT_EQ(guard->controller->kind(), kControllerCombatGroup);
    EXPECT_EQ(guard->heading, 2048) << "facing the hero, as a signed angle";
}

}  // namespace
