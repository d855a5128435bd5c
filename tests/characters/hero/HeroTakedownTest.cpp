#include "tests/characters/hero/HeroStateFixture.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/hero/HeroFight.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Memory.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/camera/CameraController.h"
#include "tests/support/SoundRequests.h"

namespace {

constexpr int32_t kSlowStep = kNormalTimeStep / 2;

}  // namespace

class HeroTakedownTest : public HeroStateTest {
protected:
    void SetUp() override {
        HeroStateTest::SetUp();
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : heroModelIds()) items.push_back({id, stillKeyframeModel()});
        items.push_back({kBody, writeKeyframeModel(bodyModel())});
        writeLibrary(items);
        Hero& h = hero();
        ASSERT_EQ(h.loadModel(kBody), 0);
        useBoxes({});
        standAt(0, 0, 0);
        face(1024);
        h.heading = 1024;
        h.setHealth(h.maxHealth());
        if (!level().cameraController) level().cameraController = createZeroed<CameraController>(&level());
        ASSERT_NE(level().cameraController, nullptr);
    }

    // Still animations of eight frames; the leap's crouch takes two, the leap three.
    static KeyframeModelLayout bodyModel() {
        KeyframeModelLayout layout;
        layout.parts.push_back(trianglePart());
        for (int32_t a = 0; a < kAnimations; a++) {
            KeyframeAnimationLayout anim;
            const int32_t frames = a == 439 ? 2 : a == 38 ? 3 : kFrames;
            for (int32_t f = 0; f < frames; f++)
                anim.frames.push_back(keyframeFrame({0, 0, 0}, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
            layout.animations.push_back(anim);
        }
        return layout;
    }
    // A live guard with full health standing idle at a world point.
    Npc* target(int32_t wx, int32_t wy) {
        Npc* npc = npcAt(wx, wy);
        npc->flags |= kEntityLive;
        npc->state = kNpcIdle;
        npc->setMaxHealth(100);
        npc->setHealth(100);
        EXPECT_EQ(npc->loadModel(kBody), 0);
        npc->setAnimation(1, 17);
        return npc;
    }
    // In the leap kill with an animation, in the air at 1 m unless on the ground.
    void leaping(int32_t animationId, Entity* at, bool onGround = false) {
        enter(HeroKillMove, animationId, onGround);
        Hero& h = hero();
        placeHero(0, 0, onGround ? 0 : cm(100));
        h.attacker = at;
        h.leapStart = 0;
        for (int32_t i = 0; i < 3; i++) h.velocity[i] = h.acceleration[i] = 0;
        level().musicHoldFrames = 0;
        level().setGameSpeed(50, false);
    }
    int32_t timeStepTarget() { return gGame->sharedRuntime->timeStepTarget; }
    // A frame of his update as the level's tick runs it, every animation thawed first.
    void tick(Npc& other) {
        other.animationFrozen = 0;
        hero().animationFrozen = 0;
        frame();
    }
    void stepBody(int32_t ended) {
        hero().animationEnded = static_cast<uint8_t>(ended);
        hero().runStateBody();
    }

    static constexpr uint16_t kBody = 504;
};

// The takedown holds the music at its ninth frame and after 337; 337 goes
// on into 338, everything else ends in the stand.
TEST_F(HeroTakedownTest, TheTakedownHoldsTheMusicAndEndsInTheStand) {
    const struct {
        int32_t animation, frame, ended;
        int32_t state, next, hold;
    } cases[] = {
        {63, 9, 0, HeroTakedown, 63, 815},  {65, 9, 0, HeroTakedown, 65, 815}, {67, 9, 0, HeroTakedown, 67, 815},
        {63, 7, 0, HeroTakedown, 63, 0},    {337, 9, 0, HeroTakedown, 337, 0}, {337, 0, 1, HeroTakedown, 338, 815},
        {338, 0, 1, HeroStand, 1, 0},       {63, 0, 1, HeroStand, 1, 0},       {67, 9, 1, HeroStand, 1, 815},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation * 100 + c.frame * 10 + c.ended);
        enter(HeroTakedown, c.animation);
        hero().animation->time = c.frame * 1024;
        level().musicHoldFrames = 0;
        stepBody(c.ended);
        EXPECT_EQ(hero().state, c.state);
        EXPECT_EQ(animationNow(), c.next);
        EXPECT_EQ(level().musicHoldFrames, c.hold);
    }
}

