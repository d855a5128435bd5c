// What stands against the town's walls as a player meets it in every
// mission of both levels: the doors, the ledge walls and the gallows'
// posts, beams and arms, each a prop of the level within a hand's breadth
// of a wall's face. Under the game's own camera, from the mission's start,
// from mid-way to it and from 10 m and 3 m in front of it, each shows whole:
// every pixel it shows in the frame drawn without the walls, but its
// outline, shows the same with them, none of a wall behind coming through
// it.
#include "tests/tools/SampleStandsFixture.h"

#include "tools/sampledata/SampleMissions.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SampleWallStandingTest : public SampleStandsFixture {
protected:
    // From where the camera stands now, each of `props` shows whole: of
    // the pixels it changes in the frame drawn without the walls, those
    // whose eight neighbours it changes too show the same with the walls
    // drawn. The prop the hero stands before, if it is in view, shows
    // something inside its outline.
    void expectShownWhole(const std::vector<Standing>& props, const std::vector<SampleWall>& walls, const Stand& stand) {
        std::vector<uint8_t> wall(static_cast<size_t>(level().levelPropCount));
        for (int32_t i = 0; i < level().levelPropCount; i++) wall[static_cast<size_t>(i)] = level().levelProps[i] && isWall(propBox(i), walls);
        auto noWalls = [&](int32_t i) { return !wall[static_cast<size_t>(i)]; };
        std::vector<std::vector<uint16_t>> without;
        const std::vector<Drawing> d = drawings({[](int32_t) { return true; }, noWalls}, [&] {
            for (const Standing& s : props) without.push_back(frameDrawing([&](int32_t i) { return noWalls(i) && i != s.prop; }));
        });
        const Drawing &drawn = d[0], &bare = d[1];
        const Surface& surface = gGame->frameSurface;
        const int32_t w = surface.width, h = surface.height;
        for (size_t k = 0; k < props.size(); k++) {
            SCOPED_TRACE(testing::Message() << nameOf(props[k].prop) << " from " << stand.where);
            // The pixels it changes, and of them those whose eight
            // neighbours it changes too.
            std::vector<uint8_t> changed(static_cast<size_t>(w * h));
            const uint16_t *with = bare.once.data(), *withoutIt = without[k].data();
            uint8_t* c = changed.data();
            for (int32_t i = 0; i < w * h; i++) c[i] = with[i] != withoutIt[i];
            std::vector<uint8_t> inside(static_cast<size_t>(w * h));
            uint8_t* in = inside.data();
            for (int32_t y = 1; y + 1 < h; y++)
                for (int32_t x = 1; x + 1 < w; x++) {
                    const int32_t i = y * w + x;
                    in[i] = c[i - w - 1] && c[i - w] && c[i - w + 1] && c[i - 1] && c[i] && c[i + 1] && c[i + w - 1] && c[i + w] && c[i + w + 1];
                }
            const Difference lost = differenceIn(inside, drawn, bare);
            EXPECT_EQ(lost.differ, 0) << "of the " << lost.count << " pixels inside its outline, the walls take " << lost.differ << " in "
                                      << lost.at.x0 << ".." << lost.at.x1 << ", " << lost.at.y0 << ".." << lost.at.y1;
            const Box& b = props[k].box;
            const Rect r = boxOnScreen(b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]);
            const bool inView = r.x1 >= 0 && r.x0 < w && r.y1 >= 0 && r.y0 < h;
            if (inView && props[k].prop == stand.prop) {
                EXPECT_GT(lost.count, 0) << "it shows at " << r.x0 << ".." << r.x1 << ", " << r.y0 << ".." << r.y1;
            }
        }
    }
};

// What stands against the walls, seen from the stands before each piece of
// it: the start of every mission, and mid-way from there, 10 m and 3 m
// before it, the hero facing it.
TEST_F(SampleWallStandingTest, WhatStandsAgainstAWallShowsWholeFromTheStartMidwayNearAndFar) {
    inEveryMission([&] {
        const std::vector<SampleWall> walls = sampleTownWalls(gGame->currentLevel);
        const std::vector<Standing> props = againstTheWalls(walls);
        // The two doors, the ledge walls, the posts and arms of the hook's
        // two gallows, the rope's posts and its beam with the arm, and the
        // pendulum's gallows.
        ASSERT_GE(props.size(), 2u + 1u + 2u * 2u + 2u + 1u);
        for (const Stand& stand : standsBefore(props)) {
            goTo(stand);
            ASSERT_FALSE(HasFatalFailure());
            expectShownWhole(props, walls, stand);
        }
    });
}

}  // namespace
