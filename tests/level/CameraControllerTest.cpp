/*
 * Checks the controller that steers the level's camera: following the hero, the default view with
 * its dead zone, the orbit round a centre, kill-move shots, cinematic states and the saved record.
 * Each test places the hero, sets his state and runs one or more updates, then reads the
 * controller's points, the camera's channels and the shared runtime. Camera tuning lives in the
 * runtime and is overwritten from the level's words while the level's change flags are set, so
 * tests that rely on the start values clear those flags first. Headings count 4096 to a turn.
 */
#include "characters/hero/Hero.h"
#include "core/SharedRuntime.h"
#include "core/files/Archive.h"
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"
#include "tests/graphics/FrameCountModel.h"
#include "tests/graphics/GraphicsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// A player whose pose holds one tag at a fixed point, in world units.
class TagPlayer : public PlainPlayer {
public:
    explicit TagPlayer(Model* model) : PlainPlayer(model) {}
    Vec3 tag{};
    int poses = 0;
    int32_t computePose() override {
        poses++;
        return 0;
    }
    int32_t tagLocalMatrix(BoneMatrix& m, int32_t part, int32_t tagIndex, int32_t shift) override {
        // Other parts, tags or shifts leave the matrix as the caller passed it, yet still return
        // 0.
        if (part != 0 || tagIndex != 0 || shift != 8) return 0;
        // Elements 9 to 11 are the translation, with 8 fraction bits to match the shift of 8: a
        // tag at x 100 is stored as 25600. The rotation elements are not written.
        m.m[9] = tag.x * 256;
        m.m[10] = tag.y * 256;
        m.m[11] = tag.z * 256;
        return 0;
    }
};

// The renderer's camera, a level as load step 0 leaves it and a hero
// standing on a box at the origin.
class CameraControllerTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        runtime = createZeroed<SharedRuntime>();
        ASSERT_NE(runtime, nullptr);
        // The runtime is published before the level is created and outlives it in TearDown.
        gGame->sharedRuntime = runtime;
        level = createZeroed<Level>();
        ASSERT_NE(level, nullptr);
        gGame->level = level;
        level->renderer = renderer;
        level->camera = renderer->camera;
        // The level borrows the fixture's hero, so TearDown must take the pointer back before the
        // level is destroyed.
        level->hero = &hero;
        // Both flags start set, so a test that does not call keepStartTuning has the level's
        // camera words copied in by its first update.
        level->cameraTuningChanged = 1;
        level->cameraAltChanged = 1;
        level->fovTarget = 30;
        level->fovStep = 0;
        level->fovFrames = 1;
        level->fovChanging = 1;
        // Standing on a box counts as level ground. A triangle would break the hold that keeps the
        // followed point still while the hero rests.
        hero.onGroundByte = 1;
        hero.groundRecord.kind = kHitBox;
        player.animationId = 1;
        hero.animation = &player;
        controller = createZeroed<CameraController>(level);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override {
        // The controller was built on the level and goes before it.
        destroyZeroed(controller);
        level->hero = nullptr;  // the fixture's own, not the level's
        // The player is declared after the hero and so is destroyed before him; clearing the
        // pointer keeps him from ending with a dangling one.
        hero.animation = nullptr;
        destroyZeroed(level);
        gGame->level = nullptr;
        // The level's teardown reloads the sprite banks, which takes the
        // archives' shared buffers.
        Archive::freeSharedBuffers();
        destroyZeroed(runtime);
        gGame->sharedRuntime = nullptr;
        RendererFixture::TearDown();
    }
    void placeHero(int32_t x, int32_t y, int32_t z) {
        hero.x = x;
        hero.y = y;
        hero.z = z;
        // World units are hundredths of a metre and physics positions are 16.16 metres, so x 100
        // becomes 0x10000. The product is taken in 64 bits because a 32-bit one would overflow
        // from 32768 units on.
        hero.physPosition = Vec3{static_cast<int32_t>(x * 65536LL / 100), static_cast<int32_t>(y * 65536LL / 100),
                                 static_cast<int32_t>(z * 65536LL / 100)};
    }
    // The sword in his hand (its attachment shown) or put away.
    void arm(uint8_t drawn) {
        // The slots are made on first use and kept for later calls. A failed ASSERT here leaves
        // only this helper, not the test that called it.
        if (!hero.attachmentBones) {
            ASSERT_EQ(hero.createAttachmentSlots(kHeroAttachmentSlots), 0);
        }
        hero.weaponDrawn = drawn;
        if (drawn) hero.drawWeapon();
        else hero.sheatheWeapon();
    }
    // Keeps the start tuning: no copies from the level's words.
    void keepStartTuning() {
        // Must run before the first update, since that update copies the level's words and clears
        // the flags.
        level->cameraTuningChanged = 0;
        level->cameraAltChanged = 0;
    }
    Camera& camera() { return *level->camera; }
    int32_t* tuning() { return runtime->cameraTuning; }

    SharedRuntime* runtime = nullptr;
    Level* level = nullptr;
    Hero hero;
    FrameCountModel model;
    // Built from the model, which therefore has to be declared first.
    TagPlayer player{&model};
    CameraController* controller = nullptr;
};

