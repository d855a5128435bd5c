// The characters' senses and awareness: the sight arc and reach, hearing,
// the noises of the frame, the hearing rules with their forgetting, the
// watch mode's thresholds, the civilians' panic, the provocation, the alert
// of the levelled fighters and the marker search.
#include "tests/actors/npc/NpcFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace {

class NpcPerceptionTest : public NpcTest {
protected:
    void TearDown() override {
        level().levelData.items = nullptr;
        level().levelData.itemCount = 0;
        NpcTest::TearDown();
    }
    // A guard at the origin facing -y (heading 0), the hero far behind it.
    Npc* guard(int32_t type = 0) {
        Npc* npc = spawn(type, 0, 0, 0);
        npc->heading = 0;
        placeHero(0, 5000);
        hero().state = HeroStand;
        return npc;
    }
    void noise(int32_t kind, int32_t px, int32_t py, int32_t pz = 0) { level().alarm->addNoise(kind, px, py, pz); }
    // The heading whose facing lies `off` from the bearing to the point.
    static int32_t headingOff(int32_t px, int32_t py, int32_t off) { return (atan2Fixed(px, py) + 1024 - off) & 4095; }
    void useItems(std::vector<LevelItem> placed) {
        items = std::move(placed);
        level().levelData.items = items.data();
        level().levelData.itemCount = static_cast<int32_t>(items.size());
    }
    static LevelItem markerItem(int16_t x, int16_t y, uint32_t flags = 0) {
        LevelItem item{};
        item.type = 1;
        item.x = x;
        item.y = y;
        item.flags = flags;
        return item;
    }
    std::vector<LevelItem> items;
    std::vector<int16_t> links;
};

TEST_F(NpcPerceptionTest, SightArcReachAndHearing) {
    const struct {
        const char* what;
        int32_t px, py, pz, off, hearing;
        uint32_t watch;
        int32_t result;
    } cases[] = {
        {"straight ahead", 0, -500, 0, 0, 0, 0, 1},
        {"exactly a quarter turn aside", 200, 0, 0, 1024, 0, 0, 1},
        {"a quarter turn the other way", -200, 0, 0, -1024, 0, 0, 1},
        {"just past it, heard within 300", 200, 0, 0, 1025, 1, 0, 2},
        {"just past it, not listening", 200, 0, 0, 1025, 0, 0, 0},
        {"behind, 300 away, heard", 0, 300, 0, 2048, 1, 0, 2},
        {"behind, 301 away, not heard", 0, 301, 0, 2048, 1, 0, 0},
        {"behind beyond 300, heard in watch mode", 0, 500, 0, 2048, 1, kEntityWatching, 2},
        {"600 away is seen", 0, -600, 0, 0, 1, 0, 1},
        {"601 away is nothing", 0, -601, 0, 0, 1, 0, 0},
        {"601 away in watch mode", 0, -601, 0, 0, 1, kEntityWatching, 0},
        {"374 above", 0, -100, 374, 0, 1, 0, 1},
        {"375 above", 0, -100, 375, 0, 1, 0, 0},
        {"374 below", 0, -100, -374, 0, 1, 0, 1},
    };
    Npc* npc = guard();
    npc->drawnThisFrame = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        npc->flags = (npc->flags & ~kEntityWatching) | c.watch;
        npc->heading = headingOff(c.px, c.py, c.off);
        EXPECT_EQ(npc->perceive(c.px, c.py, c.pz, c.hearing), c.result);
    }
}

TEST_F(NpcPerceptionTest, AWatcherPerceivesOnlyWhileDrawnNearTheHero) {
    Npc* npc = guard();
    npc->flags |= kEntityWatching;
    for (const auto& [drawn, near, result] : {std::tuple{0, 1, 0}, std::tuple{1, 0, 0}, std::tuple{1, 1, 1}}) {
        npc->drawnThisFrame = static_cast<uint8_t>(drawn);
        npc->nearHero = static_cast<uint8_t>(near);
        EXPECT_EQ(npc->perceive(0, -100, 0, 1), result) << drawn << near;
    }
    // Far points are never perceived, however far the numbers go.
    EXPECT_EQ(npc->perceive(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 0, 1), 0);
}

