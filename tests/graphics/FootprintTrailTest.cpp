#include "graphics/effects/FootprintTrail.h"
#include "tests/graphics/EffectsFixture.h"
#include "tests/graphics/FrameCountModel.h"

#include <algorithm>

namespace {

class FootprintTrailTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        vertices = gGame->liveVertexCount;
        triangles = gGame->liveTriangleCount;
        trail = createZeroed<FootprintTrail>();
        ASSERT_NE(trail, nullptr);
    }
    void TearDown() override {
        trail->releaseCounters();
        destroyZeroed(trail);
        EXPECT_EQ(gGame->liveVertexCount, vertices);
        EXPECT_EQ(gGame->liveTriangleCount, triangles);
        EffectsFixture::TearDown();
    }
    std::vector<int16_t> lives() const {
        std::vector<int16_t> out;
        for (const FootPrint& p : trail->prints) out.push_back(p.life);
        return out;
    }

    FootprintTrail* trail = nullptr;
    int32_t vertices = 0, triangles = 0;
};

TEST_F(FootprintTrailTest, FreshTrail) {
    EXPECT_EQ(gGame->liveVertexCount - vertices, 4);
    EXPECT_EQ(gGame->liveTriangleCount - triangles, 2);
    EXPECT_EQ(trail->level, level);
    EXPECT_EQ(trail->hero, &hero);
    EXPECT_EQ(trail->budget, 0);
    EXPECT_EQ(trail->footAState, kFootLifted);
    EXPECT_EQ(trail->quadVertices[2].modelX, 10);
    EXPECT_EQ(trail->quadVertices[2].modelY, 15);
    EXPECT_EQ(trail->quadTriangles[0].mode, 0x7B840000u);
    EXPECT_EQ(trail->quadTriangles[1].vertexIndices[2], 2);
    EXPECT_EQ(trail->quadTriangles[0].corners[1].g, 255);
}

TEST_F(FootprintTrailTest, Budget) {
    struct Case {
        int8_t budget;
        int drops;
        std::vector<int16_t> lives;
        int8_t budgetAfter;
    };
    const Case cases[] = {
        // No limit: each print lives 30 drawn frames.
        {-1, 3, {30, 30, 30, 0, 0, 0, 0, 0}, -1},
        // Three prints: lives 2, 1 and 0; the last one is never seen.
        {3, 3, {2, 1, 0, 0, 0, 0, 0, 0}, 0},
        {40, 1, {30, 0, 0, 0, 0, 0, 0, 0}, 39},
        // All eight alive: a ninth is not placed.
        {-1, 9, {30, 30, 30, 30, 30, 30, 30, 30}, -1},
    };
    for (const Case& c : cases) {
        trail->reset();
        trail->budget = c.budget;
        trail->heightOffset = 30;
        trail->textureId = kPrintTexture;
        hero.heading = 512;
        for (int i = 0; i < c.drops; i++) trail->dropPrint(Vec3{100 + i, 200, 50}, 1);
        EXPECT_EQ(lives(), c.lives) << int(c.budget);
        EXPECT_EQ(trail->budget, c.budgetAfter) << int(c.budget);
    }
    const FootPrint& p = trail->prints[0];
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.z, 80);
    EXPECT_EQ(p.heading, 512);
    EXPECT_EQ(p.foot, 1);
    EXPECT_EQ(p.textureId, kPrintTexture);
}