TEST_F(CameraControllerTest, FollowDistanceAndHeightByHeroHeight) {
    struct Case {
        const char* name;
        int32_t z;
        uint32_t modeFlags;
        bool inTrap;
        uint8_t weaponDrawn;
        int32_t distance, height;
    };
    // Distance and height run in a straight line between height 0 and 3200: halfway, at 1600, they
    // are (1000 + 1200) / 2 = 1100 and (300 + 2600) / 2 = 1450. The first 200 units count as 0.
    // With the sword drawn the result is 900 and 250 even at 3200.
    const Case cases[] = {
        {"at height 0", 0, 0, false, 0, 1000, 300},
        {"3200 up", 3200, 0, false, 0, 1200, 2600},
        {"1600 up", 1600, 0, false, 0, 1100, 1450},
        {"within 200 of 0", 200, 0, false, 0, 1000, 300},
        // Below ground the height aims at 1000 instead of h1.
        {"3200 down", -3200, 0, false, 0, 1200, 1000},
        {"walk mode", 0, 2, false, 0, 1000, 400},
        {"walk mode in a trap area", 0, 2, true, 0, 1000, 300},
        {"walk mode high up", 3200, 2, false, 0, 1200, 2600},
        {"armed", 3200, 0, false, 1, 900, 250},
    };
    // The cases need just a non-null, aligned address. There is no trap object behind it, so they
    // hold only while followHero does not read through the pointer.
    alignas(8) static uint8_t trap[8];
    for (const Case& c : cases) {
        placeHero(0, 0, c.z);
        hero.modeFlags = c.modeFlags;
        hero.trapArea = c.inTrap ? reinterpret_cast<ShootableTrap*>(trap) : nullptr;
        // The hero is shared by the cases, so each one sets his height, mode, trap area and weapon
        // afresh.
        arm(c.weaponDrawn);
        controller->followHero();
        EXPECT_EQ(controller->storedOffset.y, -c.distance) << c.name;
        EXPECT_EQ(controller->storedOffset.z, c.height) << c.name;
    }
}

TEST_F(CameraControllerTest, FollowWantsToStandBehindAndAboveTheFollowedPoint) {
    keepStartTuning();
    hero.facing = 1024;
    hero.state = hero.previousState = 4;
    controller->followHero();
    // Read after the update, because the wanted points are built on the followed point as this
    // update moved it, not on the hero's own position.
    const Vec3 f = controller->followPoint;
    EXPECT_EQ(controller->desiredCameraPoint.x, f.x - 100);
    EXPECT_EQ(controller->desiredCameraPoint.y, f.y - 1000);
    EXPECT_EQ(controller->desiredCameraPoint.z, f.z + 300);
    EXPECT_EQ(controller->desiredLookPoint.y, f.y + 1);
    // The camera point eases a fifth of the way.
    EXPECT_EQ(controller->cameraPoint.y, (-1000 * 819) >> 12);
}

TEST_F(CameraControllerTest, LateralOffsetSnapsToHalfALeadOnTheSideLastUsed) {
    struct Case {
        int32_t facing;
        int32_t storedLateral;  // before the update
        int32_t expected;       // after it: -D
    };
    // Facing along x gives the full lead of 100, and -3072 is the same direction as 1024.
    // Elsewhere the lead is 50 with the sign of the stored lateral, so 7 gives 50 and -7 gives
    // -50. With nothing stored the facing decides the side: 256 gives 50 but 3840 gives -50.
    const Case cases[] = {
        {1024, 0, -100}, {3072, 0, 100}, {-3072, 0, -100}, {0, 7, 50},     {0, -7, -50},   {0, 0, -50},
        {2048, 5, 50},   {512, 0, -50},  {256, 0, 50},     {256, -5, -50}, {3840, 0, -50}, {3840, 7, 50},
    };
    for (const Case& c : cases) {
        hero.facing = c.facing;
        // followHero both reads and replaces this value, so it has to be written again before each
        // case.
        controller->storedOffset.x = c.storedLateral;
        controller->followHero();
        EXPECT_EQ(controller->storedOffset.x, c.expected) << "facing " << c.facing << " stored " << c.storedLateral;
    }
}

TEST_F(CameraControllerTest, FollowedPointStepsAtMost150PerAxis) {
    keepStartTuning();
    hero.state = hero.previousState = 4;
    hero.targetHeading = 1024;  // the lead of 200 toward +x
    placeHero(200, 0, 0);
    std::vector<int32_t> xs;
    for (int i = 0; i < 4; i++) {
        controller->followHero();
        xs.push_back(controller->followPoint.x);
    }
    // The target is the hero's 200 plus the lead of 200. Two full steps reach 300, the third needs
    // only 100, and the fourth has nothing left to do.
    EXPECT_EQ(xs, (std::vector<int32_t>{150, 300, 400, 400}));
    EXPECT_EQ(controller->targetPoint.x, 400);
    // Target height at height 0: a above the hero.
    EXPECT_EQ(controller->followPoint.z, 150);
}

