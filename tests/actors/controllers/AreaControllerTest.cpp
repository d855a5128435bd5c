// The area crowds: the slot and spot tables an area item gives, the events,
// who is recruited and who is refused, the spots each gathered mode hands
// out, the dispersal, the gestures and the throws, and the sword guards
// listed around a thrower.
#include "actors/controllers/AreaController.h"
#include "actors/controllers/CombatGroupController.h"
#include "actors/controllers/PatrolController.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/files/MemoryStream.h"
#include "level/data/LevelItem.h"
#include "tests/actors/npc/NpcFixture.h"
#include "tests/support/RandomSeeds.h"

#include <random>
#include <set>

namespace {

// The value areaLevel writes first into list A and bound uses to pick the factory; the two must
// agree, or a controller is bound to an area item of the other kind.
constexpr int16_t kReact = 0, kLook = 1;
// Types handed to item and spawn. The guard search lists characters of type 0 and leaves those of
// type 2 out.
constexpr int16_t kCivilianType = 2, kGuardType = 0;
// The area item stands here; its spots lie in a row east of it, 100 apart.
constexpr int16_t kAreaX = 0, kAreaY = 2000;
// Waypoints store the step from the area item, not a level position: spot 3 is stored as 300 and
// stands at (300, 2000, 0).
constexpr int32_t kSpotSpacing = 100;

// Points compare and print as their three coordinates.
testing::AssertionResult samePoint(const Vec3& a, const Vec3& b) {
    if (a.x == b.x && a.y == b.y && a.z == b.z) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Shared set-up of the area tests. The usual order is areaLevel, bound, crowd, then an event
// followed by an update: an event sets the mode, and the update recruits the characters and sends
// them off. Tests that go through several levels disperse the crowd and retire its characters in
// between, so that nobody is carried over.
class AreaControllerTest : public NpcTest {
protected:
    // Items 0 to listed-1 for the characters, then the area item of a kind
    // with its list B naming them and `spotCount` waypoints.
    void areaLevel(int16_t kind, int32_t listed, int32_t spotCount, std::vector<int16_t> moreA = {}) {
        // The characters' items go in first so that a number in list B is at once the item's index
        // and the character's number in the crowd.
        LevelDataFile file;
        for (int32_t i = 0; i < listed; i++) file.items.push_back(item(kCivilianType));
        LevelDataFile::Item area = item(kAreaItemType);
        area.x = kAreaX;
        area.y = kAreaY;
        // The kind takes the first place of list A, so moreA starts at the second value, the one
        // that can raise the slot count.
        area.listA = {kind};
        for (int16_t v : moreA) area.listA.push_back(v);
        for (int32_t i = 0; i < listed; i++) area.listB.push_back(static_cast<int16_t>(i));
        for (int32_t s = 0; s < spotCount; s++)
            area.waypoints.push_back({0, static_cast<int16_t>(s * kSpotSpacing), 0, 0});
        file.items.push_back(area);
        useLevelData(file);
        // The area item was appended last, so its index equals the number of characters before it:
        // with 3 listed it is item 3.
        areaItem = listed;
    }
    // Uses the areaItem left by the latest areaLevel call, so the level has to be built first.
    AreaController* bound(int16_t kind) {
        AreaController* c = kind == kReact ? createAreaReactController() : createAreaLookController();
        EXPECT_NE(c, nullptr);
        c->bindArea(areaItem);
        return c;
    }
    // A character placed from an item, on its patrol, far from the spots.
    Npc* listed(int32_t fromItem, int32_t type = kCivilianType, int32_t px = 0, int32_t py = 0) {
        // The area finds its people by item index, so a character must carry the number that list
        // B names. The slot's characterItem is matched against it.
        Npc* npc = spawn(type, 0, px, py);
        npc->itemIndex = fromItem;
        EXPECT_EQ(npc->setController(kControllerPatrol), 1);
        return npc;
    }
    // Character i comes from item i and stands at x = i * 50, y = 0. The spots lie at y = 2000, so
    // a recruited member has some way to run.
    std::vector<Npc*> crowd(int32_t n) {
        std::vector<Npc*> all;
        for (int32_t i = 0; i < n; i++) all.push_back(listed(i, kCivilianType, i * 50, 0));
        return all;
    }
    // A character out of the level and of every area's search.
    static void retire(Npc& npc) {
        // Going to the patrol first takes the character out of the crowd or group that holds it,
        // and the patrol then drops it. The live flag and the item index are cleared last, so that
        // a later level with the same item numbers does not find the old character.
        if (npc.controller) npc.setController(kControllerPatrol);
        if (npc.controller) npc.controller->removeCharacter(&npc);
        npc.controller = nullptr;
        npc.flags &= ~kEntityLive;
        npc.itemIndex = -1;
    }
    // An area that is done with: dispersed, its members back on patrol.
    static void disperse(AreaController& c) {
        // Event 0 just changes the mode; the members are let go in the update that follows, so
        // both calls are needed.
        c.onEvent(0);
        c.update();
    }
    // The slot that holds the character, or -1 when none does, as after a release.
    static int32_t slotOf(const AreaController& c, const Npc& npc) {
        for (int32_t s = 0; s < c.slotCount; s++)
            if (c.slotCharacter(s) == &npc) return s;
        return -1;
    }
    Vec3 spotAt(int32_t s) const { return Vec3{kAreaX + s * kSpotSpacing, kAreaY, 0}; }

    // Index of the area item in the level built last; written by areaLevel and read wherever a
    // controller is bound.
    int32_t areaItem = 0;
};

// The three counts are compared, not added: 3 listed, 2 waypoints and a second value of 7 give 7
// slots.
TEST_F(AreaControllerTest, TheSlotCountIsTheLargestOfTheWaypointsTheSecondValueAndTheList) {
    struct Case {
        int32_t listed, spots;
        std::vector<int16_t> moreA;
        int32_t slots;
    };
    const Case cases[] = {
        {3, 5, {}, 5},     // five waypoints for three characters: slots 3 and 4 name nobody
        {3, 2, {7}, 7},    // the second list-A value
        {4, 2, {}, 4},     // the list
        {2, 1, {-5}, 2},   // a negative second value counts for nothing
        {0, 0, {}, 0},     // nothing at all: no tables
    };
    // Binds by hand rather than through bound, because the return value of bindArea is checked as
    // well.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.listed << " listed, " << k.spots << " spots");
        areaLevel(kReact, k.listed, k.spots, k.moreA);
        AreaController* c = createAreaReactController();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->bindArea(areaItem), k.slots);
        EXPECT_EQ(c->slotCount, k.slots);
        EXPECT_EQ(c->areaItem, areaItem);
        EXPECT_EQ(c->mode, kAreaDispersed);
        EXPECT_EQ(c->slots == nullptr, k.slots == 0);
        for (int32_t s = 0; s < c->slotCount; s++) {
            // A slot takes its item from list B. Past the end of the list it gets -1: with 3
            // listed and 5 slots, slots 3 and 4 name no item.
            EXPECT_EQ(c->slots[s].characterItem, s < k.listed ? s : -1) << s;
            EXPECT_EQ(c->slots[s].characterIndex, -1) << s;
            EXPECT_EQ(c->slots[s].spot, -1) << s;
            EXPECT_EQ(c->spots[s], -1) << s;
        }
    }
    // The three characters of the first case gather; slots 3 and 4 stay empty.
    areaLevel(kReact, 3, 5);
    AreaController* c = bound(kReact);
    std::vector<Npc*> people = crowd(3);
    c->onEvent(1);
    c->update();
    EXPECT_EQ(c->memberCount, 3);
    for (int32_t s = 0; s < 3; s++) EXPECT_EQ(c->slotCharacter(s), people[s]) << s;
    EXPECT_EQ(c->slots[3].characterIndex, -1);
    EXPECT_EQ(c->slots[4].characterIndex, -1);
    EXPECT_EQ(c->mode, kAreaGatheredAll) << "the empty slots name no item and raise nothing";
    disperse(*c);
}