// The crouch ends in the leap's animation, which leaps at its first frame:
// 0.64 m a frame along the heading and 0.44 m up.
TEST_F(HeroTakedownTest, TheCrouchAndTheLeap) {
    Npc* far = target(2000, 0);
    leaping(439, far, true);
    stepBody(0);
    EXPECT_EQ(hero().state, HeroKillMove) << "the crouch on the ground is no landing";
    EXPECT_EQ(animationNow(), 439);
    stepBody(1);
    EXPECT_EQ(animationNow(), 38);
    EXPECT_EQ(hero().leapStart, 1);
    stepBody(0);
    EXPECT_EQ(hero().state, HeroKillMove) << "no leap before the first frame";
    EXPECT_EQ(hero().velocity[0], 0);

    Hero& h = hero();
    CollisionBox ground{};
    h.animation->time = 1024;
    h.standingNode = &ground;
    h.jumpChain = 2;
    stepBody(0);
    EXPECT_EQ(h.leapStart, 0);
    EXPECT_EQ(h.velocity[0], cm(64));
    EXPECT_EQ(h.velocity[1], 0);
    EXPECT_EQ(h.velocity[2], cm(44));
    EXPECT_EQ(h.onGroundByte, 0);
    EXPECT_EQ(h.standingNode, nullptr);
    EXPECT_EQ(h.jumpChain, 0);
    EXPECT_EQ(h.fallStartZ, 0);
    EXPECT_EQ(h.state, HeroKillMove);
    stepBody(1);
    EXPECT_EQ(animationNow(), 39);
    EXPECT_EQ(h.velocity[0], cm(64)) << "one leap only";
}