TEST_F(CameraControllerTest, FollowTargetLeadsByTheEightDirections) {
    keepStartTuning();
    // State 4 is not a rest state. At rest the target would keep the followed point's x instead of
    // taking the lead.
    hero.state = 4;
    placeHero(1000, 1000, 0);
    struct Case {
        int32_t heading;
        int32_t dx, dy;
    };
    // Each direction owns 512 heading units centred on it: 255 still belongs to 0, 256 already to
    // 512, and 4095 wraps round to 0. Heading 0 points to -y and 1024 to +x. A diagonal carries
    // the full 200 on both axes.
    const Case cases[] = {{0, 0, -200},   {512, 200, -200},  {1024, 200, 0},  {1536, 200, 200},
                          {2048, 0, 200}, {2560, -200, 200}, {3072, -200, 0}, {3584, -200, -200},
                          {255, 0, -200}, {256, 200, -200},  {4095, 0, -200}};
    for (const Case& c : cases) {
        hero.targetHeading = c.heading;
        controller->computeFollowTarget();
        EXPECT_EQ(controller->targetPoint.x - 1000, c.dx) << c.heading;
        EXPECT_EQ(controller->targetPoint.y - 1000, c.dy) << c.heading;
    }
    // Walk mode: 140 on the diagonals, 150 straight along x.
    hero.modeFlags = 2;
    hero.targetHeading = 512;
    controller->computeFollowTarget();
    EXPECT_EQ(controller->targetPoint.x - 1000, 140);
    hero.targetHeading = 1024;
    controller->computeFollowTarget();
    EXPECT_EQ(controller->targetPoint.x - 1000, 150);
}

TEST_F(CameraControllerTest, AHeroAtRestHoldsTheFollowedPoint) {
    keepStartTuning();
    placeHero(500, 0, 0);
    // With no lead along x, the expected x is either the held 7 or the hero's own 500, which tells
    // the two outcomes apart.
    hero.targetHeading = 0;  // the lead goes along y only
    controller->followPoint = Vec3{7, 8, 9};
    controller->computeFollowTarget();
    EXPECT_EQ(controller->targetPoint.x, 7);
    EXPECT_EQ(controller->targetPoint.z, 9);
    // Holding a direction, fighting, a slope or a moving floor each break the hold.
    hero.padHeld = 1;
    controller->computeFollowTarget();
    EXPECT_EQ(controller->targetPoint.x, 500);
    // Each cause is undone before the next is tried, so every one is shown to break the hold
    // alone.
    hero.padHeld = 0;
    hero.groundRecord.kind = kHitTriangle;
    controller->computeFollowTarget();
    EXPECT_EQ(controller->targetPoint.x, 500);
    hero.groundRecord.kind = kHitBox;
    hero.movedWithNode = 1;
    controller->computeFollowTarget();
    EXPECT_EQ(controller->targetPoint.x, 500);
}

TEST_F(CameraControllerTest, AltTargetLooksAheadAndDropsWhileHanging) {
    keepStartTuning();
    placeHero(100, 1000, 0);
    hero.state = 4;
    struct Case {
        int32_t heading;
        int32_t dy;
    };
    // The view reaches further toward -y than toward +y, 400 against 200, and the diagonal 3584
    // counts as -y. There is no lead along x at any of these headings.
    for (const Case& c : {Case{0, -400}, Case{3584, -400}, Case{1024, 0}, Case{2048, 200}, Case{3072, 0}}) {
        hero.targetHeading = c.heading;
        controller->computeAltTarget();
        EXPECT_EQ(controller->targetPoint.x, 100);
        EXPECT_EQ(controller->targetPoint.y - 1000, c.dy) << c.heading;
        EXPECT_EQ(controller->targetPoint.z, 150) << c.heading;
    }
    arm(1);
    hero.targetHeading = 0;
    controller->computeAltTarget();
    // With the sword drawn the look-ahead is dropped and the target sits 100 above the hero
    // instead of 150.
    EXPECT_EQ(controller->targetPoint.y, 1000);
    EXPECT_EQ(controller->targetPoint.z, 100);
    arm(0);

    // Hanging: the fourth frame in a row lowers the target by 188 (94 below 0).
    hero.state = 18;
    std::vector<int32_t> zs;
    for (int i = 0; i < 5; i++) {
        controller->computeAltTarget();
        zs.push_back(controller->targetPoint.z);
    }
    // The drop starts at the fourth frame: 150 - 188 = -38. It is applied to the computed target,
    // not added up, so the fifth frame gives the same value.
    EXPECT_EQ(zs, (std::vector<int32_t>{150, 150, 150, -38, -38}));
    // The counter runs on past the fourth frame, so the drop applies from a count of four upward.
    EXPECT_EQ(hero.cameraDropFrames, 5);
    placeHero(100, 1000, -3200);
    controller->computeAltTarget();
    // Below ground the offset toward b is taken the other way: b again 3200 down.
    EXPECT_EQ(controller->targetPoint.z, -3200 - 94 + 150 - 550);
    hero.state = 0;
    controller->computeAltTarget();
    EXPECT_EQ(hero.cameraDropFrames, 0);
    // Leaving state 18 clears the count and takes the 94 away at once. What stays is the height
    // offset, 150 - 550 = -400.
    EXPECT_EQ(controller->targetPoint.z, -3200 - 400);
}