// Binding makes two tables, and either allocation may fail. The controller must then end up with
// neither table and a count of 0, so that later events and updates have nothing to walk through.
TEST_F(AreaControllerTest, AnAreaWithoutMemoryHasNoSlotsAndStepsNobody) {
    areaLevel(kReact, 3, 3);
    std::vector<Npc*> people = crowd(3);
    for (int32_t failing : {0, 1}) {
        SCOPED_TRACE(failing == 0 ? "the slot table" : "the spot table");
        AreaController* c = createAreaReactController();
        ASSERT_NE(c, nullptr);
        // Set after the controller exists, so that the count starts with the tables: 0 fails the
        // first allocation, 1 lets the slot table through and fails the spot table. The -1 below
        // turns the failures off again.
        setAllocationFailureAfter(failing);
        EXPECT_EQ(c->bindArea(areaItem), 0);
        setAllocationFailureAfter(-1);
        EXPECT_EQ(c->slotCount, 0);
        EXPECT_EQ(c->slots, nullptr);
        EXPECT_EQ(c->spots, nullptr);
        c->onEvent(1);
        c->update();
        EXPECT_EQ(c->memberCount, 0);
        for (Npc* npc : people) EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
    }
}

// Event and mode numbers differ: event 1 leads to mode 2 and event 2 to mode 1. An event without a
// row, such as 4, -1 or 9, leaves the mode as it was, and so does event 3 for the looking kind.
TEST_F(AreaControllerTest, EachKindTakesItsEventsByItsTable) {
    struct Case {
        int16_t kind;
        int32_t event, from, to;
    };
    const Case cases[] = {
        {kReact, 0, 2, 0}, {kReact, 1, 0, 2}, {kReact, 2, 0, 1}, {kReact, 3, 0, 3}, {kReact, 4, 1, 1}, {kReact, -1, 3, 3},
        {kLook, 0, 2, 0},  {kLook, 1, 0, 2},  {kLook, 2, 0, 1},  {kLook, 3, 2, 2},  {kLook, 3, 0, 0},  {kLook, 9, 1, 1},
    };
    areaLevel(kReact, 0, 1);
    for (const Case& k : cases) {
        AreaController* c = bound(k.kind);
        // The mode is set directly, so a row can start from any mode without a crowd being
        // gathered first.
        c->mode = k.from;
        c->onEvent(k.event);
        EXPECT_EQ(c->mode, k.to) << "kind " << k.kind << " event " << k.event << " from " << k.from;
    }
}

