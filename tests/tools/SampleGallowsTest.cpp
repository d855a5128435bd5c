// The hanging rope's gallows as a player walking up to the rope sees it.
// Its top stands at the row of the heads-up display's strip from every
// distance he meets it at, so what it hangs from must show beside it: from
// 1.5 to 9 m, straight from the square and on either slant, once the
// camera has settled, the rope's top shows clear of the heads-up display
// at every health the shop sells, or a post stands on the screen apart
// from the rope and some of the timber from the rope's top to that post's
// top shows clear of it.
#include "tests/tools/SamplePlayFixture.h"

#include <string>

namespace {

class SampleGallowsTest : public SamplePlayFixture {
protected:
    // Where a box (16.16 m) between two heights shows in the frame just drawn.
    Rect onScreen(const CollisionBox& b, int32_t minZ, int32_t maxZ) {
        auto cm = [](int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 100 / 65536); };
        return boxOnScreen(cm(b.minX), cm(b.minY), cm(minZ), cm(b.maxX), cm(b.maxY), cm(maxZ));
    }
    static std::string text(const Rect& r) {
        return std::to_string(r.x0) + ".." + std::to_string(r.x1) + ", " + std::to_string(r.y0) + ".." + std::to_string(r.y1);
    }
};

TEST_F(SampleGallowsTest, FromEveryDistanceTheRopesTopOrAPostItHangsFromShowsClearOfTheHud) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    const Gallows gallows = ropeGallows();
    ASSERT_NE(gallows.arm, nullptr);
    ASSERT_FALSE(gallows.posts.empty());
    const Vec3 top = static_cast<Rope*>(level().lists[kListRopes][0])->anchor;
    auto cm = [](int32_t v) { return static_cast<int32_t>(int64_t{v} * 100 / 65536); };
    const int32_t ax = cm(top.x), ay = cm(top.y), az = cm(top.z);
    const std::vector<bool> hud = hudPixelsAtEveryHealth();
    const Surface& s = gGame->frameSurface;
    auto inView = [&](const Rect& r) { return r.x0 >= 0 && r.y0 >= 0 && r.x1 < s.width && r.y1 < s.height; };
    // Toward the rope from the south, the south-west and the south-east,
    // facing it (180 faces north), in tenths of the way per axis.
    struct Way {
        int32_t dx, dy;
        int16_t facing;
    };
    int32_t seen = 0;
    for (const Way way : {Way{0, -10, 180}, Way{-7, -7, 135}, Way{7, -7, 225}})
        for (int32_t d = 150; d <= 900; d += 50) {
            const int32_t x = ax + way.dx * d / 10, y = ay + way.dy * d / 10;
            SCOPED_TRACE(testing::Message() << "the hero at " << x << ", " << y << " facing " << way.facing);
            if (!level().hero || level().hero->state >= HeroDying) loadAgain();
            ASSERT_FALSE(HasFatalFailure());
            faceHero(way.facing);
            teleportHero(x, y, 0);
            ASSERT_FALSE(HasFatalFailure());
            for (int32_t& v : level().hero->velocity) v = 0;
            // Long enough for the camera to settle behind him; the rope's
            // notice, which shows on the way, is taken as read.
            for (int f = 0; f < 60; f++) {
                level().messageBoxState = 0;
                playFrame();
            }
            const Hero& h = *level().hero;
            ASSERT_TRUE(std::abs(h.x - x) <= 5 && std::abs(h.y - y) <= 5) << "he stands where he was put";
            ASSERT_EQ(h.state, HeroStand);
            seen++;
            // The rope's top and the lashing round it.
            CollisionBox lashing = *gallows.arm;
            lashing.minX = top.x - 12 * 65536 / 100, lashing.maxX = top.x + 12 * 65536 / 100;
            lashing.minY = top.y - 12 * 65536 / 100, lashing.maxY = top.y + 12 * 65536 / 100;
            const Rect knot = onScreen(lashing, top.z, gallows.arm->maxZ);
            bool shown = inView(knot) && pixelsIn(hud, knot) == 0;
            std::string where = "the rope's top at " + text(knot);
            // Or, with a post on the screen apart from the rope, some of
            // the timber from the rope's top to that post's top: the arm
            // to the beam by the wall, then the beam.
            int32_t rx = 0, ry = 0;
            level().renderer->worldToScreen(ax, ay, az - 100, &rx, &ry);
            const CollisionBox& arm = *gallows.arm;
            for (const CollisionBox* post : gallows.posts) {
                const Rect whole = onScreen(*post, post->minZ, post->maxZ);
                const bool apart = whole.x1 + 8 <= rx || rx + 8 <= whole.x0;
                const bool onIt = whole.x1 >= 0 && whole.x0 < s.width;
                where += ", a post at " + text(whole) + (apart ? "" : " beside the rope") + (onIt ? "" : " out of view");
                if (!apart || !onIt) continue;
                const int32_t px = (post->minX + post->maxX) / 2, py = (post->minY + post->maxY) / 2;
                const std::pair<int32_t, int32_t> path[] = {{top.x, top.y}, {top.x, py}, {px, py}};
                for (int leg = 0; leg < 2 && !shown; leg++)
                    for (int32_t step = 0; step <= 20 && !shown; step++) {
                        CollisionBox piece = arm;
                        const int32_t qx = path[leg].first + (path[leg + 1].first - path[leg].first) * step / 20,
                                      qy = path[leg].second + (path[leg + 1].second - path[leg].second) * step / 20;
                        piece.minX = qx - 5 * 65536 / 100, piece.maxX = qx + 5 * 65536 / 100;
                        piece.minY = qy - 5 * 65536 / 100, piece.maxY = qy + 5 * 65536 / 100;
                        const Rect r = onScreen(piece, arm.minZ, arm.maxZ);
                        shown = inView(r) && pixelsIn(hud, r) == 0;
                    }
            }
            EXPECT_TRUE(shown) << where << ": none in view clear of the heads-up display";
        }
    EXPECT_EQ(seen, 3 * 16);
}

}  // namespace