// The level's words are written while both change flags are still set from SetUp, so the first
// followHero takes them up.
TEST_F(CameraControllerTest, ChangedTuningIsCopiedOnceAndTheLeadsNotWhileArmed) {
    level->cameraHeights[0] = 500;
    level->cameraHeights[1] = 900;
    level->cameraLeadLimits[0] = -300;
    level->cameraLeadLimits[1] = 300;
    level->cameraTargetHeights[0] = 180;
    arm(1);
    hero.state = 39;
    controller->followHero();
    EXPECT_EQ(tuning()[kTuneHeightLow], 500);
    EXPECT_EQ(tuning()[kTuneHeightHigh], 900);
    // The level asked for -300, but the leads are skipped while the sword is drawn and the start
    // value stays.
    EXPECT_EQ(tuning()[kTuneLeadLeft], -100);
    // The target heights go in even while armed, when the height does not use them.
    EXPECT_EQ(tuning()[kTuneTargetLow], 180);
    // The flags clear although the leads were skipped. They are not made up for later: once the
    // sword is away, the left lead still reads -100.
    EXPECT_EQ(level->cameraTuningChanged, 0);
    EXPECT_EQ(level->cameraAltChanged, 0);
    // With the flag clear a changed level pair stays out.
    arm(0);
    hero.state = 0;
    level->cameraHeights[0] = 700;
    controller->followHero();
    EXPECT_EQ(tuning()[kTuneHeightLow], 500);
    EXPECT_EQ(tuning()[kTuneLeadLeft], -100);

    // The band and the look-ahead go in through the alternate target.
    level->cameraBand = 250;
    level->cameraAltChanged = 1;
    controller->computeAltTarget();
    EXPECT_EQ(tuning()[kTuneBand], 250);
    EXPECT_EQ(tuning()[kTuneLookUp], -400);
    // computeAltTarget clears this flag itself, so the copy happens once on this path too.
    EXPECT_EQ(level->cameraAltChanged, 0);
}

TEST_F(CameraControllerTest, FieldOfViewChangeLandsOnItsTarget) {
    using Update = void (*)(CameraController&);
    // The three camera updates must each advance the change in the same way. Lambdas without
    // captures convert to the plain function pointer type.
    const Update updates[] = {[](CameraController& c) { c.followHero(); },
                              [](CameraController& c) { c.updateDefault(false); },
                              [](CameraController& c) { c.updateMode2(); }};
    for (Update update : updates) {
        // The load defaults are a change of one frame to 30.
        runtime->fieldOfView = 45;
        level->fovTarget = 30;
        level->fovStep = 0;
        level->fovFrames = 1;
        level->fovChanging = 1;
        update(*controller);
        // The step is 0, so adding it would leave 45. The last frame assigns the target itself,
        // which is how the value reaches 30.
        EXPECT_EQ(runtime->fieldOfView, 30);
        EXPECT_EQ(renderer->fieldOfView, 30);
        EXPECT_EQ(level->fovChanging, 0);

        level->fovTarget = 52;
        level->fovStep = 5;
        level->fovFrames = 4;
        level->fovChanging = 1;
        std::vector<int32_t> seen;
        for (int i = 0; i < 5; i++) {
            update(*controller);
            seen.push_back(renderer->fieldOfView);
        }
        // From 30, three steps of 5 give 35, 40 and 45. The fourth and last frame takes the target
        // 52 rather than 50, and a fifth update changes nothing.
        EXPECT_EQ(seen, (std::vector<int32_t>{35, 40, 45, 52, 52}));
        EXPECT_EQ(level->fovFrames, 0);
        EXPECT_EQ(level->fovChanging, 0);
        // Without a change the target follows the current value.
        EXPECT_EQ(level->fovTarget, 52);
    }
}

TEST_F(CameraControllerTest, DefaultCameraCatchUpSteps) {
    struct Case {
        const char* name;
        int32_t state;
        int32_t turnTimer;  // before the update
        int32_t step;
    };
    // The timer goes up by one an update to a cap of 7, or 40 in state 30, and the step grows with
    // it: 62 at a count of 1 and 86 at 7. A timer left at 40 by state 30 is pulled back to 7 in
    // state 4, so it gives 86 and not 540.
    const Case cases[] = {
        {"first counter step", 4, 0, 62},
        {"at the cap of 7", 4, 6, 86},
        {"capped at 7", 4, 7, 86},
        {"state 30 reaches 40", 30, 39, 540},
        {"state 30 capped at 40", 30, 40, 540},
        {"a high counter falls back to 7", 4, 40, 86},
    };
    for (const Case& c : cases) {
        keepStartTuning();
        // The hero is placed far off so that the step, not the distance left, limits the movement.
        placeHero(10000, 0, 0);
        hero.state = c.state;
        hero.previousState = c.state;
        hero.targetHeading = 1024;
        hero.turnCounter = 7;
        hero.turnTimer = c.turnTimer;
        // Both points restart from 0, so their x after the update is the step itself.
        controller->cameraPoint.x = controller->lookPoint.x = 0;
        controller->updateDefault(false);
        EXPECT_EQ(controller->cameraPoint.x, c.step) << c.name;
        EXPECT_EQ(controller->lookPoint.x, c.step) << c.name;
        // The camera's channel takes the value in the same update, with no easing on top of the
        // step.
        EXPECT_EQ(camera().x().current(), c.step) << c.name;
        EXPECT_EQ(controller->desiredCameraPoint.x, c.step) << c.name;
    }
}

