// The missions' coins: rows along the way the missions lead, evenly
// spaced from the start to the end zone over the steps and the terrace,
// each standing on what is under it. A row keeps a little to the right of
// the way, so that the camera behind the hero sees it run on beside him
// rather than hidden behind him.
#include "tools/sampledata/SampleMissions.h"

#include <algorithm>
#include <cmath>

namespace {

// Coins a mission places. The pool of pending coins holds 50 a mission:
// with the 4 of the props' lane and the rows others lay along the beam and
// to level 2's doors, the most that leaves room for.
constexpr int32_t kCoinsAMission = 38;
constexpr int32_t kCoinsBesideTheDoors = 32;
// A coin stands where the ground is level this far round it, so that it
// neither sinks into a step's edge nor hangs over one.
constexpr int kLevelAround = 40;
// How far on a coin is moved at a time to find level ground.
constexpr double kNudge = 10;
// No coin lies within the hero's reach of the mission's start, where he
// would take it before he has taken a step, nor of its end zone's middle:
// the row starts a few steps ahead of him and ends before the end zone.
constexpr double kClearOfTheEnds = 350;
// How far right of the way the row runs.
constexpr double kBeside = 100;
// Closer than this a single row would run together into a bar: the coins
// take turns either side of the way, a row each side of it.
constexpr double kOneRowSpacing = 90;
// Where the way to a goal comes back over the way to one before, the row
// laid there already serves it.
constexpr double kSameWay = 100;

bool levelAround(int16_t x, int16_t y) {
    const int16_t h = sampleTownGround(x, y);
    if (h < 0) return false;
    for (const auto& [dx, dy] : {std::pair{kLevelAround, 0}, {-kLevelAround, 0}, {0, kLevelAround}, {0, -kLevelAround}})
        if (sampleTownGround(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy)) != h) return false;
    return true;
}

// The way in level 1's square: the routes of the goals a row leads to, one
// after the other.
std::vector<std::vector<SamplePoint>> theWay(int32_t level, int32_t mission) {
    const SampleOffset at = sampleLevelOffset(level);
    std::vector<SampleEndZone> doors;
    for (const SampleMiniGameDoor& door : sampleMiniGameDoors(level, mission)) doors.push_back(door.zone);
    std::vector<std::vector<SamplePoint>> way;
    for (const SampleGoal& goal : sampleGoals(level, mission)) {
        const bool door = std::any_of(doors.begin(), doors.end(),
                                      [&](const SampleEndZone& d) { return d.x == goal.zone.x && d.y == goal.zone.y; });
        if (door) continue;
        std::vector<SamplePoint> route = goal.route;
        for (SamplePoint& p : route) {
            p.x = static_cast<int16_t>(p.x - at.x);
            p.y = static_cast<int16_t>(p.y - at.y);
        }
        way.push_back(route);
    }
    return way;
}

double lengthOf(const std::vector<std::vector<SamplePoint>>& way) {
    double length = 0;
    for (const std::vector<SamplePoint>& route : way)
        for (size_t i = 1; i < route.size(); i++) length += std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
    return length;
}

double distanceToSegment(double x, double y, const SamplePoint& a, const SamplePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

bool onAnEarlierRoute(const std::vector<std::vector<SamplePoint>>& way, size_t route, double x, double y) {
    for (size_t r = 0; r < route; r++)
        for (size_t i = 1; i < way[r].size(); i++)
            if (distanceToSegment(x, y, way[r][i - 1], way[r][i]) < kSameWay) return true;
    return false;
}

// Coins every `spacing` along the way from one spacing past its start,
// each beside it and moved on to where the ground is level, but none
// where the way goes back over itself or near its ends.
std::vector<SamplePoint> laid(const std::vector<std::vector<SamplePoint>>& way, double spacing) {
    std::vector<SamplePoint> coins;
    const SamplePoint& first = way.front().front();
    const SamplePoint& last = way.back().back();
    double next = spacing;
    double walked = 0;
    for (size_t r = 0; r < way.size(); r++) {
        const std::vector<SamplePoint>& route = way[r];
        for (size_t i = 1; i < route.size(); i++) {
            const double dx = route[i].x - route[i - 1].x, dy = route[i].y - route[i - 1].y;
            const double length = std::hypot(dx, dy);
            for (; next <= walked + length; next += spacing) {
                for (double along = next - walked; along <= length; along += kNudge) {
                    const double wx = route[i - 1].x + dx * along / length, wy = route[i - 1].y + dy * along / length;
                    if (onAnEarlierRoute(way, r, wx, wy) || std::hypot(first.x - wx, first.y - wy) < kClearOfTheEnds ||
                        std::hypot(last.x - wx, last.y - wy) < kClearOfTheEnds)
                        break;
                    // Right of the way as he goes along it, or by turns either side.
                    const double side = spacing >= kOneRowSpacing || coins.size() % 2 == 0 ? kBeside : -kBeside;
                    const auto x = static_cast<int16_t>(std::lround(wx + side * dy / length));
                    const auto y = static_cast<int16_t>(std::lround(wy - side * dx / length));
                    if (!levelAround(x, y)) continue;
                    // Moved on past uneven ground, it may meet the one before.
                    const auto near = [&](const SamplePoint& c) { return std::hypot(c.x - x, c.y - y) <= spacing / 2; };
                    if (std::none_of(coins.end() - std::min<ptrdiff_t>(2, std::ssize(coins)), coins.end(), near))
                        coins.push_back({x, y, sampleTownGround(x, y)});
                    break;
                }
            }
            walked += length;
        }
    }
    return coins;
}

}  // namespace

std::vector<SamplePoint> sampleCoins(int32_t level, int32_t mission) {
    const size_t count = static_cast<size_t>(sampleMiniGameDoors(level, mission).empty() ? kCoinsAMission : kCoinsBesideTheDoors);
    const std::vector<std::vector<SamplePoint>> way = theWay(level, mission);
    // The widest spacing that lays the count, over the stretches not left
    // bare.
    std::vector<SamplePoint> coins;
    for (double spacing = 2 * lengthOf(way) / static_cast<double>(count); spacing > 10 && coins.size() < count; spacing *= 0.99)
        coins = laid(way, spacing);
    coins.resize(std::min(coins.size(), count));
    const SampleOffset at = sampleLevelOffset(level);
    for (SamplePoint& c : coins) {
        c.x = static_cast<int16_t>(c.x + at.x);
        c.y = static_cast<int16_t>(c.y + at.y);
    }
    return coins;
}