// Inside 3 m the target turns to face him; inside 1 m it takes the blow,
// but only while it is there, live, with health and not already down.
TEST_F(HeroTakedownTest, TheFlightTurnsTheTargetAndKillsItWithinAMetre) {
    const struct {
        const char* what;
        int32_t distance;
        uint32_t clearFlags;
        int32_t health, state;
        bool turns, killed;
    } cases[] = {
        {"2.9 m away", 290, 0, 100, kNpcIdle, true, false},
        {"3 m away", 300, 0, 100, kNpcIdle, false, false},
        {"1 m away", 100, 0, 100, kNpcIdle, true, false},
        {"0.99 m away", 99, 0, 100, kNpcIdle, true, true},
        {"without health", 99, 0, 0, kNpcIdle, false, false},
        {"dying", 99, 0, 100, kNpcDying, false, false},
        {"dead by a fall", 99, 0, 100, kNpcDead, false, false},
        {"out of the level", 99, kEntityLive, 100, kNpcIdle, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* t = target(c.distance, 0);
        t->flags &= ~c.clearFlags;
        t->health = c.health;
        t->state = c.state;
        t->heading = 100;
        leaping(386, t);
        hero().velocity[0] = cm(30);
        stepBody(0);
        EXPECT_EQ(t->state == kNpcPairedAction || c.killed, c.turns);
        EXPECT_EQ(t->heading, c.turns ? (1024 - 2048) & 4095 : 100);
        if (c.killed) {
            EXPECT_EQ(t->state, kNpcDying);
            EXPECT_EQ(t->health, 0);
            EXPECT_EQ(t->currentAnimationId(), 41);
            EXPECT_EQ(t->animation->time, t->animation->lastFrameTime());
            EXPECT_EQ(animationNow(), 394);
            EXPECT_EQ(hero().animation->time, hero().animation->lastFrameTime());
            EXPECT_EQ(hero().physPosition.z, 0) << "put on the ground";
            EXPECT_EQ(hero().velocity[0], 0);
            EXPECT_EQ(timeStepTarget(), kNormalTimeStep);
            EXPECT_EQ(level().musicHoldFrames, 815);
        } else {
            // The leap flies on.
            EXPECT_EQ(t->currentAnimationId(), c.turns ? 40 : 1);
            EXPECT_EQ(t->health, c.health);
            EXPECT_EQ(animationNow(), 386);
            EXPECT_EQ(hero().velocity[0], cm(30));
            EXPECT_EQ(timeStepTarget(), kSlowStep);
            EXPECT_EQ(level().musicHoldFrames, 0);
        }
        EXPECT_EQ(hero().state, HeroKillMove);
    }
    // A target already turned keeps its animation; nothing to leap at flies on.
    Npc* turned = target(200, 0);
    turned->state = kNpcPairedAction;
    turned->setAnimation(7, 17);
    leaping(39, turned);
    stepBody(1);
    EXPECT_EQ(turned->currentAnimationId(), 7);
    EXPECT_EQ(animationNow(), 386);
    for (Entity* nothing : {static_cast<Entity*>(nullptr), static_cast<Entity*>(place<Prop>(kListProps, 50, 0))}) {
        leaping(386, nothing);
        stepBody(0);
        EXPECT_EQ(animationNow(), 386);
        EXPECT_EQ(hero().state, HeroKillMove);
    }
}

// A leap that misses ends like a jump: along a wall of kind 3 he runs,
// against any other he falls, on the ground he lands; the music is held.
TEST_F(HeroTakedownTest, AMissedLeapEndsLikeAJump) {
    useBoxes({{cm(100), cm(300), -cm(200), cm(200), 0, cm(400)}});
    const struct {
        const char* what;
        int32_t animation, status, faceHeading, faceKind;
        bool onGround;
        int32_t state, next, hold;
    } cases[] = {
        {"a wall to run along", 386, 3, 1024, 3, false, HeroWallRun, 78, 815},
        {"a wall in y to run along", 39, 2, 1024, 3, false, HeroWallRun, 78, 815},
        {"a wall of another kind", 386, 3, 1024, 1, false, HeroFall, 19, 815},
        {"no wall heading", 386, 2, -1, 3, false, HeroFall, 19, 815},
        {"the ground", 386, 0, -1, -1, true, HeroJump, 17, 815},
        {"the ground in the leap", 38, 0, -1, -1, true, HeroJump, 17, 815},
        {"a drop with no ledge", 386, 4, -1, -1, false, HeroKillMove, 386, 0},
        {"the air", 386, 0, -1, -1, false, HeroKillMove, 386, 0},
        {"the crouch", 439, 0, -1, -1, true, HeroKillMove, 439, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        leaping(c.animation, nullptr, c.onGround);
        if (c.status == 2 || c.status == 3) metFace(worldBox(0), c.faceHeading, c.faceKind, c.status);
        else hero().collisionStatus = c.status;
        stepBody(0);
        EXPECT_EQ(hero().state, c.state);
        EXPECT_EQ(animationNow(), c.next);
        EXPECT_EQ(level().musicHoldFrames, c.hold);
        if (c.state == HeroWallRun) {
            EXPECT_EQ(hero().standingNode, worldBox(0));
            EXPECT_EQ(hero().stateTimer, 30);
            EXPECT_EQ(hero().physPosition.x, cm(100) - cm(35));
        }
        if (c.state == HeroFall) { EXPECT_EQ(hero().fallStartZ, cm(100)); }
    }
}

// The kill's end writes both states to the stand, puts the camera on him
// at once and shows one of the ten hints.
TEST_F(HeroTakedownTest, TheKillsEndPutsTheCameraOnHimAndShowsAHint) {
    leaping(394, nullptr);
    Hero& h = hero();
    h.previousState = HeroKillMove;
    h.velocity[0] = cm(10);
    h.acceleration[2] = -cm(5);
    h.x = 500, h.y = 300, h.z = 0;
    CameraController& camera = *level().cameraController;
    camera.followPoint = camera.targetPoint = Vec3{-9000, 9000, 0};
    level().messageTextId = 0;
    stepBody(0);
    EXPECT_EQ(h.state, HeroKillMove) << "not before 394 ends";
    stepBody(1);
    EXPECT_EQ(h.state, HeroStand);
    EXPECT_EQ(h.previousState, HeroStand);
    EXPECT_EQ(animationNow(), 1);
    EXPECT_EQ(h.velocity[0], 0);
    EXPECT_EQ(h.acceleration[2], 0);
    EXPECT_LT(std::abs(camera.followPoint.x - 500) + std::abs(camera.followPoint.y - 300), 1000);
    EXPECT_GE(level().messageTextId, 58);
    EXPECT_LE(level().messageTextId, 67);
    EXPECT_EQ(level().messageBoxState, 1);
}

// Whole frames: from 2.9 m the target turns at once and dies in the frame
// he comes within 1 m, the game back at normal speed from then on; the
// next frame ends the kill.
TEST_F(HeroTakedownTest, ALeapKillFromNearlyThreeMetres) {
    Npc* t = target(290, 0);
    Hero& h = hero();
    h.startTakedown(t, 1);
    ASSERT_EQ(h.state, HeroKillMove);
    int32_t turnedAt = -1, killedAt = -1;
    int64_t lastMiss = -1;
    for (int32_t f = 0; f < 30 && killedAt < 0; f++) {
        SCOPED_TRACE(f);
        const int64_t seen = squaredDistanceXY(h, *t);
        tick(*t);
        ASSERT_EQ(h.state, HeroKillMove);
        if (turnedAt < 0 && t->state == kNpcPairedAction) {
            turnedAt = f;
            EXPECT_EQ(t->currentAnimationId(), 40);
            EXPECT_EQ(t->heading, (1024 - 2048) & 4095);
        }
        if (isDeadOrDyingState(t->state)) {
            killedAt = f;
            EXPECT_LT(seen, 10000);
        } else {
            EXPECT_EQ(timeStepTarget(), kSlowStep);
            if (turnedAt >= 0) lastMiss = seen;
        }
    }
    ASSERT_GE(turnedAt, 0);
    ASSERT_GT(killedAt, turnedAt);
    EXPECT_GE(lastMiss, 10000) << "not killed from farther than 1 m";
    EXPECT_EQ(t->health, 0);
    EXPECT_EQ(animationNow(), 394);
    EXPECT_EQ(timeStepTarget(), kNormalTimeStep);
    tick(*t);
    EXPECT_EQ(h.state, HeroStand);
    EXPECT_EQ(h.previousState, HeroStand);
    EXPECT_EQ(timeStepTarget(), kNormalTimeStep);
}

// After 112 he steps round the partner and turns about, after 114 he steps
// up behind; then the interrogation opens on the progress record's choice.
TEST_F(HeroTakedownTest, TheStepsIntoAnInterrogationOpenItsScreen) {
    gGame->progress->interrogationConfig = 4;
    const struct {
        int32_t animation, facing, dx, dy, facingAfter;
    } cases[] = {
        {112, 1024, cm(97), cm(8), 3072}, {112, 0, cm(8), -cm(97), 2048}, {112, 3072, -cm(97), -cm(8), 1024},
        {114, 1024, cm(26), 0, 1024},     {114, 2048, 0, cm(26), 2048},   {113, 1024, 0, 0, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation * 10000 + c.facing);
        enter(HeroInterrogate, c.animation);
        face(c.facing);
        placeHero(cm(50), cm(50), 0);
        const int32_t depth = gGame->screenStack.topIndex;
        stepBody(1);
        EXPECT_EQ(hero().physPosition.x, cm(50) + c.dx);
        EXPECT_EQ(hero().physPosition.y, cm(50) + c.dy);
        EXPECT_EQ(hero().facing, c.facingAfter);
        EXPECT_EQ(hero().targetHeading, c.facingAfter);
        EXPECT_EQ(animationNow(), 116);
        ASSERT_EQ(gGame->screenStack.topIndex, depth + 1);
        auto* screen = dynamic_cast<InterrogationScreen*>(gGame->screenStack.top());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->configIndex, 4);
        gGame->screenStack.pop(gGame);
    }
    // Once in the pose nothing more happens.
    const int32_t depth = gGame->screenStack.topIndex;
    for (int32_t ended : {0, 1}) {
        enter(HeroInterrogate, ended ? 116 : 112);
        placeHero(0, 0, 0);
        stepBody(ended);
        EXPECT_EQ(gGame->screenStack.topIndex, depth);
        EXPECT_EQ(hero().physPosition.x, 0);
    }
}

// Without the memory for the screen nothing is pushed and the
// out-of-memory screen shows.
TEST_F(HeroTakedownTest, AnInterrogationWithoutMemoryPushesNothing) {
    ASSERT_EQ(gGame->outOfMemoryScreen, nullptr);
    gGame->outOfMemoryScreen = createZeroed<OutOfMemoryScreen>(gGame);
    ASSERT_NE(gGame->outOfMemoryScreen, nullptr);
    enter(HeroInterrogate, 114);
    setAllocationFailureAfter(0);
    stepBody(1);
    setAllocationFailureAfter(-1);
    EXPECT_EQ(animationNow(), 116);
    EXPECT_EQ(gGame->screenStack.top(), static_cast<Screen*>(gGame->outOfMemoryScreen));
    for (int32_t i = 0; i <= gGame->screenStack.topIndex; i++)
        EXPECT_EQ(dynamic_cast<InterrogationScreen*>(gGame->screenStack.screens[i]), nullptr);
    gGame->screenStack.pop(gGame);
    destroyZeroed(gGame->outOfMemoryScreen);
    gGame->outOfMemoryScreen = nullptr;
}

// A shoved jar breaks with sound 12; classes 0x20 and 0x80000 break
// silently; anything else, or what is already broken, stays.
TEST_F(HeroTakedownTest, AShoveBreaksWhatItMeets) {
    const struct {
        const char* what;
        int32_t classMask;
        uint32_t flags;
        bool breaks, sound;
    } cases[] = {
        {"a jar", kPropJar, 0, true, true},
        {"class 0x20", 0x20, 0, true, false},
        {"class 0x80000", 0x80000, 0, true, false},
        {"a breakable with an event", kPropBreakable, 0, false, false},
        {"a crate", kPropCarriable, 0, false, false},
        {"a broken jar", kPropJar, kEntityTakenOut, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prop* p = place<Prop>(kListProps, 80, 0);
        p->classMask = c.classMask;
        p->flags = kEntityLive | c.flags;
        p->eventId = -1;
        enter(HeroShove, 126);
        hero().carriedObject = p;
        forgetSoundRequests();
        stepBody(0);
        EXPECT_EQ(soundRequested(12), c.sound);
        EXPECT_EQ(hero().carriedObject, c.breaks ? nullptr : p);
        if (c.breaks) { EXPECT_NE(p->flags & kEntityTakenOut, 0u); }
        EXPECT_EQ(hero().state, HeroShove);
    }
    // With or without his object the shove ends in the stand.
    for (Entity* object : {static_cast<Entity*>(nullptr), static_cast<Entity*>(place<Prop>(kListProps, 80, 0))}) {
        enter(HeroShove, 458);
        hero().carriedObject = object;
        stepBody(1);
        EXPECT_EQ(hero().state, HeroStand);
        EXPECT_EQ(animationNow(), 1);
    }
}

// A counter's or a grab's animation sequence runs to its end, then the
// fight stand or the fight state after a grab.
TEST_F(HeroTakedownTest, PairedSequencesRunToTheirEnd) {
    const struct {
        int32_t state, next, nextState, timer;
    } cases[] = {{HeroCounterStep, 105, HeroFightStand, 0}, {HeroGrabbedByFoe, 312, 54, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        enter(c.state, 1);
        hero().stateTimer = 0;
        ASSERT_TRUE(hero().startSequence(200, 201, -1, -1));
        stepBody(0);
        EXPECT_EQ(animationNow(), 200);
        stepBody(1);
        EXPECT_EQ(animationNow(), 201);
        EXPECT_EQ(hero().state, c.state);
        stepBody(1);
        EXPECT_EQ(animationNow(), c.next);
        EXPECT_EQ(hero().state, c.nextState);
        EXPECT_EQ(hero().stateTimer, c.timer);
    }
}

// Grabbed in a paired move: in the air he falls; on the ground 311 leads
// to 312 and the fight, a dying animation to 272, anything else to the stand.
TEST_F(HeroTakedownTest, GrabbedInAPairedMove) {
    const struct {
        int32_t animation, ended;
        bool onGround;
        int32_t state, next, timer;
    } cases[] = {
        {311, 1, false, HeroFall, 19, 0}, {311, 1, true, 54, 312, 40}, {207, 1, true, HeroStand, 272, 0},
        {312, 1, true, HeroStand, 272, 0}, {272, 1, true, HeroStand, 1, 0}, {311, 0, true, HeroPairedGrab, 311, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation * 10 + (c.onGround ? 1 : 0));
        enter(HeroPairedGrab, c.animation, c.onGround);
        placeHero(0, 0, c.onGround ? 0 : cm(150));
        hero().stateTimer = 0;
        stepBody(c.ended);
        EXPECT_EQ(hero().state, c.state);
        EXPECT_EQ(animationNow(), c.next);
        EXPECT_EQ(hero().stateTimer, c.timer);
        if (c.state == HeroFall) { EXPECT_EQ(hero().fallStartZ, cm(150)); }
    }
    // With the sword out he goes to the fight stand.
    enter(HeroPairedGrab, 272);
    hero().weaponDrawn = 1;
    stepBody(1);
    EXPECT_EQ(hero().state, HeroFightStand);
}

// Dying ends in death; the waits count down; the poses end in the stand
// (117 with the sword out), 119 in 120, and 118 waits for its object.
TEST_F(HeroTakedownTest, TheTerminalStatesAndThePoses) {
    const struct {
        int32_t state, animation, ended, timer;
        int32_t nextState, next, timerAfter;
    } cases[] = {
        {HeroDying, 173, 0, 0, HeroDying, 173, 0},
        {HeroDying, 173, 1, 0, HeroDead, 236, 100},
        {HeroDead, 236, 1, 3, HeroDead, 236, 2},
        {HeroDead, 236, 0, 0, HeroDead, 236, 0},
        {HeroFailed, 1, 0, 1, HeroFailed, 1, 0},
        {HeroShopPose, 200, 0, 0, HeroShopPose, 200, 0},
        {HeroShopPose, 200, 1, 0, HeroStand, 1, 0},
        {HeroUseObject, 200, 1, 0, HeroUseObject, 200, 0},
        {HeroUseObjectTimed, 200, 0, 0, HeroUseObjectTimed, 200, 0},
        {HeroUseObjectTimed, 200, 1, 0, HeroEndOfUse, 456, 0},
        {HeroEndOfUse, 456, 1, 0, HeroStand, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.ended);
        enter(c.state, c.animation);
        hero().stateTimer = c.timer;
        stepBody(c.ended);
        EXPECT_EQ(hero().state, c.nextState);
        EXPECT_EQ(animationNow(), c.next);
        EXPECT_EQ(hero().stateTimer, c.timerAfter);
    }
    // The second shop pose shows the sword every frame.
    hero().sheatheWeapon();
    enter(HeroShopPoseAlt, 200);
    stepBody(0);
    EXPECT_TRUE(hero().isWeaponDrawn());
    EXPECT_EQ(hero().state, HeroShopPoseAlt);
    hero().weaponDrawn = 1;
    stepBody(1);
    EXPECT_EQ(hero().state, HeroFightStand);
}
