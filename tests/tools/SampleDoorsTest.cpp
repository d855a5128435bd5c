// The doors into the mini-game levels as a player meets them in level 2's
// last mission: under each mark over a zone that leads into a mini-game
// level a door the level draws stands on the ground against the north
// wall, its zone in front of it; walking north into the zone from the
// square in front, over coins that lie on the way, leads into that level,
// the door stopping nobody on the way. In every mission of both levels
// each door shows on the screen under the game's own camera from the
// mission's start, from mid-way to it and from 10 m and 3 m in front of it,
// its leaf whole.
#include "tests/tools/SampleStandsFixture.h"

#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"

#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "frontend/Progress.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "graphics/scene/ModelObject.h"
#include "level/data/LevelItem.h"
#include "level/data/LevelScript.h"
#include "level/triggers/TriggerZones.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace {

class SampleDoorsTest : public SampleStandsFixture {
protected:
    static constexpr int32_t kMission = kSampleLevelMissions - 1;

    // A zone that leads into a mini-game level, and that level.
    struct DoorZone {
        LevelItem zone;
        int32_t leadsTo = -1;
    };
    // A door the level draws: its prop and the extent of its faces in the
    // world (world units).
    struct Door {
        int32_t prop = -1;
        int32_t min[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, max[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    };

    void playTheMission() {
        startLevel(2, kMission);
        ASSERT_FALSE(HasFatalFailure());
        expectPlaying(2, kMission);
    }
    // The mission's zones whose script leaves for a mini-game level, west
    // to east. (Copies: a mission started again holds its items anew.)
    std::vector<DoorZone> doorZones() {
        std::vector<DoorZone> zones;
        for (int32_t i = 0; i < level().levelData.itemCount; i++) {
            const LevelItem& item = level().levelData.items[i];
            const LevelScript* script = item.type == kTriggerZoneType ? level().levelData.findScript(0, item.script) : nullptr;
            if (!script || script->commandCount < 1 || script->commands[0].opcode != kOpLeaveLevel) continue;
            const int32_t to = script->commands[0].arguments[0];
            if (to != kSampleInterrogationLevel && to != kSampleUncoverLevel) continue;
            zones.push_back({item, to});
        }
        std::sort(zones.begin(), zones.end(), [](const DoorZone& a, const DoorZone& b) { return a.zone.x < b.zone.x; });
        return zones;
    }
    // The level's props of the doors' model and where their triangles lie,
    // west to east.
    std::vector<Door> doors() {
        std::vector<Door> found;
        for (int32_t i = 0; level().levelProps && i < level().levelPropCount; i++) {
            const ModelObject* prop = level().levelProps[i];
            if (!prop || (prop->idWord & 0xFFFF) != kSampleDoorModel) continue;
            const Box box = propBox(i);
            Door d;
            d.prop = i;
            std::copy(box.min, box.min + 3, d.min);
            std::copy(box.max, box.max + 3, d.max);
            found.push_back(d);
        }
        std::sort(found.begin(), found.end(), [](const Door& a, const Door& b) { return a.min[0] < b.min[0]; });
        return found;
    }
    // The door standing under a zone's mark, or null.
    static const Door* doorUnder(const std::vector<Door>& list, const Vec3& mark) {
        for (const Door& d : list)
            if (d.min[0] <= mark.x && mark.x <= d.max[0] && d.min[1] > mark.y) return &d;
        return nullptr;
    }
    // The coins in play or waiting to come into play on the strip of the
    // square from `depth` in front of a door up to it.
    int32_t coinsBefore(const Door& d, int32_t depth) {
        auto before = [&](int32_t x, int32_t y) { return x >= d.min[0] && x <= d.max[0] && y >= d.min[1] - depth && y < d.min[1]; };
        const PropPool& pool = *level().propPool;
        int32_t coins = 0;
        for (int32_t i = kPoolCollectibleFirst; i < kPoolCollectibleFirst + kPoolCollectibleCount; i++)
            coins += pool.props[i].isLive() && before(pool.props[i].x, pool.props[i].y);
        for (int32_t i = 0; i < pool.pendingCount; i++) coins += pool.pending[i].pending && before(pool.pending[i].x, pool.pending[i].y);
        return coins;
    }
    // A door's leaf on the screen: the rectangle inside the four corners of
    // its face, the face that draws its texture, less its outline.
    Rect leafOnScreen(int32_t prop) {
        const Box leaf = propBox(prop, [](uint16_t material) { return material == kDoorTexture; });
        int32_t x[4], y[4];  // corner c: bit 0 its east side, bit 1 its top
        for (int c = 0; c < 4; c++)
            level().renderer->worldToScreen(leaf.max[0] * (c & 1) + leaf.min[0] * (1 - (c & 1)), leaf.min[1],
                                            leaf.max[2] * (c >> 1) + leaf.min[2] * (1 - (c >> 1)), &x[c], &y[c]);
        Rect r;
        r.x0 = std::max(x[0], x[2]) + 1, r.x1 = std::min(x[1], x[3]) - 1;
        r.y0 = std::max(y[2], y[3]) + 1, r.y1 = std::min(y[0], y[1]) - 1;
        return r;
    }
    // From where the camera stands now, the door in view, a good part of
    // it showing, and its leaf whole. The door shows where the frame as the
    // game draws it differs from the frame drawn without it. Its leaf is
    // whole as what stands against the walls is, only more strictly: every
    // pixel of the leaf's rectangle on the screen but those of the
    // heads-up display, not only those the door draws, is the colour the
    // door gives it drawn alone among the level's props, not only without
    // the walls.
    void expectWholeInView(const Door& door) {
        const Rect r = boxOnScreen(door.min[0], door.min[1], door.min[2], door.max[0], door.max[1], door.max[2]);
        const Surface& s = gGame->frameSurface;
        EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 < s.width && r.y1 < s.height)
            << "in view: " << r.x0 << ".." << r.x1 << ", " << r.y0 << ".." << r.y1;
        const Rect leaf = leafOnScreen(door.prop);
        std::vector<uint8_t> leafPixels = pixelsOf(leaf);
        const std::vector<bool> hud = hudPixels();
        for (size_t i = 0; i < leafPixels.size(); i++) leafPixels[i] = leafPixels[i] && !hud[i];
        const int32_t prop = door.prop;
        const std::vector<Drawing> d = drawings({[](int32_t) { return true; }, [prop](int32_t i) { return i != prop; },
                                                 [prop](int32_t i) { return i == prop; }});
        const Drawing &drawn = d[0], &withoutIt = d[1], &alone = d[2];
        const int32_t area = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1), shown = differenceIn(pixelsOf(r), drawn, withoutIt).differ;
        EXPECT_GE(2 * shown, area) << shown << " of the " << area << " pixels of its rectangle at " << r.x0 << ".." << r.x1 << ", " << r.y0
                                   << ".." << r.y1;
        const Difference notItsOwn = differenceIn(leafPixels, drawn, alone);
        EXPECT_GT(notItsOwn.count, 0) << "the leaf in view";
        EXPECT_EQ(notItsOwn.differ, 0) << "of the " << notItsOwn.count << " pixels of the leaf at " << leaf.x0 << ".." << leaf.x1 << ", "
                                       << leaf.y0 << ".." << leaf.y1 << ", " << notItsOwn.differ << " not the door's own, in "
                                       << notItsOwn.at.x0 << ".." << notItsOwn.at.x1 << ", " << notItsOwn.at.y0 << ".." << notItsOwn.at.y1;
    }
};