TEST_F(NpcPerceptionTest, TheNoisesOfTheFrame) {
    const struct {
        const char* what;
        int32_t awareness, kind, py;
        int32_t after;
    } cases[] = {
        {"an alarmed guard sees a corpse", 2, 0, -200, 1},
        {"an unaware guard sees a corpse", 0, 0, -200, 1},
        {"a corpse behind it", 2, 0, 200, 2},
        {"a dying one makes the unaware suspicious", 0, 2, -200, 1},
        {"a dying one alarms the suspicious", 1, 2, -200, 2},
        {"a suspicious sound seen", 0, 3, -200, 1},
        {"a suspicious sound makes the suspicious alarmed", 1, 3, -200, 2},
        {"a struck character", 0, 4, -200, 2},
        {"a shout needs no sight", 0, 1, 200, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = guard();
        npc->awareness = c.awareness;
        level().alarm->count = 0;
        noise(c.kind, 0, c.py);
        // A hero in sight keeps the shout's alarm from being only heard.
        if (c.kind == 1) placeHero(0, -300);
        npc->scanNoises();
        EXPECT_EQ(npc->awareness, c.after);
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcPerceptionTest, HearingRulesAndForgetting) {
    // A walking hero in sight: rule 1 never grows suspicious of him, and the
    // guard forgets him after 40 ticks of walking though it sees him.
    Npc* npc = guard();
    npc->hearingRule = 1;
    npc->awareness = 1;
    placeHero(0, -300);
    hero().state = HeroWalk;
    for (int32_t t = 0; t < 40; t++) npc->scanNoises();
    EXPECT_EQ(npc->suspicion, 0);
    EXPECT_EQ(npc->awareness, 1);
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 0);
    EXPECT_EQ(npc->unseenTicks, 0);

    // Rule 2 grows suspicious of the walk and notices after 31 ticks.
    npc->hearingRule = 2;
    for (int32_t t = 0; t < 30; t++) npc->scanNoises();
    EXPECT_EQ(npc->suspicion, 30);
    EXPECT_EQ(npc->awareness, 0);
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 1);
    EXPECT_EQ(npc->suspicion, 0);

    // Rule 0 never grows suspicious; a fighting move raises the awareness at once.
    npc->hearingRule = 0;
    hero().state = HeroDrawRunning;
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 2);
    EXPECT_EQ(npc->suspicion, 0);
}

TEST_F(NpcPerceptionTest, HeroStatesCountedOnceAndTheNoticeScriptRunsOnce) {
    Npc* npc = guard();
    placeHero(0, -300);
    hero().state = 11;  // a wall run: a suspicion point
    npc->noticeScript = 7;
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 1);
    EXPECT_EQ(npc->noticeScript, -1) << "run (the level has no such script) and spent";
    npc->awareness = 0;
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 0) << "the same state counts once";
    hero().state = 32;  // a takedown: an alarm point
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 2);
    // Blending in, he is not perceived at all.
    npc->awareness = 0;
    hero().modeFlags |= 0x4;
    hero().state = 45;
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 0);
    EXPECT_EQ(npc->lastHeardHeroState, -1);
}

TEST_F(NpcPerceptionTest, AlarmCalmAndCombatGroup) {
    Npc* npc = guard();
    placeHero(0, -300);
    level().alarm->timer = kAlarmTicks;
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 2) << "a running alarm alarms a guard that perceives the hero";

    npc->calm = 1;
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 0);
    npc->calm = 0;

    // In the combat group a suspicious guard does not forget.
    level().alarm->timer = 0;
    placeHero(0, 5000);
    npc->awareness = 1;
    npc->unseenTicks = 100;
    ASSERT_NE(npc->setController(kControllerCombatGroup), 0);
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 1);
}

TEST_F(NpcPerceptionTest, WatchModeThresholdsAndDrops) {
    Npc* npc = guard();
    npc->flags |= kEntityWatching;
    npc->drawnThisFrame = 1;
    placeHero(0, -300);
    hero().state = HeroStand;
    // Seen by an unaware watcher: suspicious above 40.
    for (int32_t t = 0; t < 40; t++) npc->scanNoises();
    EXPECT_EQ(npc->awareness, 0);
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 1);
    // Seen by a suspicious one: alarmed above 35.
    for (int32_t t = 0; t < 35; t++) npc->scanNoises();
    EXPECT_EQ(npc->awareness, 1);
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 2);
    // Out of sight the alarm drops after 15 ticks, then the suspicion.
    placeHero(0, 5000);
    for (int32_t t = 0; t < 15; t++) npc->scanNoises();
    EXPECT_EQ(npc->awareness, 2);
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 1);
    for (int32_t t = 0; t < 16; t++) npc->scanNoises();
    EXPECT_EQ(npc->awareness, 0);

    // Heard running behind it: an unaware watcher notices at once.
    placeHero(0, 500);
    hero().state = HeroRun;
    npc->scanNoises();
    EXPECT_EQ(npc->awareness, 1);
    // A provokable guard stays alarmed; the noises are not heard at all.
    npc->classMask = kNpcProvokableGuard;
    npc->awareness = 2;
    placeHero(0, 5000);
    noise(4, 0, -100);
    for (int32_t t = 0; t < 20; t++) npc->scanNoises();
    EXPECT_EQ(npc->awareness, 2);
}