TEST_F(CameraControllerTest, DefaultCameraWaitsInsideItsBand) {
    keepStartTuning();
    hero.state = hero.previousState = 0;
    hero.targetHeading = 0;  // no x lead
    // The dead zone is the band (100) plus 100 either side of the look point.
    placeHero(200, 0, 0);
    controller->updateDefault(false);
    EXPECT_EQ(controller->cameraPoint.x, 0);
    EXPECT_EQ(hero.turnCounter, 1);
    // The dead zone includes its edge: 200 left the camera at rest, and one unit more sets it
    // moving.
    placeHero(201, 0, 0);
    // A cleared timer makes this the first catch-up step again, which is 62.
    hero.turnTimer = 0;
    controller->updateDefault(false);
    EXPECT_EQ(controller->cameraPoint.x, 62);
    EXPECT_EQ(hero.turnCounter, 8);
    // Catching up takes the goal when within a step of it.
    placeHero(100, 0, 0);
    controller->cameraPoint.x = controller->lookPoint.x = 0;
    hero.state = 4;
    hero.turnTimer = 0;
    controller->updateDefault(false);
    EXPECT_EQ(controller->cameraPoint.x, 62);
    controller->updateDefault(false);
    // After the first 62 only 38 is left, less than the smallest step, so the camera lands on 100
    // and does not overshoot.
    EXPECT_EQ(controller->cameraPoint.x, 100);
}

TEST_F(CameraControllerTest, DefaultCameraStopsAtAWallUnlessFarOrForced) {
    keepStartTuning();
    CollisionWorld world;
    CollisionBox wall{};
    // The box is in 16.16 metres: 0x14000 is 1.25 m, while the hero at 100 units stands at
    // 0x10000.
    wall.minX = 0x14000;  // a quarter metre ahead of a hero at x = 1 m
    wall.maxX = 0x40000;
    wall.minY = -0x40000;
    wall.maxY = 0x40000;
    wall.minZ = -0x40000;
    wall.maxZ = 0x40000;
    // A single box is both the head and the tail of the world's list.
    world.head = world.tail = &wall;
    level->collision = &world;
    placeHero(100, 0, 0);
    hero.state = hero.previousState = 4;
    hero.facing = 1024;
    hero.targetHeading = 0;
    hero.turnCounter = 7;
    hero.turnTimer = 0;
    controller->updateDefault(false);
    EXPECT_EQ(controller->cameraPoint.x, 0);
    // The wall stops the camera, but the timer still counts up. It is cleared again before the
    // forced update so that the step there is the first one, 62.
    EXPECT_EQ(hero.turnTimer, 1);
    // Forced, as after a restore, the camera catches up all the same.
    hero.turnTimer = 0;
    controller->updateDefault(true);
    EXPECT_EQ(controller->cameraPoint.x, 62);
    EXPECT_EQ(hero.turnCounter, 8);
    // The box and the world live on this function's stack. Both links are cut before they go, so
    // the level's teardown cannot reach them.
    world.head = world.tail = nullptr;
    level->collision = nullptr;
}

TEST_F(CameraControllerTest, OrbitStandsBeyondTheHeroAndTurnsHisControls) {
    keepStartTuning();
    // Each quarter maps onto itself here, so the angle passes through unchanged.
    for (int q = 0; q < 4; q++) {
        level->orbitSectors[2 * q] = q * 1024;
        level->orbitSectors[2 * q + 1] = (q + 1) * 1024;
    }
    level->orbitCentre[0] = 1000;
    level->orbitCentre[1] = 1000;
    hero.state = hero.previousState = 4;
    placeHero(1000, 3000, 0);
    controller->updateMode2();
    EXPECT_EQ(controller->cameraPoint.x, 1000);
    // The camera stands 800 past the hero on the line from the centre: 3000 + 800. Moving him to
    // the +x side gives the same sum along x.
    EXPECT_EQ(controller->cameraPoint.y, 3800);
    EXPECT_EQ(camera().x().current(), 1000);
    EXPECT_EQ(camera().y().current(), 3800);
    EXPECT_EQ(hero.cameraHeadingOffset, 2048);
    EXPECT_EQ(controller->lookPoint.x, 1000);
    EXPECT_EQ(controller->lookPoint.y, 3000);
    // On the +x side the angle is 1024.
    placeHero(3000, 1000, 0);
    controller->updateMode2();
    EXPECT_EQ(controller->cameraPoint.x, 3800);
    EXPECT_EQ(hero.cameraHeadingOffset, 1024);
    // Animations 154 to 157 keep the camera's ground position.
    player.animationId = 155;
    placeHero(1000, 3000, 0);
    controller->updateMode2();
    EXPECT_EQ(camera().x().current(), 3800);
    EXPECT_EQ(camera().y().current(), 1000);
    EXPECT_EQ(controller->lookPoint.y, 1000);
    // Only the camera and its look point are held. The heading offset still follows the hero, from
    // 1024 to 2048, so his controls turn although the picture does not.
    EXPECT_EQ(hero.cameraHeadingOffset, 2048);
}

