// The overlays over the level's frame: the low-health corners, the flash
// of the finishing moves, the "saved" notice, the first mission's hint and
// the gradient panel under it.
#include "core/screens/ButtonMask.h"
#include "level/drawing/GradientPanel.h"
#include "tests/level/LevelDrawFixture.h"

namespace {

// The tests call one overlay draw at a time and treat each call as one frame, so the order of
// calls is the timeline: the counters and intensities that drive the overlays stay in the level
// between calls. For the corners and the flash, the queue of transparent quads is emptied, the
// draw runs and the alphas of its quads are read back. The notice, the hint and the panel are
// judged by the pixels they leave in the frame.
class LevelOverlaysTest : public LevelDrawFixture {
protected:
    // One overlay call on an empty queue: the alphas of the quads it drew.
    template <class Draw>
    std::vector<int> once(Draw draw) {
        // Only the count is reset, so the alphas read back belong to this call alone. The quads
        // stay in the queue afterwards, and the position and texture checks look at the last frame
        // drawn.
        level().transparentQueue.count = 0;
        draw();
        return queuedAlphas();
    }
    std::vector<int> damageFrame() {
        return once([this] { level().drawLowHealthOverlay(); });
    }
    std::vector<int> flashFrame() {
        return once([this] { level().drawFlashOverlay(); });
    }
    static std::vector<int> four(int alpha) { return {alpha, alpha, alpha, alpha}; }
    // The k-th quad of the last draw, by its first triangle. The cast is unchecked, so this is
    // valid only while the queue holds billboard sets and k is below its count.
    const Triangle& quadTriangle(int k) {
        return static_cast<BillboardSet*>(level().transparentQueue.objects[k])->mesh->subMeshes[0][0];
    }
};

TEST_F(LevelOverlaysTest, HitRaisesHoldsAndLowersTheRedCorners) {
    // The counter falls by one a draw. From 24 to 18 the alpha climbs from 10 to 22, from 17 to 6
    // it holds at 22, and from 5 to 0 it is 10 + 2 * counter, 20 down to 10: 25 visible draws. The
    // 26th draws nothing and still counts, which leaves -2.
    level().damageOverlayCounter = 24;
    std::vector<int> expected;
    for (int a = 10; a <= 22; a += 2) expected.push_back(a);
    expected.insert(expected.end(), 12, 22);
    for (int a = 20; a >= 10; a -= 2) expected.push_back(a);
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(damageFrame(), four(expected[i])) << "frame " << i + 1;
    EXPECT_TRUE(damageFrame().empty());
    EXPECT_EQ(level().damageOverlayCounter, -2);
}

TEST_F(LevelOverlaysTest, CornersSitInTheFourCornersMirrored) {
    // A counter of 10 lies in the holding stretch, so all four quads are at the full alpha of 22.
    level().damageOverlayCounter = 10;
    ASSERT_EQ(damageFrame(), four(22));
    // The quads are 45 by 80, so 355 + 45 = 400 and 160 + 80 = 240: they touch the right and
    // bottom edges exactly. The order is bottom left, top left, top right, bottom right, and the
    // mirror tables follow it.
    const std::pair<int, int> corners[4] = {{0, 160}, {0, 0}, {355, 0}, {355, 160}};
    const bool mirrorU[4] = {false, false, true, true}, mirrorV[4] = {true, false, false, true};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(queuedCorner(k), corners[k]) << k;
        const BillboardSet* set = static_cast<BillboardSet*>(level().transparentQueue.objects[k]);
        EXPECT_EQ(set->widths[0], 45);
        EXPECT_EQ(set->heights[0], 80);
        // Corner 0 has u 0 and v 1023 when unmirrored. Mirroring swaps each to the other end, for
        // u in the right-hand pair and for v in the bottom pair.
        EXPECT_EQ(quadTriangle(k).corners[0].u, mirrorU[k] ? 1023 : 0) << k;
        EXPECT_EQ(quadTriangle(k).corners[0].v, mirrorV[k] ? 0 : 1023) << k;
    }
}