TEST_F(FootprintTrailTest, AFootLeavesAPrintWhenItComesUpAgain) {
    trail->budget = -1;
    const Vec3 still{0, 0, 10};
    // Foot A goes down from 10 to 2, then rises: the print is at its lowest point.
    const int32_t heights[] = {10, 6, 2, 5, 9};
    for (int32_t h : heights) trail->trackFeet(Vec3{h * 3, 7, h}, still);
    EXPECT_EQ(lives(), (std::vector<int16_t>{30, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(trail->prints[0].x, 6);
    EXPECT_EQ(trail->prints[0].z, 2);
    EXPECT_EQ(trail->prints[0].foot, 1);
    EXPECT_EQ(trail->footAState, kFootLifted);
    // Foot B, the same way.
    trail->trackFeet(Vec3{27, 7, 9}, Vec3{0, 0, 4});
    trail->trackFeet(Vec3{27, 7, 9}, Vec3{1, 0, 8});
    EXPECT_EQ(trail->prints[1].life, 30);
    EXPECT_EQ(trail->prints[1].foot, 0);
    EXPECT_EQ(trail->prints[1].z, 4);
}

// A pose that holds the two feet (oriented tags 10 and 9 of part 0) at
// points of the hero's own space, in world units.
class FeetPlayer : public PlainPlayer {
public:
    explicit FeetPlayer(Model* model) : PlainPlayer(model) {}
    Vec3 footA{}, footB{};
    int poses = 0;
    int32_t computePose() override {
        poses++;
        return 0;
    }
    int32_t tagLocalMatrix(BoneMatrix& m, int32_t part, int32_t tag, int32_t shift) override {
        if (part != 0 || shift != 8 || (tag != 9 && tag != 10)) return 0;
        const Vec3& foot = tag == 10 ? footA : footB;
        m.m[9] = foot.x * 256;
        m.m[10] = foot.y * 256;
        m.m[11] = foot.z * 256;
        return 0;
    }
};

// Foot A steps down and up again while the hero walks: the print lands
// where it stood lowest, turned into the world by his heading.
TEST_F(FootprintTrailTest, WalkingFeetLeavePrints) {
    FrameCountModel model;
    FeetPlayer player(&model);
    hero.animation = &player;
    hero.x = 1000;
    hero.y = 2000;
    hero.z = 300;
    hero.heading = 1024;  // his +x is the world's +y, his +y the world's -x
    trail->budget = -1;
    struct Case {
        int16_t animation;
        bool prints;
    };
    for (const Case c : {Case{3, true}, Case{2, true}, Case{6, true}, Case{352, true}, Case{1, false}, Case{7, false}}) {
        trail->reset();
        trail->budget = -1;
        player.animationId = c.animation;
        player.footB = Vec3{-20, 0, 8};
        const int poses = player.poses;
        for (int32_t z : {8, 4, 1, 3, 7}) {
            player.footA = Vec3{40, z * 5, z};
            trail->update();
        }
        EXPECT_EQ(player.poses - poses, c.prints ? 5 : 0) << c.animation;
        EXPECT_EQ(trail->prints[0].life, c.prints ? 30 : 0) << c.animation;
        EXPECT_EQ(trail->prints[1].life, 0) << "foot B stood still";
        EXPECT_EQ(trail->footAState, kFootLifted);
        if (!c.prints) continue;
        const FootPrint& p = trail->prints[0];
        EXPECT_EQ(p.foot, 1);
        EXPECT_EQ(p.x, 1000 - 5);
        EXPECT_EQ(p.y, 2000 + 40);
        EXPECT_EQ(p.z, 301);
        EXPECT_EQ(p.heading, 1024);
        EXPECT_EQ(trail->lastFootB.x, 1000);
        EXPECT_EQ(trail->lastFootB.y, 2000 - 20);
    }
    // Going down, then a stand: both feet are lifted and no print is made.
    player.animationId = 3;
    trail->reset();
    trail->budget = -1;
    player.footA = Vec3{0, 0, 9};
    trail->update();
    player.footA = Vec3{0, 0, 2};
    trail->update();
    EXPECT_EQ(trail->footAState, kFootGoingDown);
    player.animationId = 1;
    trail->update();
    EXPECT_EQ(trail->footAState, kFootLifted);
    EXPECT_EQ(trail->footBState, kFootLifted);
    hero.animation = nullptr;
}

TEST_F(FootprintTrailTest, UpdateWithoutAPlayerLiftsBothFeet) {
    trail->budget = -1;
    trail->footAState = trail->footBState = kFootGoingDown;
    trail->update();
    EXPECT_EQ(trail->footAState, kFootLifted);
    EXPECT_EQ(trail->footBState, kFootLifted);
    // A budget of 0 leaves the trail alone.
    trail->budget = 0;
    trail->footAState = kFootGoingDown;
    trail->update();
    EXPECT_EQ(trail->footAState, kFootGoingDown);
}

TEST_F(FootprintTrailTest, DrawFadesThePrints) {
    trail->budget = -1;
    trail->textureId = kPrintTexture;
    trail->dropPrint(Vec3{-20, 300, -40}, 1);
    trail->dropPrint(Vec3{20, 300, -40}, 0);
    trail->prints[1].life = 40;  // alpha at most 31
    trail->textureId = kAbsentTexture;
    trail->dropPrint(Vec3{0, 300, -40}, 0);
    lookAlongY();
    renderer->camera->setPosition(0, 0, 100);
    renderer->camera->lookAtXYZ(0, 300, -40);
    renderer->camera->update();
    renderer->beginFrame();
    trail->draw(*renderer);
    EXPECT_EQ(lives(), (std::vector<int16_t>{29, 39, 29, 0, 0, 0, 0, 0}));
    EXPECT_EQ(renderer->polygonAlpha, 31);
    EXPECT_EQ(renderer->matrixStack.current, 0);
    ASSERT_FALSE(gSetupCalls.empty());
    std::vector<int32_t> alphas;
    for (const SetupCall& c : gSetupCalls) {
        EXPECT_EQ(c.texture, texture(kPrintTexture));
        alphas.push_back(c.alpha);
    }
    // Only the two prints with their texture were drawn, at 30 and 31.
    EXPECT_TRUE(std::all_of(alphas.begin(), alphas.end(), [](int32_t a) { return a == 30 || a == 31; }));
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 30), alphas.end());
    EXPECT_NE(std::find(alphas.begin(), alphas.end(), 31), alphas.end());
}

TEST_F(FootprintTrailTest, FootAIsMirrored) {
    trail->budget = -1;
    trail->textureId = kPrintTexture;
    for (uint8_t foot : {0, 1}) {
        trail->reset();
        trail->budget = -1;
        trail->dropPrint(Vec3{0, 300, -40}, foot);
        lookAlongY();
        trail->draw(*renderer);
        // Vertex 1 is the corner at x 10, y -15: u 1023 for foot B, 0 for foot A.
        const Triangle& t = trail->quadTriangles[0];
        EXPECT_EQ(t.vertexIndices[2], 1);
        EXPECT_EQ(t.corners[2].u, foot == 0 ? 1023 : 0) << int(foot);
        EXPECT_EQ(t.corners[2].v, 0) << int(foot);
        EXPECT_EQ(t.corners[1].v, 1023) << int(foot);
    }
}

}  // namespace
