// The gallows that the hanging rope and the pendulum hang from, as a player
// walking up to them sees them. Their tops stand at the row of the
// heads-up display's strip from every distance he meets them at, so what
// they hang from must show beside them: from 1.5 to 9 m, straight from the
// square and on either slant, once the camera has settled, the top shows
// clear of the heads-up display at every health the shop sells, or a post
// stands on the screen apart from it and some of the timber from the top to
// that post's top shows clear of it.
#include "tests/tools/SamplePlayFixture.h"

#include "actors/objects/Pendulum.h"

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

    // Walked up to from the south, the south-west and the south-east,
    // facing it, what hangs from `top` (16.16 m) shows the gallows: its
    // top, the `knot` (world units each side of it) that binds it to the
    // arm, or a post and the timber to it. Places he cannot stand at, in or
    // by a wall, are left out; `seen` counts the others.
    void expectTheGallowsShown(const Vec3& top, int32_t knot, int32_t& seen) {
        const Gallows gallows = gallowsOver(top);
        ASSERT_NE(gallows.arm, nullptr) << "something solid over the top";
        ASSERT_FALSE(gallows.posts.empty()) << "posts carry it";
        auto cm = [](int32_t v) { return static_cast<int32_t>(int64_t{v} * 100 / 65536); };
        const int32_t ax = cm(top.x), ay = cm(top.y), az = cm(top.z);
        const std::vector<bool> hud = hudPixelsAtEveryHealth();
        const Surface& s = gGame->frameSurface;
        auto inView = [&](const Rect& r) { return r.x0 >= 0 && r.y0 >= 0 && r.x1 < s.width && r.y1 < s.height; };
        int32_t west = INT32_MIN, east = INT32_MAX, south = INT32_MIN;
        for (const SampleWall& w : sampleTownWalls(gGame->currentLevel)) {
            if (w.nx > 0) west = w.x1;
            if (w.nx < 0) east = w.x0;
            if (w.ny > 0) south = w.y1;
        }
        // 180 faces north; the steps are tenths of the way per axis.
        struct Way {
            int32_t dx, dy;
            int16_t facing;
        };
        seen = 0;
        for (const Way way : {Way{0, -10, 180}, Way{-7, -7, 135}, Way{7, -7, 225}})
            for (int32_t d = 150; d <= 900; d += 50) {
                const int32_t x = ax + way.dx * d / 10, y = ay + way.dy * d / 10;
                if (x < west + 50 || x > east - 50 || y < south + 50) continue;
                SCOPED_TRACE(testing::Message() << "the hero at " << x << ", " << y << " facing " << way.facing);
                if (!level().hero || level().hero->state >= HeroDying) loadAgain();
                ASSERT_FALSE(HasFatalFailure());
                faceHero(way.facing);
                teleportHero(x, y, 0);
                ASSERT_FALSE(HasFatalFailure());
                for (int32_t& v : level().hero->velocity) v = 0;
                // Long enough for the camera to settle behind him; a notice
                // that shows on the way is taken as read.
                for (int f = 0; f < 60; f++) {
                    level().messageBoxState = 0;
                    playFrame();
                }
                const Hero& h = *level().hero;
                ASSERT_TRUE(std::abs(h.x - x) <= 5 && std::abs(h.y - y) <= 5) << "he stands where he was put";
                ASSERT_EQ(h.state, HeroStand);
                seen++;
                // The top and the knot round it.
                CollisionBox binding = *gallows.arm;
                binding.minX = top.x - knot * 65536 / 100, binding.maxX = top.x + knot * 65536 / 100;
                binding.minY = top.y - knot * 65536 / 100, binding.maxY = top.y + knot * 65536 / 100;
                const Rect bound = onScreen(binding, top.z, gallows.arm->maxZ);
                bool shown = inView(bound) && pixelsIn(hud, bound) == 0;
                std::string where = "the top at " + text(bound);
                // Or, with a post on the screen apart from what hangs, some
                // of the timber from the top to that post's top: the arm to
                // the beam by the wall, then the beam.
                int32_t rx = 0, ry = 0;
                level().renderer->worldToScreen(ax, ay, az - 100, &rx, &ry);
                const CollisionBox& arm = *gallows.arm;
                for (const CollisionBox* post : gallows.posts) {
                    const Rect whole = onScreen(*post, post->minZ, post->maxZ);
                    const bool apart = whole.x1 + 8 <= rx || rx + 8 <= whole.x0;
                    const bool onIt = whole.x1 >= 0 && whole.x0 < s.width;
                    where += ", a post at " + text(whole) + (apart ? "" : " beside what hangs") + (onIt ? "" : " out of view");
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
    }
};

TEST_F(SampleGallowsTest, FromEveryDistanceTheRopesTopOrAPostItHangsFromShowsClearOfTheHud) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(level().listCounts[kListRopes], 1);
    // The lashing of rope that binds it to the arm.
    int32_t seen = 0;
    expectTheGallowsShown(static_cast<Rope*>(level().lists[kListRopes][0])->anchor, 12, seen);
    EXPECT_EQ(seen, 3 * 16);
}

TEST_F(SampleGallowsTest, FromEveryDistanceThePendulumsTopOrAPostItHangsFromShowsClearOfTheHud) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(level().listCounts[kListPendulums], 1);
    // The iron hook its chain hangs from. Near the east wall the slant from
    // the south-east ends at the wall.
    int32_t seen = 0;
    expectTheGallowsShown(static_cast<Pendulum*>(level().lists[kListPendulums][0])->pivot, 4, seen);
    EXPECT_GE(seen, 2 * 16 + 8);
}

}  // namespace