TEST_F(NpcPerceptionTest, ACivilianOnlyPanicsOnSeeingADyingCharacter) {
    Npc* civilian = spawn(2, 0, 0, 0);
    civilian->heading = 0;
    placeHero(0, -200);
    hero().state = HeroRun;
    for (const int32_t kind : {0, 1, 3, 4}) noise(kind, 0, -100);
    noise(2, 0, 100);
    civilian->scanNoises();
    EXPECT_EQ(civilian->panicTicks, 0) << "other noises, and a death behind it";
    EXPECT_EQ(civilian->awareness, 0);
    noise(2, 0, -100);
    civilian->scanNoises();
    EXPECT_EQ(civilian->panicTicks, 300);
    EXPECT_EQ(civilian->awareness, 0) << "a civilian has no awareness";
}

TEST_F(NpcPerceptionTest, TheHeroProvokesAGuardCloseBy) {
    const struct {
        const char* what;
        int32_t state, hx, hz;
        uint32_t watch;
        int32_t alarm, provoked;
    } cases[] = {
        {"close", kNpcIdle, 200, 0, 0, 0, 1},
        {"too far", kNpcIdle, 201, 0, 0, 0, 0},
        {"too high", kNpcIdle, 100, 150, 0, 0, 0},
        {"walking", kNpcWalk, 100, 0, 0, 0, 0},
        {"watching, no alarm", kNpcIdle, 100, 0, kEntityWatching, 0, 0},
        {"watching in an alarm", kNpcIdle, 100, 0, kEntityWatching, kAlarmTicks, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = spawn(12, 0, 0, 0);
        npc->state = c.state;
        npc->flags |= c.watch;
        level().alarm->timer = c.alarm;
        placeHero(c.hx, 0, c.hz);
        EXPECT_EQ(npc->provokeByHero(), c.provoked);
        EXPECT_EQ(npc->classMask, c.provoked ? kNpcSwordGuard : kNpcProvokableGuard);
        EXPECT_EQ(npc->isInCombatMode(), c.provoked != 0);
        if (c.provoked) {
            EXPECT_TRUE(npc->flags & kEntityProvoked);
            EXPECT_EQ(npc->state, kNpcArcherLower) << "the bow it holds is lowered";
        }
        npc->setController(0);
        npc->flags &= ~kEntityLive;
    }
}

// Stored positions may lie nearly 2^32 apart: such points are out of every
// reach, and points within reach at the edges of the world keep their answers.
TEST_F(NpcPerceptionTest, PointsAcrossTheWorldAreOutOfReach) {
    const struct {
        const char* what;
        int32_t gx, gy, px, py, result;
    } sight[] = {
        {"corner to corner", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0},
        {"end to end on x", INT32_MIN, 0, INT32_MAX, 0, 0},
        {"2^31 along both axes", -1, -1, INT32_MAX, INT32_MAX, 0},
        {"2^31 along one axis", -1, 0, INT32_MAX, 0, 0},
        {"500 off at the far corner", INT32_MAX - 300, INT32_MIN + 400, INT32_MAX, INT32_MIN, 1},
    };
    Npc* npc = guard();
    npc->drawnThisFrame = 1;
    npc->nearHero = 1;
    for (const auto& c : sight) {
        SCOPED_TRACE(c.what);
        npc->x = c.gx;
        npc->y = c.gy;
        // Facing the point along the bearing its wrapped difference gives.
        npc->heading = headingOff(static_cast<int32_t>(static_cast<int64_t>(c.px) - c.gx),
                                  static_cast<int32_t>(static_cast<int64_t>(c.py) - c.gy), 0);
        for (const uint32_t watch : {0u, kEntityWatching}) {
            npc->flags = (npc->flags & ~kEntityWatching) | watch;
            EXPECT_EQ(npc->perceive(c.px, c.py, 0, 1), c.result) << watch;
        }
    }

    const struct {
        const char* what;
        int32_t gx, gy, hx, hy, provoked;
    } provoke[] = {
        {"corner to corner", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0},
        {"end to end on y", 0, INT32_MAX, 0, INT32_MIN, 0},
        {"2^31 along both axes", 0, 0, INT32_MIN, INT32_MIN, 0},
        {"close at the far corner", INT32_MIN + 100, INT32_MAX - 100, INT32_MIN, INT32_MAX, 1},
    };
    for (const auto& c : provoke) {
        SCOPED_TRACE(c.what);
        Npc* other = spawn(12, 0, 0, 0);
        other->x = c.gx;
        other->y = c.gy;
        other->state = kNpcIdle;
        hero().x = c.hx;
        hero().y = c.hy;
        hero().z = 0;
        EXPECT_EQ(other->provokeByHero(), c.provoked);
        other->setController(0);
        other->flags &= ~kEntityLive;
    }
}

TEST_F(NpcPerceptionTest, AMarkerAcrossTheWorldIsAsFarAsNone) {
    useItems({markerItem(0, 0, kItemClaimed)});
    Npc* npc = guard();
    npc->navItem = -1;
    const struct {
        int32_t x, y, distance;
    } cases[] = {
        {300, 400, 500},
        {INT32_MAX, 0, INT32_MAX},
        // Wrapped differences of 2^31: roots of 2^31 and 2^31 sqrt 2.
        {INT32_MIN, 0, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MAX},
    };
    for (const auto& c : cases) {
        npc->x = c.x;
        npc->y = c.y;
        npc->marker = nullptr;
        EXPECT_EQ(npc->seekMarker(), 1);
        EXPECT_EQ(npc->markerDistance, c.distance) << c.x << "," << c.y;
    }
}

TEST_F(NpcPerceptionTest, LevelledFightersThatSeeThePointJoinTheFight) {
    Npc* source = spawn(18, 0, 0, 0);
    Npc* facing = spawn(18, 1, 0, 300);
    facing->heading = 0;
    Npc* away = spawn(18, 1, 0, -300);
    away->heading = 0;
    Npc* guardFacing = spawn(0, 0, 300, 0);
    guardFacing->heading = 3072;
    Npc* takenOut = spawn(18, 1, 0, 200);
    takenOut->heading = 0;
    takenOut->flags |= kEntityTakenOut;
    source->alertKind64Near(0, 0, 0);
    EXPECT_FALSE(source->isInCombatMode()) << "not itself";
    EXPECT_TRUE(facing->isInCombatMode());
    EXPECT_FALSE(away->isInCombatMode());
    EXPECT_FALSE(guardFacing->isInCombatMode()) << "only levelled fighters";
    EXPECT_FALSE(takenOut->isInCombatMode());
}

TEST_F(NpcPerceptionTest, TheMarkerSearch) {
    // Item 0 is the character's own, listing 9 (outside), 1 (disabled), 2
    // (not a marker) and 3; item 4 a claimed marker of the level.
    links = {9, -1, 1, 2, 3};
    LevelItem own{};
    own.type = 0;
    own.listB = links.data();
    own.countB = static_cast<int16_t>(links.size());
    LevelItem other{};
    other.type = 5;
    useItems({own, markerItem(0, -100, kItemDisabled), other, markerItem(300, 400), markerItem(-500, 0, kItemClaimed)});
    Npc* npc = guard();
    npc->navItem = 0;
    EXPECT_EQ(npc->seekMarker(), 1);
    EXPECT_EQ(npc->marker, &items[3]);
    EXPECT_EQ(npc->markerDistance, 500);
    EXPECT_EQ(npc->heading, (atan2Fixed(300, 400) + 1024) & 4095);

    // Without markers of its own: the level's claimed one.
    items[3].flags |= kItemDisabled;
    EXPECT_EQ(npc->seekMarker(), 1);
    EXPECT_EQ(npc->marker, &items[4]);
    EXPECT_EQ(npc->markerDistance, 500);

    // A navigation item outside the level's items lists nothing.
    npc->navItem = 40;
    EXPECT_EQ(npc->seekMarker(), 1);
    EXPECT_EQ(npc->marker, &items[4]);

    items[4].flags = 0;
    EXPECT_EQ(npc->seekMarker(), 0);
    EXPECT_EQ(npc->marker, nullptr);
    EXPECT_EQ(npc->markerDistance, std::numeric_limits<int32_t>::max());

    npc->behaviourMode = 1;
    items[4].flags = kItemClaimed;
    EXPECT_EQ(npc->seekMarker(), 0);
    EXPECT_EQ(npc->marker, nullptr) << "behaviour mode 1 looks for none";
}

}  // namespace