TEST_F(CameraControllerTest, OrbitSectorsRemapTheAngle) {
    keepStartTuning();
    // Quarter 0 spreads 256..768 over the whole quarter.
    const int32_t sectors[8] = {256, 768, 1024, 2048, 2048, 3072, 3072, 4096};
    for (int i = 0; i < 8; i++) level->orbitSectors[i] = sectors[i];
    struct Case {
        int32_t dx, dy;  // hero less centre
        int32_t offset;
    };
    // The offset is 2048 less the remapped angle, with 4096 added when the result is not above 0.
    // So 1024 gives 1024, 3072 gives -1024 and thus 3072, and 2048 gives 0, which is written as
    // 4096.
    const Case cases[] = {
        {0, 1000, 2048},   // v 0, below the start: v' 0
        {1000, 0, 1024},   // v 1024
        {0, -1000, 4096},  // v 2048: v' 2048
        {-1000, 0, 3072},  // v 3072
        // atan2Fixed answers 4096 a hair left of +y: the same direction as 0.
        {-1, 100000, 2048},
    };
    for (const Case& c : cases) {
        placeHero(c.dx, c.dy, 0);
        controller->updateMode2();
        EXPECT_EQ(hero.cameraHeadingOffset, c.offset) << c.dx << ", " << c.dy;
    }
    // The angle is measured from +y and can come out as a full 4096 rather than 0. The last case
    // above depends on this, as that value must still fall into the first quarter.
    EXPECT_EQ(atan2Fixed(100000, -1), 4096);
    // Inside its sector the angle is spread: the middle of 256..768 is 512.
    // At 45 degrees v is 510: v' = (510 - 256) x 1024 / 512 = 508.
    placeHero(1000, 1000, 0);
    controller->updateMode2();
    // The same rule again: 2048 - 508 = 1540, which is 4096 - 2556.
    EXPECT_EQ(hero.cameraHeadingOffset, 4096 - 2556);
    // Past the end of its quarter the angle takes the next quarter's start.
    level->orbitSectors[1] = 600;
    placeHero(1000, 300, 0);
    // Makes sure the angle, about 834, really lies past the shortened end at 600 but still in
    // quarter 0, so the check below tests the jump to 1024.
    ASSERT_GE(atan2Fixed(300, 1000), 600);
    controller->updateMode2();
    EXPECT_EQ(hero.cameraHeadingOffset, 1024);
}

// One kill-move update: the shot, the game speed and the camera's goal.
struct KillMoveStep {
    int32_t shot;
    int32_t timeStep;
    // Taken from the camera channels' targets with their 10 fraction bits shifted off.
    int32_t goalX, goalY;
};

TEST_F(CameraControllerTest, KillMoveShotsSpreadOverHalfATurn) {
    keepStartTuning();
    placeHero(1000, 2000, 0);
    hero.state = 33;
    // Each animation adds its frame count less one: 2 + 2 + 2 = 6 intervals of 1024. A total of
    // six gives six shots.
    model.frames = {{394, 3}, {39, 3}, {386, 3}};  // 6 x 1024
    player.animationId = 439;
    // Under animation 439 the update does not take the camera and returns 0. The kill-move tests
    // run it after setting the frame counts and before the animations that show the shots.
    EXPECT_EQ(controller->updateKillMove(), 0);
    player.animationId = 394;
    std::vector<KillMoveStep> steps;
    for (int i = 0; i < 60; i++) {
        EXPECT_EQ(controller->updateKillMove(), 1);
        steps.push_back(KillMoveStep{controller->killMoveShot, runtime->timeStep, camera().x().target >> 10,
                                     camera().y().target >> 10});
    }
    // Six shots cut the half turn into five equal parts, rounded down: 2048 x 1 / 5 = 409 and 2048
    // x 3 / 5 = 1228.
    const int32_t angles[6] = {0, 409, 819, 1228, 1638, 2048};
    int32_t next = 0;
    for (size_t i = 0; i < steps.size(); i++) {
        // Stops only at the first update of each shot, where the new goal is set; the updates
        // between are skipped.
        if (steps[i].shot != next) continue;
        // A new shot: seven updates frozen, half speed at the eighth.
        ASSERT_LE(i + 8, steps.size()) << next;
        // The opening shot freezes the game in the very update that shows it, later shots from the
        // update after.
        const size_t first = next == 0 ? i : i + 1;
        for (size_t k = first; k < first + 7; k++)
            EXPECT_EQ(steps[k].timeStep, 0) << "shot " << next << " update " << k;
        EXPECT_EQ(steps[first + 7].timeStep, 853) << next;
        // The goals lie on a circle of radius 240 round the hero. cosFixed has 12 fraction bits
        // and the 2048 rounds to nearest: at angle 0 the cosine is 4096, giving -240 and a goal of
        // 760; at 2048 it gives 1240.
        EXPECT_EQ(steps[i].goalX, 1000 + ((2048 - 240 * cosFixed(angles[next])) >> 12)) << next;
        EXPECT_EQ(steps[i].goalY, 2000 + ((2048 - 240 * sinFixed(angles[next])) >> 12)) << next;
        next++;
        if (next == 6) break;
    }
    // Fails if a shot was passed over, since the loop checks them strictly in order and would stop
    // counting there.
    EXPECT_EQ(next, 6);
    EXPECT_EQ(steps.back().shot, 5);
    EXPECT_EQ(steps.front().goalX, 760);
    EXPECT_EQ(steps.back().goalX, 1240);
    EXPECT_EQ(runtime->animationStep, 426);
    EXPECT_EQ(camera().z().target >> 10, 200);
    // Another animation leaves the camera alone.
    player.animationId = 5;
    EXPECT_EQ(controller->updateKillMove(), 0);
}

