// The action prompt's blink-in and icon, its timing between requests, the
// counter prompt and the hero's timer gauge.
#include "level/messages/ActionPrompt.h"
#include "tests/level/LevelDrawFixture.h"

namespace {

// Frame f of the icon bank leaves one pixel of index 100 + f at its own
// offset from the point it is drawn at.
SpriteBankContents markerBank(int frames) {
    SpriteBankContents s;
    for (int f = 0; f < frames; f++) {
        s.modules.push_back(solidModule(1, 1, static_cast<uint8_t>(100 + f)));
        SpriteBankContents::FrameModule fm;
        fm.index = static_cast<uint16_t>(f);
        fm.x = static_cast<int16_t>(f % 20);
        fm.y = static_cast<int16_t>(-(f / 20));
        s.frameModules.push_back(fm);
        SpriteBankContents::Frame frame;
        frame.parts = 1;
        frame.first = static_cast<uint16_t>(f);
        s.frames.push_back(frame);
    }
    s.palettes.push_back(identityPalette());
    return s;
}

class ActionPromptTest : public LevelDrawFixture {
protected:
    void SetUp() override {
        LevelDrawFixture::SetUp();
        install(18, markerBank(60));
        level().promptIconRequested = level().promptIconShown = -1;
        level().promptLastRequest = -1;
    }
    bool drewFrame(int f, int x, int y) { return at(x + f % 20, y - f / 20) == 100 + f; }
    // One frame: the hero asks (icon -1: he does not), the level draws.
    void frameWith(int32_t icon) {
        clearFrame();
        level().transparentQueue.count = 0;
        if (icon != -1) level().requestActionPrompt(icon);
        level().drawActionPrompt();
    }
    // The blink-in quad's size this frame, 0 when none was drawn.
    int quadSize() {
        const TransparentQueue& q = level().transparentQueue;
        if (q.count == 0) return 0;
        EXPECT_EQ(q.count, 1);
        const BillboardSet* set = static_cast<BillboardSet*>(q.objects[0]);
        const int size = set->widths[0];
        EXPECT_EQ(set->heights[0], size);
        EXPECT_EQ(set->alphas[0], 30);
        EXPECT_EQ(queuedCorner(0), std::make_pair(200 - size / 2, 240 - 10 - size));
        return size;
    }
    bool iconShown(int32_t icon) { return drewFrame(icon, 189, 236) || drewFrame(icon + 1, 189, 236); }
};

TEST_F(ActionPromptTest, NewRequestBlinksInThenShowsTheIcon) {
    const int sizes[] = {16, 32, 48, 0, 0};
    for (int i = 0; i < 5; i++) {
        frameWith(5);
        EXPECT_EQ(quadSize(), sizes[i]) << i;
        EXPECT_EQ(iconShown(5), sizes[i] == 0) << i;
    }
    // Blink counts 4 and 5 show frame 6, then 5 until the counter's low bits
    // come round again.
    EXPECT_TRUE(drewFrame(6, 189, 236));
    for (int i = 6; i <= 16; i++) {
        frameWith(5);
        EXPECT_TRUE(drewFrame((i & 15) <= 5 ? 6 : 5, 189, 236)) << i;
    }
    // The hero must ask each frame.
    frameWith(-1);
    EXPECT_FALSE(iconShown(5));
    EXPECT_EQ(level().promptIconShown, -1);
}

TEST_F(ActionPromptTest, SoonAskedAgainShowsAtOnceLaterBlinksInAgain) {
    for (int i = 0; i < 6; i++) frameWith(7);
    for (int i = 0; i < 30; i++) frameWith(-1);
    frameWith(7);
    EXPECT_EQ(quadSize(), 0);
    EXPECT_TRUE(iconShown(7));

    for (int i = 0; i < 31; i++) frameWith(-1);
    frameWith(7);
    EXPECT_EQ(quadSize(), 16) << "more than 30 frames: a new request";
    EXPECT_FALSE(iconShown(7));
}

TEST_F(ActionPromptTest, IconsNineteenAndTwentyShareFrameTwentyThree) {
    for (int32_t icon : {19, 20}) {
        SCOPED_TRACE(icon);
        level().promptIconShown = -1;
        level().promptLastRequest = -1;
        for (int i = 0; i < 4; i++) frameWith(icon);
        EXPECT_TRUE(drewFrame(24, 189, 236));
        EXPECT_TRUE(drewFrame(53, 189, 236));
        EXPECT_FALSE(iconShown(icon));
    }
}

TEST_F(ActionPromptTest, WalkingHeroSeesNoIcon) {
    hero->state = HeroWalk;
    for (int i = 0; i < 6; i++) frameWith(5);
    EXPECT_FALSE(iconShown(5));
}

TEST_F(ActionPromptTest, HeroGaugeFillsUpToItsLimit) {
    level().heroGaugeLimit = 16;
    for (int32_t gauge : {0, 4, 15, 16}) {
        level().heroGauge = gauge;
        frameWith(-1);
        for (int f = 37; f <= 53; f++) EXPECT_EQ(drewFrame(f, 378, 177), gauge < 16 && f == 37 + gauge) << gauge << " " << f;
    }
    // A gauge below a limit of 0 draws nothing (and divides by nothing).
    level().heroGaugeLimit = 0;
    level().heroGauge = -3;
    frameWith(-1);
    for (int f = 0; f < 60; f++) EXPECT_FALSE(drewFrame(f, 378, 177));
}

TEST_F(ActionPromptTest, CounterPromptBobsOnePixel) {
    install(64, fontSpec(100, {4}, 8));
    CounterPrompt& p = level().counterPrompt;
    p.visible = 1;
    p.icon = 16;
    p.x = 100;
    p.y = 80;
    std::vector<int> tops;
    gPromptBlink = 0;
    for (int i = 0; i < 8; i++) {
        frameWith(-1);
        int top = -1;
        for (int y = 60; y < 100 && top < 0; y++)
            for (int x = 80; x < 120; x++)
                if (at(x, y) != 0) {
                    top = y;
                    break;
                }
        tops.push_back(top);
    }
    ASSERT_GE(tops[0], 0);
    // Blink values 0 to 3 draw a pixel lower than 4 to 7.
    for (int i = 0; i < 8; i++) EXPECT_EQ(tops[i], tops[0] - (i >= 4 ? 1 : 0)) << i;
    p.y = 0;
    frameWith(-1);
    EXPECT_EQ(count(0, 0, 400, 240, 0), 400 * 240) << "a prompt at y 0 is not drawn";
}

}  // namespace
