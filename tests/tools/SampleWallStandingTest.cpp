// What stands against the town's walls as a player meets it in every
// mission of both levels: the doors, the ledge walls and the gallows'
// posts, beams and arms, each a prop of the level within a hand's breadth
// of a wall's face. Under the game's own camera, from the mission's start,
// from mid-way to it and from 3 m in front of it, each shows whole: every
// pixel it shows in the frame drawn without the walls, but its outline,
// shows the same with them, none of a wall behind coming through it.
#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleMissions.h"

#include <string>
#include <vector>

namespace {

class SampleWallStandingTest : public SamplePlayFixture {
protected:
    // How near to a wall's face a prop's back stands against it.
    static constexpr int32_t kAgainst = 15;

    // A prop against a wall, and the way the wall's face looks.
    struct Standing {
        int32_t prop;
        Box box;
        int8_t nx, ny;
    };

    std::string nameOf(const Standing& s) {
        return "model " + std::to_string(level().levelProps[s.prop]->idWord & 0xFFFF) + " at " +
               std::to_string((s.box.min[0] + s.box.max[0]) / 2) + ", " + std::to_string((s.box.min[1] + s.box.max[1]) / 2);
    }
    static bool isWall(const Box& b, const std::vector<SampleWall>& walls) {
        for (const SampleWall& w : walls)
            if (b.min[0] >= w.x0 && b.max[0] <= w.x1 && b.min[1] >= w.y0 && b.max[1] <= w.y1) return true;
        return false;
    }
    // The level's props that stand over the ground before a wall's face,
    // their backs within kAgainst of it, and what of the walls they face.
    std::vector<Standing> againstTheWalls(const std::vector<SampleWall>& walls) {
        std::vector<Standing> found;
        for (int32_t i = 0; i < level().levelPropCount; i++) {
            if (!level().levelProps[i]) continue;
            const Box b = propBox(i);
            if (b.min[0] > b.max[0] || b.max[2] <= 0 || isWall(b, walls)) continue;
            for (const SampleWall& w : walls) {
                // The gap between the face and the prop's back, and whether it
                // stands before the face's length.
                const int32_t gap = w.ny < 0 ? w.y0 - b.max[1] : w.ny > 0 ? b.min[1] - w.y1 : w.nx > 0 ? b.min[0] - w.x1 : w.x0 - b.max[0];
                const bool before = w.ny != 0 ? b.max[0] > w.x0 && b.min[0] < w.x1 : b.max[1] > w.y0 && b.min[1] < w.y1;
                if (gap >= 0 && gap <= kAgainst && before) {
                    found.push_back({i, b, w.nx, w.ny});
                    break;
                }
            }
        }
        return found;
    }

    // Where the hero stands 3 m before a prop's front, in the middle of it,
    // and the way he faces it (180 north, 90 east).
    static void before(const Standing& s, int32_t& x, int32_t& y, int16_t& facing) {
        x = s.ny != 0 ? (s.box.min[0] + s.box.max[0]) / 2 : s.nx > 0 ? s.box.max[0] + 300 : s.box.min[0] - 300;
        y = s.nx != 0 ? (s.box.min[1] + s.box.max[1]) / 2 : s.ny > 0 ? s.box.max[1] + 300 : s.box.min[1] - 300;
        facing = s.ny < 0 ? 180 : s.ny > 0 ? 0 : s.nx < 0 ? 90 : 270;
    }