TEST_F(CameraControllerTest, ShortKillMoveKeepsOneShot) {
    keepStartTuning();
    placeHero(1000, 2000, 0);
    hero.state = 33;
    // An animation adds its frame count less one, and 0 frames add nothing. The last round gives 1
    // + 0 + 0, a single interval, which is too short for a second shot.
    for (int32_t frames : {0, 1, 2}) {  // totals 0, 0 and 1024
        model.frames = {{394, frames}, {39, 0}, {386, frames == 2 ? 1 : 0}};
        player.animationId = 439;
        controller->updateKillMove();
        player.animationId = 394;
        for (int i = 0; i < 20; i++) {
            EXPECT_EQ(controller->updateKillMove(), 1);
            EXPECT_EQ(controller->killMoveShot, 0) << frames;
            EXPECT_EQ(camera().x().target >> 10, 760) << frames;
            EXPECT_EQ(camera().y().target >> 10, 2000) << frames;
        }
    }
    // Exactly two frames' worth makes two shots.
    model.frames = {{394, 2}, {39, 2}, {386, 1}};
    player.animationId = 439;
    controller->updateKillMove();
    player.animationId = 386;
    for (int i = 0; i < 40; i++) controller->updateKillMove();
    // The intervals are 1 + 1 + 0 = 2, so there are two shots, at the two ends of the half turn.
    // The last one holds at x 1240, opposite the first at 760.
    EXPECT_EQ(controller->killMoveShot, 1);
    EXPECT_EQ(camera().x().target >> 10, 1240);
}

TEST_F(CameraControllerTest, DyingCameraApproachesThenCircles) {
    keepStartTuning();
    placeHero(0, 0, 0);
    hero.state = 102;
    hero.facing = 0;
    camera().setPosition(-2000, 50, 900);
    controller->state = kCameraDyingApproach;
    int ticks = 0;
    // The limit of 200 updates keeps a camera that does not arrive from hanging the test; the
    // assertion after the loop then reports it.
    while (controller->state == kCameraDyingApproach && ticks < 200) {
        EXPECT_EQ(controller->updateCinematic(), 1);
        ticks++;
    }
    ASSERT_EQ(controller->state, kCameraDyingCircle);
    // Arrival needs every channel within 10 of its goal, from either side.
    const Vec3 at = camera().position();
    EXPECT_GT(ticks, 20);
    // The goal is 240 from the hero on the side the camera came from, and 200 up.
    EXPECT_LT(std::abs(at.x + 240), 10);
    EXPECT_LT(std::abs(at.z - 200), 10);
    const int32_t before = atan2Fixed(at.x, at.y);
    controller->updateCinematic();
    const Vec3 next = camera().position();
    // Each update moves the camera 16 heading units round the hero, so a full circle takes 256 of
    // them. The margin of 2 covers rounding in the position and in the angle.
    EXPECT_NEAR(atan2Fixed(next.x, next.y) - before, 16, 2);
    EXPECT_NEAR(std::sqrt(double(next.x) * next.x + double(next.y) * next.y), 240, 2);
    EXPECT_EQ(next.z, 200);
    // The focus: 60 behind his facing and 20 up.
    EXPECT_EQ(controller->lookPoint.x, 0);
    // Facing 0 looks toward -y, so 60 behind him is +60 along y.
    EXPECT_EQ(controller->lookPoint.y, 60);
    EXPECT_EQ(controller->lookPoint.z, 20);
}

TEST_F(CameraControllerTest, FailedHeroFreezesTheGameAndIsWatchedAtHisTag) {
    keepStartTuning();
    placeHero(500, 500, 0);
    hero.state = 104;
    hero.facing = 1024;
    player.tag = Vec3{100, 0, 40};
    camera().setPosition(500, -1000, 100);
    controller->state = kCameraDyingCircle;
    controller->updateCinematic();
    EXPECT_EQ(runtime->timeStep, 0);
    // The target speed is zeroed along with the current one, so the game has no other speed to
    // return to.
    EXPECT_EQ(runtime->timeStepTarget, 0);
    // The tag is read from a pose worked out in this same update, and only once.
    EXPECT_EQ(player.poses, 1);
    // The tag turned by the facing: 100 along x becomes 100 along +y.
    EXPECT_EQ(controller->lookPoint.x, 500);
    EXPECT_EQ(controller->lookPoint.y, 600);
    EXPECT_EQ(controller->lookPoint.z, 40);
    EXPECT_EQ(camera().z().current(), 140);
    // Without a player the focus is his feet.
    hero.animation = nullptr;
    controller->updateCinematic();
    // With the tag gone the 100 along y disappears too, and the focus falls back to the hero's own
    // position.
    EXPECT_EQ(controller->lookPoint.x, 500);
    EXPECT_EQ(controller->lookPoint.y, 500);
}

TEST_F(CameraControllerTest, TutorialCameraGlidesATenthOfTheWay) {
    keepStartTuning();
    placeHero(0, 0, 0);
    hero.facing = 0;
    // Chosen 1000 short of the goal on two channels, -1640 against -640 and 1400 against 400, so
    // that a tenth of the way is exactly 100.
    camera().setPosition(-1640, 0, 1400);
    controller->lookPoint = Vec3{1000, 0, 90};
    controller->state = kCameraTutorial;
    controller->updateCinematic();
    // Toward 640 on the camera's bearing (-x) and 400 up.
    EXPECT_EQ(camera().x().current(), -1640 + 100);
    EXPECT_EQ(camera().z().current(), 1400 - 100);
    EXPECT_EQ(controller->lookPoint.x, 900);
    // The focus is 60 behind the hero, and a tenth of the way there from 0 is 6.
    EXPECT_EQ(controller->lookPoint.y, 6);
    EXPECT_EQ(controller->state, kCameraTutorial);
    // States without a shot leave the camera.
    controller->state = kCameraNormal;
    const Vec3 at = camera().position();
    EXPECT_EQ(controller->updateCinematic(), 1);
    // The update still returns 1 in a state without a shot, so the return value does not tell
    // whether the camera moved.
    EXPECT_EQ(camera().position().x, at.x);
}

