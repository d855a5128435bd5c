// What stands with its back on the town's walls, the stands the game's
// camera looks at it from, and the one comparison both the doors' and the
// walls' checks make there: the frame as the game draws it against a frame
// drawn without some of the level's props.
#pragma once

#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleMissions.h"

#include <functional>
#include <string>
#include <vector>

class SampleStandsFixture : public SamplePlayFixture {
protected:
    // How near to a wall's face a prop's back stands against it.
    static constexpr int32_t kAgainst = 15;

    // A prop against a wall, and the way the wall's face looks.
    struct Standing {
        int32_t prop;
        Box box;
        int8_t nx, ny;
    };

    std::string nameOf(int32_t prop) {
        const Box b = propBox(prop);
        return "model " + std::to_string(level().levelProps[prop]->idWord & 0xFFFF) + " at " + std::to_string((b.min[0] + b.max[0]) / 2) +
               ", " + std::to_string((b.min[1] + b.max[1]) / 2);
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

    // A place the camera looks from, settled behind the hero standing there
    // still: the mission's start (no prop), or before a prop against a wall,
    // facing it (180 north, 90 east).
    struct Stand {
        std::string where;
        int32_t prop = -1;
        int32_t away = 0;  // in front of the prop; 0 at the start and mid-way
        int32_t x = 0, y = 0;
        int16_t facing = 0;
    };
    // The stands that what stands against the walls is seen from: first the
    // mission's start, where the hero is now; then before each of `props`,
    // mid-way from the start to 3 m in front of its middle, 10 m and 3 m in
    // front of it.
    std::vector<Stand> standsBefore(const std::vector<Standing>& props) {
        const int32_t startX = hero()->x, startY = hero()->y;
        std::vector<Stand> stands = {{"the start", -1, 0, startX, startY, 0}};
        for (const Standing& s : props) {
            auto away = [&](const char* where, int32_t d) {
                const Box& b = s.box;
                const int32_t x = s.ny != 0 ? (b.min[0] + b.max[0]) / 2 : s.nx > 0 ? b.max[0] + d : b.min[0] - d;
                const int32_t y = s.nx != 0 ? (b.min[1] + b.max[1]) / 2 : s.ny > 0 ? b.max[1] + d : b.min[1] - d;
                const int16_t facing = s.ny < 0 ? 180 : s.ny > 0 ? 0 : s.nx < 0 ? 90 : 270;
                return Stand{std::string(where) + " before " + nameOf(s.prop), s.prop, d, x, y, facing};
            };
            Stand midway = away("mid-way", 300);
            midway.away = 0, midway.x = (startX + midway.x) / 2, midway.y = (startY + midway.y) / 2;
            stands.insert(stands.end(), {midway, away("10 m", 1000), away("3 m", 300)});
        }
        return stands;
    }
    // The hero at a stand and the camera settled behind him; at the start,
    // which comes first, he is there already.
    void goTo(const Stand& stand) {
        if (stand.prop < 0) return letTheCameraSettle();
        standFacing(stand.x, stand.y, stand.facing);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(level().hero->state, HeroStand);
    }

    // A frame drawn twice from where the camera stands now.
    struct Drawing {
        std::vector<uint16_t> once, again;
    };
    // The frames each of `kinds` draws (with the level's props it takes),
    // without advancing the level: one round of them all, `between` (what
    // else is drawn), then another, so that what changes from one drawing
    // to the next shows as a difference between the rounds.
    std::vector<Drawing> drawings(const std::vector<std::function<bool(int32_t prop)>>& kinds, const std::function<void()>& between = {}) {
        std::vector<Drawing> d(kinds.size());
        for (size_t k = 0; k < kinds.size(); k++) d[k].once = frameDrawing(kinds[k]);
        if (between) between();
        for (size_t k = 0; k < kinds.size(); k++) d[k].again = frameDrawing(kinds[k]);
        return d;
    }
    // Of the pixels `region` (a mask of the frame) marks that `frame` and
    // `reference` each draw alike in both rounds, how many there are and
    // how many the two show otherwise, and where those lie.
    struct Difference {
        int32_t count = 0, differ = 0;
        Rect at;
    };
    static Difference differenceIn(const std::vector<uint8_t>& region, const Drawing& frame, const Drawing& reference) {
        const int32_t w = gGame->frameSurface.width, h = gGame->frameSurface.height;
        const uint16_t *f = frame.once.data(), *fAgain = frame.again.data(), *r = reference.once.data(), *rAgain = reference.again.data();
        const uint8_t* in = region.data();
        Difference d;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                const int32_t i = y * w + x;
                if (!in[i] || f[i] != fAgain[i] || r[i] != rAgain[i]) continue;
                d.count++;
                if (f[i] == r[i]) continue;
                d.differ++;
                d.at.x0 = std::min(d.at.x0, x), d.at.x1 = std::max(d.at.x1, x);
                d.at.y0 = std::min(d.at.y0, y), d.at.y1 = std::max(d.at.y1, y);
            }
        return d;
    }
    // The pixels of a rectangle of the screen, a mask of the frame.
    static std::vector<uint8_t> pixelsOf(const Rect& r) {
        const int32_t w = gGame->frameSurface.width, h = gGame->frameSurface.height;
        std::vector<uint8_t> in(static_cast<size_t>(w * h));
        for (int32_t y = std::max(r.y0, 0); y <= std::min(r.y1, h - 1); y++)
            for (int32_t x = std::max(r.x0, 0); x <= std::min(r.x1, w - 1); x++) in[static_cast<size_t>(y * w + x)] = 1;
        return in;
    }
};