    // From where the camera stands now, each of `props` shows whole: of
    // the pixels it changes in the frame drawn without the walls, those
    // whose eight neighbours it changes too show the same with the walls
    // drawn. The frames are drawn without advancing the level, those with
    // and without the walls once before and once after the others; pixels
    // that differ between the two are left out. Of `shows`, each prop in
    // view shows something inside its outline.
    void expectShownWhole(const std::vector<Standing>& props, const std::vector<SampleWall>& walls, const char* where,
                          const std::vector<int32_t>& shows) {
        std::vector<bool> wall(static_cast<size_t>(level().levelPropCount));
        for (int32_t i = 0; i < level().levelPropCount; i++) wall[static_cast<size_t>(i)] = level().levelProps[i] && isWall(propBox(i), walls);
        auto noWalls = [&](int32_t i) { return !wall[static_cast<size_t>(i)]; };
        const std::vector<uint16_t> drawn = frameDrawing([](int32_t) { return true; }), bare = frameDrawing(noWalls);
        std::vector<std::vector<uint16_t>> without;
        for (const Standing& s : props) without.push_back(frameDrawing([&](int32_t i) { return noWalls(i) && i != s.prop; }));
        const std::vector<uint16_t> drawnAgain = frameDrawing([](int32_t) { return true; }), bareAgain = frameDrawing(noWalls);
        const Surface& surface = gGame->frameSurface;
        const int32_t w = surface.width, h = surface.height;
        for (size_t k = 0; k < props.size(); k++) {
            SCOPED_TRACE(testing::Message() << nameOf(props[k]) << " from " << where);
            auto its = [&](int32_t x, int32_t y) {
                if (x < 0 || y < 0 || x >= w || y >= h) return false;
                const size_t i = static_cast<size_t>(y * w + x);
                return bare[i] != without[k][i] && bare[i] == bareAgain[i] && drawn[i] == drawnAgain[i];
            };
            int32_t inside = 0, lost = 0;
            Rect at;
            for (int32_t y = 0; y < h; y++)
                for (int32_t x = 0; x < w; x++) {
                    bool whole = its(x, y);
                    for (int32_t d = 0; d < 9 && whole; d++) whole = its(x + d % 3 - 1, y + d / 3 - 1);
                    if (!whole) continue;
                    inside++;
                    if (drawn[static_cast<size_t>(y * w + x)] == bare[static_cast<size_t>(y * w + x)]) continue;
                    lost++;
                    at.x0 = std::min(at.x0, x), at.x1 = std::max(at.x1, x);
                    at.y0 = std::min(at.y0, y), at.y1 = std::max(at.y1, y);
                }
            EXPECT_EQ(lost, 0) << "of the " << inside << " pixels inside its outline, the walls take " << lost << " in " << at.x0 << ".."
                               << at.x1 << ", " << at.y0 << ".." << at.y1;
            const Box& b = props[k].box;
            const Rect r = boxOnScreen(b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]);
            const bool inView = r.x1 >= 0 && r.x0 < w && r.y1 >= 0 && r.y0 < h;
            if (inView && std::find(shows.begin(), shows.end(), props[k].prop) != shows.end()) {
                EXPECT_GT(inside, 0) << "it shows at " << r.x0 << ".." << r.x1 << ", " << r.y0 << ".." << r.y1;
            }
        }
    }
};

// The table of what stands against the walls and the places the camera
// shows it from: the start of every mission, and for each of them mid-way
// from there and 3 m before it, the hero facing it.
TEST_F(SampleWallStandingTest, WhatStandsAgainstAWallShowsWholeFromTheStartMidwayAndClose) {
    inEveryMission([&] {
        const std::vector<SampleWall> walls = sampleTownWalls(gGame->currentLevel);
        const std::vector<Standing> props = againstTheWalls(walls);
        // The two doors, the ledge walls, the posts and arms of the hook's
        // two gallows, the rope's posts and its beam with the arm, and the
        // pendulum's gallows.
        ASSERT_GE(props.size(), 2u + 1u + 2u * 2u + 2u + 1u);
        const int32_t startX = hero()->x, startY = hero()->y;
        letTheCameraSettle();
        expectShownWhole(props, walls, "the start", {});
        for (const Standing& s : props) {
            int32_t x = 0, y = 0;
            int16_t facing = 0;
            before(s, x, y, facing);
            for (const bool midway : {true, false}) {
                standFacing(midway ? (startX + x) / 2 : x, midway ? (startY + y) / 2 : y, facing);
                ASSERT_FALSE(HasFatalFailure());
                expectShownWhole(props, walls, midway ? "mid-way" : "3 m before it", {s.prop});
            }
        }
    });
}

}  // namespace