// Each mark over a zone into a mini-game level stands over a door: one of
// the doors' model, standing on the ground with its back to the north
// wall's face, across the mark; its zone lies straight in front of it and
// reaches it. The player walks north at it from 5 m out on the square,
// where coins lie on his way: he picks them up, goes into the zone and on
// into its level, the door stopping him at no point short of the zone.
TEST_F(SampleDoorsTest, UnderEachDoorsMarkADoorStandsAgainstTheWallWithItsZoneInFront) {
    playTheMission();
    ASSERT_FALSE(HasFatalFailure());
    int32_t northFace = INT32_MAX;
    for (const SampleWall& w : sampleTownWalls(2))
        if (w.ny < 0) northFace = w.y0;
    const std::vector<DoorZone> zones = doorZones();
    ASSERT_EQ(zones.size(), 2u) << "one zone into each mini-game level";
    EXPECT_NE(zones[0].leadsTo, zones[1].leadsTo);
    for (size_t k = 0; k < zones.size(); k++) {
        SCOPED_TRACE(testing::Message() << "the zone into level " << zones[k].leadsTo);
        if (k > 0) {
            // The mission again, as from the main menu.
            gGame->leaveLevel();
            ASSERT_NE(MainMenuScreen::returnTo(gGame), nullptr);
            run(3, kFrameMs);
            startMission(2, kMission);
            expectPlaying(2, kMission);
            ASSERT_FALSE(HasFatalFailure());
        }
        const LevelItem& zone = zones[k].zone;
        const int32_t mark = markOver(zone.x, zone.y);
        ASSERT_GE(mark, 0) << "a mark over the zone";
        const std::vector<Door> list = doors();
        const Door* door = doorUnder(list, level().objectiveTargetPoints[mark]);
        ASSERT_NE(door, nullptr) << "a door under the mark over " << zone.x << ", " << zone.y;
        EXPECT_EQ(door->min[2], 0) << "on the ground";
        EXPECT_GE(door->max[2], 200) << "as tall as a door";
        EXPECT_LE(std::abs(door->max[1] - northFace), 2) << "its back against the north wall";
        EXPECT_LE(door->max[1] - door->min[1], 40) << "shallow";
        // The zone straight in front of it, reaching it.
        EXPECT_GT(zone.x, door->min[0]);
        EXPECT_LT(zone.x, door->max[0]);
        EXPECT_LT(zone.y, door->min[1]);
        EXPECT_TRUE(hitTestShape(zone.x, door->min[1] - 5, zone, 0)) << "the zone reaches the door's face";

        // Walking at it from the square in front.
        const int32_t y0 = door->min[1] - 500;
        teleportHero(zone.x, y0, 0);
        ASSERT_FALSE(HasFatalFailure());
        faceHero(180);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 3; f++) playFrame();
        EXPECT_FALSE(hitTestShape(hero()->x, hero()->y, zone, 0)) << "he starts outside the zone";
        EXPECT_GE(coinsBefore(*door, 500), 1) << "coins on the way";
        const uint16_t coins = gGame->progress->currency;
        keyDown(kUpKey);
        int32_t lastY = hero()->y;
        for (int f = 0; f < 120 && onTop<GameplayScreen>() && level().levelEndCode == 0 && !HasFatalFailure(); f++) {
            level().messageBoxState = 0;
            lastY = hero()->y;
            playFrame();
        }
        keyUp(kUpKey);
        ASSERT_NE(level().levelEndCode, 0) << "he stopped at " << hero()->x << ", " << hero()->y << " before the zone";
        EXPECT_LT(lastY, door->min[1]) << "in front of the door";
        EXPECT_GT(gGame->progress->currency, coins) << "he picked up the coins on the way";
        playOutTheLevelEnd<LoadingScreen>();
        ASSERT_FALSE(HasFatalFailure());
        if (zones[k].leadsTo == kSampleInterrogationLevel)
            runUntil<InterrogationScreen>(80);
        else
            runUntil<UncoverScreen>(80);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(gGame->currentLevel, zones[k].leadsTo);
    }
}