TEST_F(CameraControllerTest, SnapAndReset) {
    keepStartTuning();
    // With no change pending, reset must take the field of view from the runtime's 33 and not from
    // the level's target.
    level->fovChanging = 0;
    runtime->fieldOfView = 33;
    placeHero(300, 400, 50);
    controller->killMoveShot = 4;
    controller->reset();
    EXPECT_EQ(controller->killMoveShot, 0);
    EXPECT_EQ(controller->fieldOfView, 33);
    EXPECT_EQ(controller->followPoint.x, 300);
    EXPECT_EQ(controller->followPoint.y, 400);
    // Reset places the camera on the computed point at once, with no easing from where it was.
    EXPECT_EQ(camera().y().current(), controller->cameraPoint.y);

    level->hero = nullptr;
    controller->reset();
    // Without a hero there is nothing to frame: the points go to 0, while the field of view is
    // kept.
    EXPECT_EQ(controller->cameraPoint.x, 0);
    EXPECT_EQ(controller->lookPoint.y, 0);
    EXPECT_EQ(controller->desiredCameraPoint.z, 0);
    EXPECT_EQ(controller->targetPoint.x, 0);
    EXPECT_EQ(controller->fieldOfView, 33);
}

TEST_F(CameraControllerTest, RecordIs105BytesInFieldOrder) {
    // Running numbers give each coordinate its own value, and a negative z checks the sign, so two
    // fields written in the wrong order would show.
    int32_t v = 1;
    for (Vec3* p :
         {&controller->cameraPoint, &controller->lookPoint, &controller->followPoint, &controller->targetPoint,
          &controller->desiredCameraPoint, &controller->desiredLookPoint, &controller->storedOffset}) {
        p->x = v++;
        p->y = v++;
        p->z = -(v++);
    }
    controller->fieldOfView = 30;
    controller->desiredFieldOfView = 31;
    controller->killMoveTime = 0x12345678;
    controller->killMoveFrames = 7;
    controller->killMoveShot = 3;
    controller->moving = 9;
    controller->state = kCameraDyingCircle;

    uint8_t bytes[200] = {};
    MemoryStream out(bytes, sizeof bytes);
    // Save answers 1 for success and 0 for failure, while load answers 0 and -1; the two must not
    // be tested alike.
    EXPECT_EQ(controller->save(out), 1);
    EXPECT_EQ(out.tell(), kCameraControllerRecordSize);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[8], 0xFD);  // -3
    // Six points of 12 bytes come before the stored offset, so it starts at 72 with the nineteenth
    // number. The seven points end at 84, five 32-bit values follow, and the flag at 104 makes 105
    // bytes.
    EXPECT_EQ(bytes[72], 19);   // the stored offset's lateral
    EXPECT_EQ(bytes[84], 30);
    // Values are stored low byte first: 0x12345678 begins with 0x78 and ends with 0x12.
    EXPECT_EQ(bytes[92], 0x78);
    EXPECT_EQ(bytes[95], 0x12);
    EXPECT_EQ(bytes[100], 3);
    EXPECT_EQ(bytes[104], 9);

    CameraController copy(level);
    copy.state = kCameraTutorial;
    MemoryStream in(bytes, kCameraControllerRecordSize);
    EXPECT_EQ(copy.load(in), 0);
    EXPECT_EQ(copy.storedOffset.z, -21);
    EXPECT_EQ(copy.killMoveTime, 0x12345678);
    EXPECT_EQ(copy.desiredFieldOfView, 31);
    // Save writes the flag byte as it is, but load turns any nonzero value into 1. That is why the
    // 9 is put back below before the two records are compared.
    EXPECT_EQ(copy.moving, 1);
    EXPECT_EQ(copy.state, kCameraTutorial);  // not part of the record
    uint8_t again[200] = {};
    MemoryStream out2(again, sizeof again);
    copy.moving = 9;
    copy.save(out2);
    EXPECT_EQ(std::memcmp(bytes, again, kCameraControllerRecordSize), 0);
}

TEST_F(CameraControllerTest, RecordNeedsItsWholeRoom) {
    uint8_t bytes[kCameraControllerRecordSize] = {};
    MemoryStream small(bytes, kCameraControllerRecordSize - 1);
    controller->cameraPoint.x = 5;
    EXPECT_EQ(controller->save(small), 0);
    // The room is checked before the first field goes out, so a failed save leaves no partial
    // record behind.
    EXPECT_EQ(small.tell(), 0);
    EXPECT_TRUE(small.failed());

    // Nonzero filler makes any field taken from the short stream visible: the camera point would
    // no longer read 5, nor the flag 0.
    for (uint8_t& b : bytes) b = 0x55;
    MemoryStream shortRead(bytes, kCameraControllerRecordSize - 1);
    EXPECT_EQ(controller->load(shortRead), -1);
    EXPECT_EQ(controller->cameraPoint.x, 5);
    EXPECT_EQ(controller->moving, 0);
}

TEST_F(CameraControllerTest, PortraitWidensTheDefaultFieldOfView) {
    gGame->layoutMode = 1;
    // Layout mode 1 widens the default to 40, and mode 2 gives the 30 that the level starts with.
    EXPECT_EQ(defaultFieldOfView(gGame), 40);
    gGame->layoutMode = 2;
    EXPECT_EQ(defaultFieldOfView(gGame), 30);
}

}  // namespace
