#include "graphics/effects/FootprintTrail.h"
#include "tests/graphics/EffectsFixture.h"

#include <algorithm>

namespace {

class FootprintTest : public EffectsFixture {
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

TEST_F(FootprintTest, FreshTrail) {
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

TEST_F(FootprintTest, Budget) {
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

TEST_F(FootprintTest, AFootLeavesAPrintWhenItComesUpAgain) {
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

TEST_F(FootprintTest, UpdateWithoutWalkingLiftsBothFeet) {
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

TEST_F(FootprintTest, DrawFadesThePrints) {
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

TEST_F(FootprintTest, FootAIsMirrored) {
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