// Random crowds from a fixed seed, so that a failing round comes back the same on the next run. Of
// the 24 rounds, every third uses the looking kind, which keeps no spot free in any mode.
TEST_F(AreaControllerTest, AGatheredCrowdKeepsSpotZeroFreeInModeOneTheLastInModeThreeAndUsesAllInModeTwo) {
    std::mt19937 draw(39);
    for (int32_t round = 0; round < 24; round++) {
        const int16_t kind = round % 3 == 2 ? kLook : kReact;
        const int32_t spots = std::uniform_int_distribution<int32_t>(2, 6)(draw);
        const int32_t people = std::uniform_int_distribution<int32_t>(1, 7)(draw);
        // The looking crowd has no row for event 3.
        std::uniform_int_distribution<int32_t> event(1, kind == kLook ? 2 : 3);
        // The second event meets a crowd that is already gathered, so the spots must also come out
        // right when the mode changes under members that hold one.
        const int32_t events[2] = {event(draw), event(draw)};
        gGame->randomSeed = draw();
        areaLevel(kind, people, spots);
        AreaController* c = bound(kind);
        std::vector<Npc*> all = crowd(people);
        for (int32_t event : events) {
            SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind << ", " << spots << " spots, "
                                            << people << " people, event " << event);
            c->onEvent(event);
            c->update();
            ASSERT_NE(c->mode, kAreaDispersed);
            std::set<int32_t> used;
            for (int32_t s = 0; s < c->slotCount; s++) {
                const int32_t spot = c->slots[s].spot;
                // With more people than usable spots, some slots go without one.
                if (spot < 0) continue;
                EXPECT_TRUE(used.insert(spot).second) << "spot " << spot << " held twice";
                // The two tables mirror each other: slots[s].spot names the spot and spots[spot]
                // names the slot. A change to one has to be made in the other.
                EXPECT_EQ(c->spots[spot], s);
                Npc* npc = c->slotCharacter(s);
                ASSERT_NE(npc, nullptr);
                EXPECT_EQ(npc->controller, c);
                // Far from it, the member runs to its spot.
                EXPECT_EQ(npc->state, kNpcRun);
                EXPECT_TRUE(samePoint(npc->moveTarget, spotAt(spot)));
            }
            // Stays -1 when no spot is kept free. Negative spots were skipped above, so the check
            // for the kept spot then passes by itself.
            int32_t kept = -1;
            if (kind == kReact && c->mode == kAreaGatheredFirstFree) kept = 0;
            if (kind == kReact && c->mode == kAreaGatheredLastFree) kept = spots - 1;
            EXPECT_EQ(used.count(kept), 0u);
            // Either the people or the usable spots run out first: 7 people and 4 spots in mode 1
            // fill 3 spots, while 2 people and 6 spots fill 2.
            EXPECT_EQ(static_cast<int32_t>(used.size()), std::min(people, spots - (kept >= 0 ? 1 : 0)));
        }
        disperse(*c);
        for (Npc* npc : all) retire(*npc);
    }
}