TEST_F(LevelOverlaysTest, LowHealthHoldsTheCornersAndFadesAbove) {
    hero->health = 57;  // 19 % of 300
    for (int i = 0; i < 5; i++) EXPECT_EQ(damageFrame(), four(22)) << i;
    hero->health = 60;  // 20 %
    // The limit is strict: 60 of 300 is exactly 20 % and no longer counts as low. The fade goes on
    // from just below the held alpha, 20 first, and takes six draws as after a hit.
    for (int a = 20; a >= 10; a -= 2) EXPECT_EQ(damageFrame(), four(a));
    EXPECT_TRUE(damageFrame().empty());

    struct Case {
        int32_t state, health;
        bool cutscene;
        bool counts;  // the call reaches the counter
    } quiet[] = {
        {HeroDead, 57, false, false}, {HeroFailed, 57, false, false}, {HeroStand, 0, false, false},
        {HeroStand, 57, true, false}, {HeroDying, 57, false, true},
    };
    for (const Case& c : quiet) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.health << " " << c.cutscene);
        hero->state = c.state;
        hero->health = c.health;
        level().cutscenePlayer.running = c.cutscene;
        // At -1 nothing is left to draw, so a change of the counter is the only sign of how far
        // the call came: -2 if it reached the count, -1 if it returned before.
        level().damageOverlayCounter = -1;
        EXPECT_TRUE(damageFrame().empty()) << "the dying hero's low health holds nothing";
        EXPECT_EQ(level().damageOverlayCounter, c.counts ? -2 : -1);
    }
    level().cutscenePlayer.running = 0;
}

TEST_F(LevelOverlaysTest, FlashRisesDuringAFinishingMoveAndFallsAfter) {
    hero->state = HeroKillMove;
    // Any colour but white will do here, so that the later check for 0xFFFFFF proves the flash
    // sets its own colour.
    level().flashColour = 0x123456;
    // Each frame adds 1587, and the alpha is the intensity shifted right by 10. Frame 20 gives 20
    // * 1587 = 31740, alpha 30; frame 21 would give 33327 and is capped at 0x7C00 = 31744, alpha
    // 31.
    for (int frame = 1; frame <= 21; frame++) {
        const std::vector<int> alphas = flashFrame();
        if (frame == 20) {
            EXPECT_EQ(level().flashIntensity, 31740);
            EXPECT_EQ(alphas, four(30));
        }
        if (frame == 21) {
            EXPECT_EQ(level().flashIntensity, 0x7C00);
            EXPECT_EQ(alphas, four(31));
        }
    }
    EXPECT_EQ(level().flashColour, 0xFFFFFF);
    // Four quads of 200 by 120 tile the whole 400 by 240 frame.
    const std::pair<int, int> corners[4] = {{0, 120}, {0, 0}, {200, 0}, {200, 120}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(queuedCorner(k), corners[k]) << k;
        EXPECT_EQ(static_cast<BillboardSet*>(level().transparentQueue.objects[k])->widths[0], 200);
    }
    EXPECT_EQ(flashFrame(), four(31)) << "held at the cap";

    hero->state = HeroStand;
    // The fall is 3174 a frame, twice as fast as the rise. After ten frames 31744 - 31740 = 4 is
    // left, which still queues four quads, though with alpha 0. The next frame stops at 0 rather
    // than going negative and queues nothing.
    for (int frame = 1; frame <= 10; frame++) {
        const std::vector<int> alphas = flashFrame();
        EXPECT_EQ(level().flashIntensity, 0x7C00 - 3174 * frame);
        EXPECT_EQ(alphas, four(level().flashIntensity >> 10)) << frame;
    }
    EXPECT_EQ(level().flashIntensity, 4);
    EXPECT_TRUE(flashFrame().empty());
    EXPECT_EQ(level().flashIntensity, 0);
    EXPECT_TRUE(flashFrame().empty());

    // A cutscene lets the flash fall even in a finishing move.
    level().flashIntensity = 10000;
    hero->state = 76;
    level().cutscenePlayer.running = 1;
    flashFrame();
    level().cutscenePlayer.running = 0;
    // A start of 10000 is far from both ends, so the direction is plain: a fall gives 6826, a rise
    // would have given 11587.
    EXPECT_EQ(level().flashIntensity, 10000 - 3174);
}