// Each door under the camera as it settles behind the hero, in every
// mission of both levels, from the stands that what stands against the
// walls is seen from: from the mission's start, where he first sees them,
// and from mid-way to each, 10 m and 3 m in front of it, facing it, a good
// part of it shows, clear of the heads-up display and of whatever stands
// before it, and its leaf shows whole: every pixel of the leaf's rectangle
// on the screen but its outline and the heads-up display is the door's
// own, none of it the wall behind.
TEST_F(SampleDoorsTest, EachDoorShowsItsWholeLeafFromTheStartMidwayNearAndFar) {
    inEveryMission([&] {
        const std::vector<Door> list = doors();
        ASSERT_EQ(list.size(), std::size(kSampleDoorX));
        // Each with its back to the north wall, facing south.
        std::vector<Standing> facing;
        for (const Door& door : list) facing.push_back({door.prop, propBox(door.prop), 0, -1});
        for (const Stand& stand : standsBefore(facing)) {
            goTo(stand);
            ASSERT_FALSE(HasFatalFailure());
            for (size_t k = 0; k < list.size(); k++) {
                if (stand.prop >= 0 && stand.prop != list[k].prop) continue;
                SCOPED_TRACE(testing::Message() << "door " << k << " from " << stand.where);
                expectWholeInView(list[k]);
                if (stand.away == 300 && gGame->currentLevel == 2 && gGame->currentMission == kMission)
                    saveDisplay(("sample_door_" + std::to_string(k) + ".bmp").c_str());
            }
        }
    });
}

}  // namespace