TEST_F(AreaControllerTest, AListedCharacterInTheCombatGroupIsSkippedAndRecruitedOnceItLeftIt) {
    areaLevel(kReact, 2, 2);
    AreaController* c = bound(kReact);
    std::vector<Npc*> people = crowd(2);
    // Done before the event, so that the crowd meets the character when it is already fighting.
    ASSERT_EQ(people[1]->setController(kControllerCombatGroup), 1);
    c->onEvent(1);
    c->update();
    EXPECT_EQ(c->mode, kAreaGatheredAll) << "a fighting character does not disperse the crowd";
    EXPECT_EQ(people[0]->controller, c);
    EXPECT_EQ(people[1]->controller->kind(), kControllerCombatGroup);
    EXPECT_EQ(c->slots[1].characterIndex, -1);
    // A second update must not pull the fighter out of its group either.
    c->update();
    EXPECT_EQ(people[1]->controller->kind(), kControllerCombatGroup);
    // Back on its patrol, it is recruited at the next update.
    people[1]->setController(kControllerPatrol);
    c->update();
    EXPECT_EQ(people[1]->controller, c);
    EXPECT_EQ(c->slotCharacter(1), people[1]);
    EXPECT_EQ(c->memberCount, 2);
    disperse(*c);
}

// Unlike a fighter, who is merely skipped, a listed character that is dead, dying, taken out or
// gone ends the gathering for everyone.
TEST_F(AreaControllerTest, OneListedCharacterThatDiesOrLeavesDispersesTheWholeCrowd) {
    const struct {
        const char* what;
        void (*end)(Npc&);
    } cases[] = {
        {"killed", [](Npc& npc) { npc.die(52); }},
        {"dying", [](Npc& npc) {
             // Leaving the crowd first empties the slot. The state is then set by hand, so the
             // next update finds a listed character that is dying but no member.
             npc.setController(kControllerPatrol);
             npc.state = kNpcDying;
         }},
        {"taken out", [](Npc& npc) {
             npc.setController(kControllerPatrol);
             npc.flags |= kEntityTakenOut;
         }},
        {"removed from the level", [](Npc& npc) { npc.remove(0); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        areaLevel(kReact, 3, 3);
        AreaController* c = bound(kReact);
        std::vector<Npc*> people = crowd(3);
        c->onEvent(1);
        c->update();
        ASSERT_EQ(c->memberCount, 3);
        k.end(*people[1]);
        // Checked before the update: the slot is emptied as the character leaves, not by the
        // dispersal that follows.
        EXPECT_EQ(c->slots[1].characterIndex, -1) << "its slot lets go of it";
        EXPECT_EQ(c->slots[1].spot, -1);
        c->update();
        EXPECT_EQ(c->mode, kAreaDispersed);
        EXPECT_EQ(c->memberCount, 0);
        for (Npc* npc : {people[0], people[2]}) {
            ASSERT_NE(npc->controller, nullptr);
            EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
            EXPECT_EQ(npc->state, kNpcIdle);
        }
        for (int32_t s = 0; s < c->slotCount; s++) {
            EXPECT_EQ(c->slots[s].characterIndex, -1);
            EXPECT_EQ(c->slots[s].spot, -1);
            EXPECT_EQ(c->spots[s], -1);
        }
        for (Npc* npc : people) retire(*npc);
    }
    // A listed item from which nobody was placed disperses the crowd too.
    areaLevel(kReact, 2, 2);
    // Item 1 is listed but has no character, so the update undoes the mode that event 1 has just
    // set.
    AreaController* c = bound(kReact);
    Npc* only = listed(0);
    c->onEvent(1);
    c->update();
    EXPECT_EQ(c->mode, kAreaDispersed);
    EXPECT_EQ(only->controller->kind(), kControllerPatrol);
}

// More characters listed than a controller holds: the refused ones keep
// their own controller and their slots stay empty.
TEST_F(AreaControllerTest, ARefusedCharacterStaysWithItsOldControllerAndItsSlotStaysEmpty) {
    // Three more than fit, so that exactly three are refused.
    constexpr int32_t kListed = kControllerMemberLimit + 3;
    areaLevel(kReact, kListed, kListed);
    AreaController* c = bound(kReact);
    std::vector<Npc*> people = crowd(kListed);
    c->onEvent(1);
    // Several updates, because the refused ones are still listed: trying them again must neither
    // push a member out nor take them from their patrols.
    for (int32_t t = 0; t < 3; t++) c->update();
    EXPECT_EQ(c->memberCount, kControllerMemberLimit);
    int32_t refused = 0;
    for (int32_t i = 0; i < kListed; i++) {
        Npc* npc = people[i];
        ASSERT_NE(npc->controller, nullptr);
        if (npc->controller == c) {
            EXPECT_GE(c->indexOf(npc), 0);
            EXPECT_EQ(c->slotCharacter(i), npc);
            continue;
        }
        refused++;
        EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
        EXPECT_EQ(npc->controller->indexOf(npc), 0) << "still its patrol's member";
        EXPECT_EQ(c->slots[i].characterIndex, -1);
        EXPECT_EQ(c->slots[i].spot, -1);
        EXPECT_NE(npc->state, kNpcRun);
    }
    EXPECT_EQ(refused, kListed - kControllerMemberLimit);
    // A member called to the combat group makes room for a refused one.
    ASSERT_EQ(people[0]->setController(kControllerCombatGroup), 1);
    EXPECT_EQ(c->slots[0].characterIndex, -1);
    // The first character is fighting and is skipped, so the free place goes to the next one in
    // the list without a place, number kControllerMemberLimit.
    c->update();
    EXPECT_EQ(c->memberCount, kControllerMemberLimit);
    EXPECT_EQ(people[kControllerMemberLimit]->controller, c);
    disperse(*c);
}

TEST_F(AreaControllerTest, ADispersedCrowdGoesBackToItsPatrolsAndAFarMemberMayBeLetGo) {
    areaLevel(kReact, 3, 3);
    AreaController* c = bound(kReact);
    std::vector<Npc*> people = crowd(3);
    // Event 2 gives mode 1, which keeps spot 0 free and leaves two spots for three people. The
    // count of 3 below shows that membership does not depend on having a spot.
    c->onEvent(2);
    c->update();
    ASSERT_EQ(c->memberCount, 3);
    // 7 m from the hero is near; beyond it is far.
    placeHero(0, 0);
    // The limit itself still counts as near: 700 stays and 701 goes. The third, at (-400, 600), is
    // within 700 on either axis but about 721 away in a straight line, so it goes too.
    people[0]->x = 700;
    people[1]->x = 701;
    people[2]->x = -400;
    people[2]->y = 600;
    c->releaseFarMembers(0);
    EXPECT_EQ(people[0]->controller, c);
    EXPECT_EQ(people[1]->controller->kind(), kControllerPatrol);
    EXPECT_EQ(people[2]->controller->kind(), kControllerPatrol);
    EXPECT_EQ(c->memberCount, 1);
    EXPECT_EQ(slotOf(*c, *people[1]), -1);
    // The script's event 0: every member leaves in the same update.
    c->onEvent(0);
    c->update();
    EXPECT_EQ(c->memberCount, 0);
    EXPECT_EQ(people[0]->controller->kind(), kControllerPatrol);
    EXPECT_EQ(people[0]->state, kNpcIdle);
    // The crowd stays on its list, member or none.
    EXPECT_EQ(controllerPool(kControllerAreaReact)->active, c);
}

TEST_F(AreaControllerTest, AReactingMemberOnItsSpotGesturesAtTheHero) {
    placeHero(300, 0);
    struct Case {
        uint32_t seed;
        int32_t timer, mode;
    };
    // Rolls of 24 and 25 on either side of the first gesture's odds, and
    // other seeds.
    const Case cases[] = {{seedForDraw(24, 0, 100), 0, 2}, {seedForDraw(25, 0, 100), 0, 1}, {1, 0, 2}, {77, 0, 1},
                          {5000, 0, 3}, {123457, 0, 2}, {99, 5, 2}, {7, 1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << k.seed << " timer " << k.timer);
        areaLevel(kReact, 2, 2);
        AreaController* c = bound(kReact);
        std::vector<Npc*> people = crowd(2);
        // The table of events read backwards: mode 1 comes from event 2, mode 3 from event 3 and
        // mode 2 from event 1.
        c->onEvent(k.mode == 1 ? 2 : k.mode == 3 ? 3 : 1);
        c->update();
        Npc* npc = people[0];
        const int32_t slot = slotOf(*c, *npc);
        ASSERT_GE(slot, 0);
        const Vec3 spot = spotAt(c->slots[slot].spot);
        // Stops the run to the spot, so that the member is free to act. It is then put 10 units
        // beside the spot, which still counts as standing on it.
        npc->returnToIdle(1);
        npc->x = spot.x + 10;
        npc->y = spot.y;
        c->slots[slot].gestureTimer = k.timer;
        gGame->randomSeed = k.seed;
        const uint32_t seed = gGame->randomSeed;
        // Draws in advance what the step will draw: first the roll that picks the gesture, then
        // the next timer. The seed is put back afterwards, so the step sees the same two numbers;
        // a change in the order of its draws breaks this test.
        const int32_t roll = gGame->random(0, 100);
        const int32_t nextTimer = gGame->random(0, 100);
        gGame->randomSeed = seed;
        c->updateMembers();
        // A running timer drops by one per step, 5 to 4 or 1 to 0, and the member merely faces the
        // hero. Nothing is drawn, so the seed is unchanged. Even the step that reaches 0 does not
        // gesture yet.
        if (k.timer > 0) {
            EXPECT_EQ(c->slots[slot].gestureTimer, k.timer - 1);
            EXPECT_EQ(npc->state, kNpcFacing) << "it turns to the hero";
            EXPECT_EQ(npc->moveTarget.x, hero().x);
            EXPECT_EQ(gGame->randomSeed, seed);
        } else {
            EXPECT_EQ(npc->state, kNpcScriptedAnimation);
            // A roll of 24 gives animation 56 and a roll of 25 gives 57.
            EXPECT_EQ(npc->currentAnimationId(), roll < 25 ? 56 : 57);
            EXPECT_EQ(c->slots[slot].gestureTimer, nextTimer);
            EXPECT_EQ(npc->animationQueueCount, 0);
        }
        // Dispersed, a member on its spot only turns to the hero.
        npc->returnToIdle(1);
        c->slots[slot].gestureTimer = 0;
        // Set directly because event 0 with an update would let the member go before it could be
        // stepped. With the timer at 0 it would gesture in a gathered mode.
        c->mode = kAreaDispersed;
        c->stepMember(slot);
        EXPECT_EQ(npc->state, kNpcFacing);
        disperse(*c);
        for (Npc* p : people) retire(*p);
    }
}

TEST_F(AreaControllerTest, TheSwordGuardsNearAPointAreListedTenAtMost) {
    areaLevel(kLook, 0, 1);
    // The cast holds because bound creates an AreaLookController for this kind.
    auto* c = static_cast<AreaLookController*>(bound(kLook));
    const Vec3 at{5000, 5000, 100};
    struct Case {
        const char* what;
        int32_t type, dx, dy, dz;
        uint32_t flags;
        bool listed;
    };
    const Case cases[] = {
        {"beside it", kGuardType, 300, -200, 0, 0, true},
        {"10 m along x", kGuardType, 1000, 0, 50, 0, true},
        {"past 10 m along y", kGuardType, 0, -1001, 0, 0, false},
        {"within each axis but past 10 m", kGuardType, 800, 800, 0, 0, false},
        {"50 below", kGuardType, 0, 10, -50, 0, true},
        {"51 above", kGuardType, 0, 10, 51, 0, false},
        {"taken out", kGuardType, 10, 10, 0, kEntityTakenOut, false},
        {"a civilian", kCivilianType, 10, 10, 0, 0, false},
    };
    for (const Case& k : cases) {
        // Distance is measured along the ground, with height checked apart: the guard at (1000, 0,
        // 50) is listed though about 1001 away in space. The one at (800, 800) is about 1131 away
        // and is not. A height difference of 50 passes and 51 does not.
        Npc* npc = spawn(k.type, 0, at.x + k.dx, at.y + k.dy, at.z + k.dz);
        npc->flags |= k.flags;
        const int32_t n = c->listNearbyGuards(at, 1234);
        EXPECT_EQ(n, k.listed ? 1 : 0) << k.what;
        if (n == 1) {
            // The guards found are left in a scratch table of the shared runtime, filled from
            // entry 0 by each search, so a result has to be used before the next search.
            EXPECT_EQ(gGame->sharedRuntime->guardScratch[0], npc) << k.what;
        }
        // Takes this character out of the search, or it would be counted again in the following
        // cases.
        npc->flags &= ~kEntityLive;
    }
    Npc* gone = spawn(kGuardType, 0, at.x, at.y, at.z);
    gone->flags &= ~kEntityLive;
    EXPECT_EQ(c->listNearbyGuards(at, 0), 0) << "a character out of the level";
    // Eleven around it: the first ten in list order.
    std::vector<Npc*> guards;
    // They stand from 300 west to 300 east of the point and 100 off it, at most about 316 away.
    // All eleven are in range, so the size of the table alone leaves out the last.
    for (int32_t i = 0; i < 11; i++) guards.push_back(spawn(kGuardType, 0, at.x + i * 60 - 300, at.y + 100, at.z));
    ASSERT_EQ(c->listNearbyGuards(at, 0), kGuardScratchSize);
    for (int32_t i = 0; i < kGuardScratchSize; i++) EXPECT_EQ(gGame->sharedRuntime->guardScratch[i], guards[i]) << i;
}

// The mode picks the target: mode 1 throws at a guard near the member and does nothing without
// one, while mode 2 throws at the hero even when a guard is near.
TEST_F(AreaControllerTest, AThrowingCrowdThrowsAtTheGuardsNearItOrAtTheHero) {
    placeHero(-600, kAreaY);
    struct Case {
        int32_t event;
        bool guardNear;
        uint32_t seed;
        bool throws;
        bool atHero;
    };
    const Case cases[] = {
        {2, false, 11, false, false},  // mode 1 with no sword guard near: nothing
        {2, true, 12, true, false},    {2, true, 13000, true, false},
        {1, false, 14, true, true},    {1, true, 9999, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "event " << k.event << (k.guardNear ? " with a guard" : "") << " seed " << k.seed);
        areaLevel(kLook, 1, 1);
        AreaController* c = bound(kLook);
        Npc* npc = listed(0);
        // 500 from the spot, well inside the 10 m of the search.
        Npc* guard = k.guardNear ? spawn(kGuardType, 0, kAreaX + 400, kAreaY + 300) : nullptr;
        c->onEvent(k.event);
        c->update();
        ASSERT_EQ(c->slots[0].spot, 0);
        npc->returnToIdle(1);
        npc->x = kAreaX;
        npc->y = kAreaY;
        const int32_t heading = npc->heading;
        // Two updates use up the timer without a throw; the third is the first that may throw. The
        // seed is set just before that one, so the countdown has no effect on the draws.
        c->slots[0].gestureTimer = 2;
        c->update();
        c->update();
        EXPECT_EQ(c->slots[0].gestureTimer, 0) << "the timer counts down first";
        EXPECT_EQ(npc->state, kNpcIdle);
        gGame->randomSeed = k.seed;
        c->update();
        if (!k.throws) {
            EXPECT_EQ(npc->state, kNpcIdle);
            EXPECT_EQ(npc->heading, heading);
            EXPECT_EQ(c->slots[0].gestureTimer, 0);
            // Without a target the step ends before it draws a number or sets a new timer, so it
            // looks for a guard again at the next update.
            EXPECT_EQ(gGame->randomSeed, k.seed);
        } else {
            EXPECT_EQ(npc->state, kNpcThrow);
            EXPECT_EQ(npc->aimTarget, k.atHero ? static_cast<Entity*>(&hero()) : guard);
            const Entity& target = *npc->aimTarget;
            // The aim point is the target's own position at the moment of the throw.
            EXPECT_TRUE(samePoint(npc->aimPoint, Vec3{target.x, target.y, target.z}));
            EXPECT_GE(c->slots[0].gestureTimer, 10);
            EXPECT_LE(c->slots[0].gestureTimer, 40);
        }
        disperse(*c);
        retire(*npc);
        // A guard left in the level would be found in the cases that expect none.
        if (guard) retire(*guard);
    }
}

// Loading must rebuild the link from both sides: the character gets its controller back, and the
// crowd its member, slot and mode.
TEST_F(AreaControllerTest, ASavedMemberComesBackIntoItsGatheredCrowd) {
    for (int16_t kind : {kReact, kLook}) {
        SCOPED_TRACE(kind == kReact ? "reacting" : "looking");
        areaLevel(kind, 3, 3);
        AreaController* c = bound(kind);
        std::vector<Npc*> people = crowd(3);
        c->onEvent(1);
        c->update();
        ASSERT_EQ(c->memberCount, 3);
        std::vector<Bytes> records;
        for (Npc* npc : people) {
            ASSERT_EQ(npc->controller, c);
            Bytes out(4096);
            MemoryStream stream(out.data(), static_cast<int32_t>(out.size()));
            ASSERT_EQ(npc->save(stream), 1);
            // Cut to the bytes written, so that the comparison further down covers the record and
            // not the unused rest of the buffer.
            out.resize(static_cast<size_t>(stream.tell()));
            records.push_back(out);
        }
        // The level as it loads again: the crowd dispersed and empty, the
        // characters placed anew on their patrols.
        for (Npc* npc : people) retire(*npc);
        // No update is needed here: the members have already been retired, and the event just sets
        // the mode back.
        c->onEvent(0);
        ASSERT_EQ(c->memberCount, 0);
        std::vector<Npc*> again = crowd(3);
        for (size_t i = 0; i < again.size(); i++) {
            Npc& npc = *again[i];
            MemoryStream in(records[i].data(), static_cast<int32_t>(records[i].size()));
            // Success is 0 for load but 1 for save.
            ASSERT_EQ(npc.load(in), 0);
            EXPECT_EQ(npc.controller, c);
            Bytes out(4096);
            MemoryStream stream(out.data(), static_cast<int32_t>(out.size()));
            ASSERT_EQ(npc.save(stream), 1);
            out.resize(static_cast<size_t>(stream.tell()));
            EXPECT_EQ(out, records[i]) << "saved again as it was saved";
        }
        EXPECT_EQ(c->memberCount, 3);
        // No event was sent after the crowd was dispersed, so the gathered mode can only have come
        // from the loaded records.
        EXPECT_EQ(c->mode, kAreaGatheredAll);
        c->update();
        EXPECT_EQ(c->memberCount, 3) << "still gathered";
        for (int32_t s = 0; s < 3; s++) EXPECT_EQ(c->slotCharacter(s), again[static_cast<size_t>(s)]);
        for (Npc* npc : again) retire(*npc);
        disperse(*c);
    }
}

TEST_F(AreaControllerTest, ADetouredMemberTakesItsOrderBackOnlyOnceItStandsFree) {
    areaLevel(kReact, 1, 1);
    AreaController* c = bound(kReact);
    Npc* npc = listed(0);
    c->onEvent(1);
    c->update();
    ASSERT_EQ(npc->controller, c);
    // Sets up by hand a remembered order to run to (123, 456). Entry 0 belongs to the one member
    // of this crowd.
    c->pendingOrder[0] = 1;
    c->runOrder[0] = 1;
    c->targetX[0] = 123;
    c->targetY[0] = 456;
    c->targetZ[0] = 0;
    // A walking member counts as busy, so the update has to leave the remembered order waiting.
    npc->state = kNpcWalk;
    c->update();
    EXPECT_EQ(npc->orderHeld, 1) << "still on its detour";
    EXPECT_EQ(c->pendingOrder[0], 1);
    npc->returnToIdle(1);
    // Now that the member is idle, the order is given and its entry cleared. It comes before the
    // crowd's own order to the spot, which has to wait for the next update.
    c->update();
    EXPECT_EQ(c->pendingOrder[0], 0);
    EXPECT_EQ(npc->orderHeld, 0);
    EXPECT_EQ(npc->state, kNpcRun);
    EXPECT_TRUE(samePoint(npc->moveTarget, Vec3{123, 456, 0})) << "the remembered order, not the spot";
    c->update();
    EXPECT_TRUE(samePoint(npc->moveTarget, spotAt(0))) << "then the spot again";
    disperse(*c);
}

}  // namespace