TEST_F(LevelOverlaysTest, SavedNoticeShowsForFiftyOneDraws) {
    SpriteBankContents spec = blockBank(3, 14, 10, 5);
    spec.frameModules[0].y = -10;  // the tiles hang from the bottom edge
    install(17, spec);
    level().savedCountdown = 50;
    // The notice is drawn for the countdown values 50 to 0, which makes 51 draws. The 52nd finds
    // -1, draws nothing and leaves it at -1 instead of counting on.
    for (int draw = 1; draw <= 52; draw++) {
        clearFrame();
        level().drawSavedMessage();
        EXPECT_EQ(count(200, 229, 200, 11, 5) > 0, draw <= 51) << draw;
    }
    EXPECT_EQ(level().savedCountdown, -1);
    // Without its bank the notice still counts down.
    destroyZeroed(gGame->spriteBanks[17]);
    // The slot is cleared at once, since the bank it pointed to is gone and the next draw looks
    // there.
    gGame->spriteBanks[17] = nullptr;
    level().savedCountdown = 3;
    level().drawSavedMessage();
    EXPECT_EQ(level().savedCountdown, 2);
}

TEST_F(LevelOverlaysTest, TutorialHintShowsInItsBoxesOfTheFirstMission) {
    install(64, fontSpec(100, {4}, 8));
    gGame->currentLevel = 1;
    gGame->currentMission = 0;
    struct Case {
        int32_t x, y, z;
        int32_t state;
        ButtonMask held;
        bool shows;
    } cases[] = {
        {4600, 275, 800, HeroStand, 0, true},    {5600, 475, 1200, HeroStand, 0, true},
        {4599, 300, 1000, HeroStand, 0, false},  {5000, 300, 1201, HeroStand, 0, false},
        {5920, -320, 800, HeroStand, 0, true},   {5920, -321, 800, HeroStand, 0, false},
        {7030, 200, 900, HeroStand, 0, true},    {7031, 200, 900, HeroStand, 0, false},
        {5000, 300, 1000, HeroStand, Button::Star, false}, {5000, 300, 1000, 20, Button::Star, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " " << c.state);
        std::fill(frame.begin(), frame.end(), 0x7FFF);
        hero->x = c.x;
        hero->y = c.y;
        hero->z = c.z;
        hero->state = c.state;
        gGame->heldButtons = c.held;
        level().drawTutorialHint();
        // One probe pixel is enough, because the frame was refilled before the call: any other
        // value there means the hint was drawn.
        EXPECT_EQ(at(200, 240 / 5) != 0x7FFF, c.shows);
    }
    gGame->heldButtons = 0;
    const int32_t spacing = gGame->spriteBanks[64]->lineSpacing;
    gGame->currentMission = 1;
    std::fill(frame.begin(), frame.end(), 0x7FFF);
    // This point is inside a box and Star is no longer held, so the mission number alone can keep
    // the hint away.
    hero->x = 5000;
    hero->y = 300;
    hero->z = 1000;
    level().drawTutorialHint();
    EXPECT_EQ(at(200, 48), 0x7FFF) << "only in mission 0";
    EXPECT_EQ(gGame->spriteBanks[64]->lineSpacing, spacing);
}

TEST_F(LevelOverlaysTest, GradientPanelDarkensInFifteenBands) {
    std::fill(frame.begin(), frame.end(), 0x7FFF);
    Surface& s = gGame->frameSurface;
    s.colour = 0x11223344;
    drawGradientPanel(s, 10, 155, 20, 4, 0, 0, 255);
    EXPECT_EQ(s.colour, 0x11223344u) << "the panel draws on a copy";
    auto expected = [](int band) {
        // Worked by hand: a band's alpha is 17 * band, so the last one has 238 and not the full
        // 255. The shift rounds down, so even band 0 with alpha 0 turns 31 into 30, and band 14
        // gives 248 * 17 >> 11 = 2.
        const uint32_t a = static_cast<uint32_t>(255 * band / 15), c = (8 * 31 * (255 - a)) >> 11;
        return static_cast<uint16_t>(c | c << 5 | c << 10);
    };
    for (int band = 0; band < 15; band++) EXPECT_EQ(at(10 + band * 10, 21), expected(band)) << band;
    // 155 / 15 is 10, so the bands start 10 apart. The last starts at 140 and is 15 wide, up to
    // offset 154; offset 155 and the rows above and below must keep the fill.
    EXPECT_EQ(at(10 + 154, 21), expected(14)) << "the last band takes the rest";
    EXPECT_EQ(at(10 + 155, 21), 0x7FFF);
    EXPECT_EQ(at(12, 19), 0x7FFF);
    EXPECT_EQ(at(12, 24), 0x7FFF);
}

}  // namespace
