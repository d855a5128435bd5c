// The characters' own script commands and how they start a script, their
// removal with loot, the trigger zones they set off, their death and the
// damage they take by its kind.
#include "actors/controllers/PatrolController.h"
#include "core/Game.h"
#include "tests/actors/npc/NpcFixture.h"

#include <array>
#include <functional>

namespace {

using Command = LevelDataFile::Command;

using Triple = std::array<int32_t, 3>;
// As arrays, points can be compared and printed by the test library in one expectation; the
// overload for entities reads their position.
Triple xyz(const Vec3& v) { return {v.x, v.y, v.z}; }
Triple xyz(const Entity& e) { return {e.x, e.y, e.z}; }

// Level scripts 3 and up set the level's script value to their number.
constexpr int16_t kOpScriptValue = 143;
// The numbers double as the position in the script list and as the value the script sets, so
// scriptValue tells which of them ran; 0 means neither did.
constexpr int32_t kEventScript = 3;
constexpr int32_t kZoneScript = 4;

// The level script value is the witness in many of these tests: they set it to 0, let the
// character act and read which script answered. Pending sounds are watched the same way, with -1
// stored first for none.
class NpcScriptsTest : public NpcTest {
protected:
    // Item 0 and 1 are character nodes with waypoints; script 1 is a route,
    // script 2 a plain script, scripts 3 and 4 set the script value.
    void useLevel(std::vector<Command> commands = {}, std::vector<LevelDataFile::Item> zones = {}) {
        // The order of the items and scripts matters, since the tests name them by index: zones
        // start at item 2, and script 0 holds the commands a test passes in, so a command's
        // position in the test is its step in the script.
        LevelDataFile file;
        LevelDataFile::Item node = item(0);
        node.waypoints = {{0, 10, 0, 0}, {0, 20, 0, 0}};
        file.items.push_back(node);
        LevelDataFile::Item far = item(0);
        far.x = 300;
        far.y = 400;
        far.z = 10;
        far.waypoints = {{0, 0, 0, 0}};
        file.items.push_back(far);
        for (const LevelDataFile::Item& zone : zones) file.items.push_back(zone);
        file.scripts.push_back({0, 0, 0, -1, std::move(commands)});
        // The 2 in the third place is what sets this script apart as a route; script 2 runs the
        // same first command with a 0 there.
        file.scripts.push_back({1, 0, 2, -1, {{670, {1}}}});
        // Three commands whose effects show in different fields: the alarm, notice script 5, and
        // behaviour 2 with value 3.
        file.scripts.push_back({2, 0, 0, -1, {{670, {1}}, {673, {5}}, {201, {2, 3}}}});
        file.scripts.push_back({3, 0, 0, -1, {{kOpScriptValue, {kEventScript}}}});
        file.scripts.push_back({4, 0, 0, -1, {{kOpScriptValue, {kZoneScript}}}});
        useLevelData(file);
        // Cleared after loading, so a test starts from 0 whatever the level before it left.
        level().scriptValue = 0;
    }
    LevelScript* script(int32_t n) { return &level().levelData.scripts[n]; }
    // Where the pool's live health pickups (with their sizes) and the live
    // collectibles below 1.5 m stand, and their states.
    static std::vector<Triple> lootOf(const PropPool& pool) {
        // Two entries are added for each prop: its position, then a triple of kind, size and
        // state. Comparing two such lists therefore compares the props and their order in the
        // pool.
        std::vector<Triple> found;
        for (int32_t i = 0; i < kPoolCollectibleFirst + kPoolCollectibleCount; i++) {
            const Prop& p = pool.props[i];
            // Collectibles at 150 or higher are left out because those are the scattered ones: a
            // heavy character removed at height 50 throws them at least 100 above itself. What
            // remains is the rolled loot.
            if (!p.isLive() || (i >= kPoolCollectibleFirst && p.z >= 150)) continue;
            found.push_back(xyz(p));
            const bool health = i < kPoolCollectibleFirst;
            found.push_back({health ? 1 : 0, health ? p.variant : -1, p.state});
        }
        return found;
    }
    // A trigger zone of a shape at the origin.
    static LevelDataFile::Item zone(int16_t shape, int16_t size1, int16_t size2, int16_t flags,
                                    std::vector<int16_t> values = {}, int16_t z = 0) {
        LevelDataFile::Item it = item(4, {}, flags);
        it.shape = shape;
        it.size1 = size1;
        it.size2 = size2;
        it.z = z;
        it.script = kZoneScript;
        // The cases use the second value for the kind of character the zone takes and the third
        // for the height of its band, upward or downward from z.
        it.listA = std::move(values);
        return it;
    }
};

TEST_F(NpcScriptsTest, EachCommandDoesItsPartAndMissingArgumentsReadAsZero) {
    struct Case {
        const char* what;
        Command command;
        std::function<void(Npc&)> before;
        std::function<void(Npc&)> check;
        // Most commands belong to the character and answer 1, so a row states this only where the
        // answer is 0.
        int32_t handled = 1;
    };
    // The setup of a row often puts the field at a value the command must change, or must leave
    // alone. Numbers past the level are not all treated alike: command 4 clears the script but
    // keeps the step, while command 672 keeps the area it had and drops it only for -1.
    const Case cases[] = {
        {"a script of the level", {4, {2}}, [](Npc& n) { n.scriptStep = 5; },
         [this](Npc& n) {
             EXPECT_EQ(n.script, script(2));
             EXPECT_EQ(n.scriptStep, 0);
         }},
        {"a script past the level's", {4, {99}}, [](Npc& n) { n.scriptStep = 5; },
         [](Npc& n) {
             EXPECT_EQ(n.script, nullptr);
             EXPECT_EQ(n.scriptStep, 5);
         }},
        {"no script", {4, {-1}}, [](Npc& n) { n.scriptStep = 5; }, [](Npc& n) { EXPECT_EQ(n.scriptStep, 5); }},
        {"running", {5, {1}}, [](Npc& n) { n.walkTo(500, 0, 0); },
         [](Npc& n) {
             // The gait changes at once in a character already on its way, not just at its next
             // walk.
             EXPECT_EQ(n.prefersRunning, 1);
             EXPECT_EQ(n.state, kNpcRun);
         }},
        {"walking again", {5, {0}}, [](Npc& n) { n.runTo(500, 0, 0); },
         [](Npc& n) {
             EXPECT_EQ(n.prefersRunning, 0);
             EXPECT_EQ(n.state, kNpcWalk);
         }},
        {"walks", {6, {}}, [](Npc& n) { n.prefersRunning = 1; }, [](Npc& n) { EXPECT_EQ(n.prefersRunning, 0); }},
        {"ground snap on", {7, {1}}, [](Npc& n) { n.groundSnap = 0; }, [](Npc& n) { EXPECT_EQ(n.groundSnap, 1); }},
        {"ground snap off", {7, {2}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(n.groundSnap, 0); }},
        {"drift", {8, {1, 2, 3}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(xyz(n.stepDelta), (Triple{1, 2, 3})); }},
        {"drift of one argument", {8, {4}}, [](Npc&) {},
         [](Npc& n) { EXPECT_EQ(xyz(n.stepDelta), (Triple{4, 0, 0})); }},
        {"placed", {9, {10, 20, 30}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(xyz(n), (Triple{10, 20, 30})); }},
        {"moved", {10, {1, 2, 3}}, [](Npc& n) { n.x = 100; },
         [](Npc& n) { EXPECT_EQ(xyz(n), (Triple{101, 2, 3})); }},
        {"a node claimed", {11, {1}}, [](Npc&) {},
         [this](Npc& n) {
             // Command 11 only claims the node and leaves the character where it stands; command
             // 12 makes the same claim and also moves it there.
             EXPECT_EQ(n.navItem, 1);
             EXPECT_EQ(n.navWaypoint, 0);
             EXPECT_TRUE(itemAt(1).waypoints[0].flags & kWaypointClaimed);
             EXPECT_EQ(n.x, 0) << "where it was";
         }},
        {"a node past the level's", {11, {50}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(n.navItem, -1); }},
        {"a node claimed and gone to", {12, {1}}, [this](Npc&) { itemAt(1).waypoints[0].flags = 0; },
         [](Npc& n) {
             // The waypoint adds no offset, so the character arrives at exactly the item's 300,
             // 400, 10.
             EXPECT_EQ(n.navItem, 1);
             EXPECT_EQ(xyz(n), (Triple{300, 400, 10}));
         }},
        {"a node past the level's gone to", {12, {-2}}, [](Npc&) {},
         [](Npc& n) {
             EXPECT_EQ(n.navItem, -1);
             EXPECT_EQ(n.x, 0);
         }},
        {"a behaviour and its value", {201, {3, 7}}, [](Npc&) {},
         [](Npc& n) {
             // The second argument is kept beside the behaviour; the next row shows that without
             // it the value becomes -1, not the zero missing arguments give elsewhere.
             EXPECT_EQ(n.behaviourMode, 3);
             EXPECT_EQ(n.commandValue, 7);
         }},
        {"a behaviour without a value", {201, {3}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(n.commandValue, -1); }},
        {"stand", {202, {1}}, [](Npc& n) { n.setAnimation(70, kPlayLoopForward); },
         [](Npc& n) { EXPECT_EQ(n.currentAnimationId(), 1); }},
        {"no stand", {202, {0}}, [](Npc& n) { n.setAnimation(70, kPlayLoopForward); },
         [](Npc& n) { EXPECT_EQ(n.currentAnimationId(), 70); }},
        {"fade out", {205, {1}}, [](Npc&) {},
         [](Npc& n) {
             // Still live at this point, since the fade takes later ticks; with a 0 the removal is
             // done before the command returns.
             EXPECT_EQ(n.state, kNpcRemoved);
             EXPECT_TRUE(n.isLive());
         }},
        {"removed at once", {205, {0}}, [](Npc&) {}, [](Npc& n) { EXPECT_FALSE(n.isLive()); }},
        {"a level script", {206, {kEventScript}}, [](Npc&) {},
         [this](Npc&) { EXPECT_EQ(level().scriptValue, kEventScript); }},
        {"a level script past the level's", {206, {99}}, [](Npc&) {},
         [this](Npc&) { EXPECT_EQ(level().scriptValue, 0); }},
        {"never knocked down", {219, {1}}, [](Npc& n) { n.flags |= kEntityNoBump; },
         [](Npc& n) { EXPECT_EQ(n.flags & (kEntityUnshakeable | kEntityNoBump), kEntityUnshakeable); }},
        {"knocked down again", {219, {0}}, [](Npc& n) { n.flags |= kEntityUnshakeable | kEntityNoBump; },
         [](Npc& n) { EXPECT_EQ(n.flags & (kEntityUnshakeable | kEntityNoBump), 0u); }},
        {"never knocked down nor bumped", {220, {1}}, [](Npc&) {},
         [](Npc& n) { EXPECT_EQ(n.flags & (kEntityUnshakeable | kEntityNoBump), kEntityUnshakeable | kEntityNoBump); }},
        {"knocked and bumped again", {220, {0}}, [](Npc& n) { n.flags |= kEntityUnshakeable | kEntityNoBump; },
         [](Npc& n) { EXPECT_EQ(n.flags & (kEntityUnshakeable | kEntityNoBump), 0u); }},
        {"always alarmed", {670, {1}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(n.alwaysAlarmed, 1); }},
        {"quiet", {671, {0}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(n.noisy, 0); }},
        {"an area", {672, {1}}, [](Npc&) {}, [this](Npc& n) { EXPECT_EQ(n.areaItem, &itemAt(1)); }},
        {"no area", {672, {-1}}, [this](Npc& n) { n.areaItem = &itemAt(0); },
         [](Npc& n) { EXPECT_EQ(n.areaItem, nullptr); }},
        {"an area past the level's", {672, {50}}, [this](Npc& n) { n.areaItem = &itemAt(0); },
         [this](Npc& n) { EXPECT_EQ(n.areaItem, &itemAt(0)); }},
        {"a notice script", {673, {9}}, [](Npc&) {}, [](Npc& n) { EXPECT_EQ(n.noticeScript, 9); }},
        {"not its own", {kOpScriptValue, {8}}, [](Npc&) {}, [this](Npc&) { EXPECT_EQ(level().scriptValue, 0); }, 0},
    };
    std::vector<Command> commands;
    // All commands go into one script first, so that row i of the table is step i of script 0.
    for (const Case& c : cases) commands.push_back(c.command);
    useLevel(commands);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        level().scriptValue = 0;
        // A new character for each row, so no row depends on what an earlier one set, and the
        // setup runs after spawning has filled in the defaults.
        Npc* npc = spawn(0, 0, 0, 0);
        c.before(*npc);
        EXPECT_EQ(npc->runScriptCommand(script(0), i), c.handled);
        c.check(*npc);
        npc->flags &= ~kEntityLive;
    }
    Npc* npc = spawn(0, 0, 0, 0);
    // The step just past the last command and a missing script both answer 0, the same as a
    // command that is not the character's own.
    EXPECT_EQ(npc->runScriptCommand(script(0), static_cast<int32_t>(std::size(cases))), 0) << "past the commands";
    EXPECT_EQ(npc->runScriptCommand(nullptr, 0), 0);
}

TEST_F(NpcScriptsTest, CommandsThirteenAndFourteenGoToTheController) {
    useLevel({{13, {}}, {14, {5}}});
    Npc* npc = spawn(0, 0, 0, 0);
    // The command counts as handled although there is nobody to pass it to; otherwise a script
    // would treat it as unknown.
    EXPECT_EQ(npc->runScriptCommand(script(0), 0), 1) << "without a controller too";
    RecordingController rec;
    // Joined only now, so the list of calls holds just the two commands that follow.
    rec.join(*npc);
    npc->runScriptCommand(script(0), 0);
    npc->runScriptCommand(script(0), 1);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_STREQ(rec.calls[0].what, "command13");
    EXPECT_STREQ(rec.calls[1].what, "command14");
}

TEST_F(NpcScriptsTest, ARouteJoinsThePatrolAndAnyOtherScriptRunsAtOnce) {
    useLevel();
    Npc* npc = spawn(0, 0, 0, 0);
    // The level has five scripts, 0 to 4, so 5 is the first number past them.
    for (const int32_t none : {0, -3, 5, 99}) {
        npc->startScript(none);
        EXPECT_EQ(npc->controller, nullptr) << none;
        EXPECT_EQ(npc->alwaysAlarmed, 0) << none;
    }

    // The three effects are visible as soon as the call returns, and no script pointer is left
    // because there is nothing to continue on later ticks.
    npc->startScript(2);
    EXPECT_EQ(npc->alwaysAlarmed, 1);
    EXPECT_EQ(npc->noticeScript, 5);
    EXPECT_EQ(npc->behaviourMode, 2);
    EXPECT_EQ(npc->commandValue, 3);
    EXPECT_EQ(npc->script, nullptr) << "a plain script is not kept";

    // Put to values the route must reset. The step ends at 1 and not 5, which shows that it
    // started again from 0 and ran one command; the wait of 9 is dropped.
    npc->alwaysAlarmed = 0;
    npc->scriptStep = 4;
    npc->waitTicks = 9;
    npc->startScript(1);
    EXPECT_EQ(npc->script, script(1));
    ASSERT_NE(npc->controller, nullptr);
    // Checked before the cast below, which would not notice a controller of another kind.
    ASSERT_EQ(npc->controller->kind(), kControllerPatrol);
    // The route holds one plain command: the patrol runs it to its end at once.
    EXPECT_EQ(static_cast<PatrolController*>(npc->controller)->mode, kPatrolAtNode);
    EXPECT_EQ(npc->scriptStep, 1);
    EXPECT_EQ(npc->waitTicks, 0);
    EXPECT_EQ(npc->alwaysAlarmed, 1);
}

TEST_F(NpcScriptsTest, ARemovedCharacterLetsGoOfEverythingAndTheHeavyKindsScatterCollectibles) {
    useLevel();
    struct Case {
        int32_t type, loot, scattered;
    };
    // The three heavy types scatter three collectibles, but only when loot is asked for; types 0
    // and 2 ask for it and scatter none.
    const Case cases[] = {{15, 1, 3}, {16, 1, 3}, {21, 1, 3}, {15, 0, 0}, {0, 1, 0}, {2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.loot);
        PropPool& pool = propPool();
        // The pool is emptied for each case, so the props counted later come from this removal
        // alone.
        pool.init();
        Npc* npc = spawn(c.type, 0, 1000, 2000, 50);
        Npc* foe = spawn(0, 0, 0, 0);
        // The two point at each other, and removing one has to clear both pointers, or the
        // survivor would keep a pointer to a character that is gone.
        npc->opponent = foe;
        foe->opponent = npc;
        npc->attachmentBones[1] = 1;
        RecordingController rec;
        rec.join(*npc);

        // A known seed lets the test repeat the draws afterwards and work out where each prop must
        // stand.
        gGame->randomSeed = 4242;
        npc->remove(c.loot);
        EXPECT_FALSE(npc->isLive());
        EXPECT_EQ(npc->controller, nullptr);
        EXPECT_EQ(rec.memberCount, 0);
        // The controller hears of the departure once, with the place the member held in it.
        ASSERT_EQ(rec.of("leaving").size(), 1u);
        EXPECT_EQ(rec.of("leaving")[0].index, 0);
        EXPECT_EQ(npc->opponent, nullptr);
        EXPECT_EQ(foe->opponent, nullptr);
        EXPECT_EQ(npc->meshCount, 0);
        EXPECT_EQ(npc->animation, nullptr);
        ASSERT_EQ(npc->attachmentCount, kNpcAttachmentSlots);
        for (int32_t i = 0; i < kNpcAttachmentSlots; i++) {
            EXPECT_EQ(npc->attachments[i], nullptr);
            EXPECT_EQ(npc->attachmentBones[i], kHiddenBone);
        }

        // Each collectible takes three draws: its height, then y, then x; it
        // waits to show itself.
        EXPECT_EQ(liveCollectibles(pool, 150), c.scattered);
        // Taken before the pool is emptied again for the comparison below.
        const std::vector<Triple> loot = lootOf(pool);
        gGame->randomSeed = 4242;
        for (int32_t k = 0; k < c.scattered; k++) {
            // Initialisers of one declaration run from left to right, which keeps the draws in the
            // order height, y, x. As arguments of one call their order would not be fixed.
            const int32_t dz = gGame->random(100, 200), dy = gGame->random(-100, 100), dx = gGame->random(-100, 100);
            const Prop& p = pool.props[kPoolCollectibleFirst + k];
            // With the character at height 50 and a draw of 100 to 200, the height comes out
            // between 150 and 250.
            EXPECT_EQ(xyz(p), (Triple{1000 + dx, 2000 + dy, 50 + dz})) << k;
            EXPECT_EQ(p.state, kPropWaiting) << k;
        }
        // Then the loot the pool rolls at its point by the hero's health.
        if (c.loot) {
            ASSERT_FALSE(loot.empty());
            // The replay has used three draws per collectible, nine for a heavy character, so the
            // generator now stands where the removal began to roll its loot. Rolling again into an
            // empty pool must give the same props; another draw added in between would break this.
            pool.init();
            pool.dropLoot(Vec3{1000, 2000, 50}, -1);
            EXPECT_EQ(loot, lootOf(pool));
        } else {
            EXPECT_TRUE(loot.empty());
        }
        foe->flags &= ~kEntityLive;
    }
}

TEST_F(NpcScriptsTest, ARemovedCharacterFreesOnlyAWaypointOfItsItemsList) {
    useLevel();
    struct Case {
        int32_t waypoint;
        bool freed;
    };
    // Item 0 has waypoints 0 and 1: 1 is in the list, 2 is the first past it, and -1 is none. The
    // character goes away in all three cases, and only the first frees anything.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.waypoint);
        for (int32_t w = 0; w < 2; w++) {
            itemAt(0).waypoints[w].flags = kWaypointClaimed;
            itemAt(0).waypoints[w].owner = 7;
        }
        Npc* npc = spawn(0, 0, 0, 0);
        npc->navItem = 0;
        npc->navWaypoint = c.waypoint;
        npc->remove(0);
        EXPECT_EQ(itemAt(0).waypoints[1].flags, c.freed ? 0 : kWaypointClaimed);
        EXPECT_EQ(itemAt(0).waypoints[1].owner, c.freed ? kNoOwner : 7);
        // The neighbouring waypoint keeps its owner even when the character's own is freed.
        EXPECT_EQ(itemAt(0).waypoints[0].owner, 7);
    }
    Npc* npc = spawn(0, 0, 0, 0);
    npc->navItem = 40;
    npc->navWaypoint = 0;
    npc->remove(0);
    EXPECT_FALSE(npc->isLive()) << "an item the level lacks is passed by";
}

TEST_F(NpcScriptsTest, TriggerZonesFireForTheCharactersTheyHoldAndAccept) {
    struct Case {
        const char* what;
        LevelDataFile::Item zone;
        int32_t x, y, z;
        bool fires;
    };
    // Sides are outside: 99 is in a box of 100, 100 is not. For the circle, 70 and 70 give 9800,
    // under 10000, and 71 and 71 give 10082. The heights fit a body 180 tall. With its feet at -80
    // its top touches 100, the bottom of a band from 200 down. A band of no height reaches 50 both
    // ways, so feet at -30, top at 150, still count.
    const Case cases[] = {
        {"inside a box zone", zone(2, 100, 50, 0x100), 99, 49, 0, true},
        {"at a box zone's side", zone(2, 100, 50, 0x100), 100, 0, 0, false},
        {"at a box zone's end", zone(2, 100, 50, 0x100), 0, 50, 0, false},
        {"inside a circle", zone(1, 100, 0, 0x100), 70, 70, 0, true},
        {"outside a circle", zone(1, 100, 0, 0x100), 71, 71, 0, false},
        {"a zone of another shape", zone(3, 100, 100, 0x100), 0, 0, 0, false},
        {"a zone for its kind", zone(2, 100, 100, 0x8, {0, kNpcSwordGuard}), 0, 0, 0, true},
        {"a zone for another kind", zone(2, 100, 100, 0x8, {0, kNpcCivilian}), 0, 0, 0, false},
        {"a zone for its kind without the value", zone(2, 100, 100, 0x8), 0, 0, 0, false},
        {"a zone for no character", zone(2, 100, 100, 0), 0, 0, 0, false},
        {"a disabled zone", zone(2, 100, 100, 0x101), 0, 0, 0, false},
        {"below a band reaching down", zone(2, 100, 100, 0x100, {0, 0, -100}, 200), 0, 0, -80, true},
        {"further below it", zone(2, 100, 100, 0x100, {0, 0, -100}, 200), 0, 0, -81, false},
        {"in a band of no height", zone(2, 100, 100, 0x100, {}, 200), 0, 0, 250, true},
        {"above it", zone(2, 100, 100, 0x100, {}, 200), 0, 0, 251, false},
        {"under it", zone(2, 100, 100, 0x100, {}, 200), 0, 0, -30, true},
        {"further under it", zone(2, 100, 100, 0x100, {}, 200), 0, 0, -31, false},
        {"at the top of a band reaching up", zone(2, 100, 100, 0x100, {0, 0, 100}), 0, 0, 100, true},
        {"above a band reaching up", zone(2, 100, 100, 0x100, {0, 0, 100}), 0, 0, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The level is built anew with just this zone, which also sets the script value back to 0.
        useLevel({}, {c.zone});
        Npc* npc = spawn(0, 0, c.x, c.y, c.z);
        npc->checkTriggerZones();
        EXPECT_EQ(level().scriptValue, c.fires ? kZoneScript : 0);
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(NpcScriptsTest, DeathJoinsThePatrolAndRunsTheEventOnceUnlessTheHeroKillsIt) {
    useLevel();
    for (const bool killMove : {false, true}) {
        SCOPED_TRACE(killMove);
        // The hero's state decides whether the event runs, so it is set before the character dies.
        hero().state = killMove ? HeroKillMove : 0;
        level().scriptValue = 0;
        Npc* npc = spawn(0, 0, 0, 0);
        // An event used up leaves -1 behind, which is how it runs only once; after a kill move the
        // number is still there.
        npc->eventId = kEventScript;
        npc->attachmentBones[kSwordSlot] = 5;
        npc->die(340);
        EXPECT_EQ(npc->state, kNpcDying);
        // The animation is the one handed to die, which picks none of its own here.
        EXPECT_EQ(npc->currentAnimationId(), 340);
        EXPECT_EQ(npc->attachmentBones[kSwordSlot], kHiddenBone) << "the sword put away";
        ASSERT_NE(npc->controller, nullptr);
        EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
        EXPECT_EQ(level().scriptValue, killMove ? 0 : kEventScript);
        EXPECT_EQ(npc->eventId, killMove ? kEventScript : -1);
        npc->flags &= ~kEntityLive;
    }
    // The hero outlives the loop and must not stay in the kill move.
    hero().state = 0;
}

TEST_F(NpcScriptsTest, ACivilianKeepsItsHealthAndStillCries) {
    for (const int32_t variant : {0, 1}) {
        Npc* civilian = spawn(2, variant, 0, 0);
        gPendingSoundId.store(-1);
        // Five is more than the single point of health the civilian has, so an ordinary character
        // would be at zero.
        civilian->takeDamage(5, kDamageLongRange);
        EXPECT_EQ(civilian->health, 1);
        EXPECT_EQ(civilian->state, kNpcIdle);
        EXPECT_EQ(gPendingSoundId.load(), variant == 0 ? 23 : 24) << "the female look cries with its own voice";
        civilian->flags &= ~kEntityLive;
    }
}

TEST_F(NpcScriptsTest, AGuardKilledBySwordOnlyCriesAndDiesAtItsNextThink) {
    Npc* guard = spawn(0, 0, 0, 0);
    ASSERT_EQ(guard->health, 100);
    gPendingSoundId.store(-1);
    guard->takeDamage(150, kDamageSword);
    // 100 less 150 is held at 0 and does not go negative.
    EXPECT_EQ(guard->health, 0);
    EXPECT_EQ(gPendingSoundId.load(), 17);
    // Still standing: for a sword blow the death waits until the next think finds the health at
    // zero, so code that looks between the two sees an idle character without health.
    EXPECT_EQ(guard->state, kNpcIdle);
    think(*guard);
    EXPECT_EQ(guard->state, kNpcDying);
    EXPECT_EQ(guard->currentAnimationId(), 227);
}

TEST_F(NpcScriptsTest, AHealthEventTakesThePlaceOfTheHurtReactionOnce) {
    useLevel();
    struct Case {
        const char* what;
        int32_t percent, event, amount, maxHealth;
        bool runs;
        SoundId cry;
        int32_t percentAfter;
    };
    // The comparison is strict: 100 less 60 leaves 40 percent, below 50, and runs the script;
    // exactly 50 does not. With both a percentage and a script set, the cry stays away even when
    // the event does not run, as the second and third rows show. Without a maximum the event runs
    // at 95 health.
    const Case cases[] = {
        {"below it", 50, kEventScript, 60, 100, true, -1, -1},
        {"at it", 50, kEventScript, 50, 100, false, -1, 50},
        {"above it", 50, kEventScript, 40, 100, false, -1, 50},
        {"off", -1, kEventScript, 60, 100, false, 23, -1},
        {"without an event script", 50, -1, 60, 100, false, 23, 50},
        {"without a maximum", 50, kEventScript, 5, 0, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* guard = spawn(0, 0, 0, 0);
        guard->setMaxHealth(c.maxHealth);
        // Set after the maximum, so the blow starts from 100 in every row, even where the maximum
        // is 0.
        guard->health = 100;
        guard->healthEventPercent = static_cast<int8_t>(c.percent);
        guard->eventId = c.event;
        level().scriptValue = 0;
        gPendingSoundId.store(-1);
        guard->takeDamage(c.amount, kDamageSword);
        EXPECT_EQ(level().scriptValue, c.runs ? kEventScript : 0);
        EXPECT_EQ(gPendingSoundId.load(), c.cry);
        EXPECT_EQ(guard->healthEventPercent, c.percentAfter);
        EXPECT_EQ(guard->state, kNpcIdle);
        if (c.runs) {
            // A second hit runs nothing more: the event is off.
            level().scriptValue = 0;
            // 40 less 10 is again below half, so only the percentage of -1 keeps the script from
            // running a second time.
            guard->health = 40;
            guard->takeDamage(10, kDamageSword);
            EXPECT_EQ(level().scriptValue, 0);
        }
        guard->flags &= ~kEntityLive;
    }
}

TEST_F(NpcScriptsTest, TheHardenedKindsIgnoreThrownThingsAndArrows) {
    struct Case {
        int32_t type, damage, health;
    };
    // Type 15 starts at 300 and loses 50 to the sword alone; a plain guard goes from 100 to 50 by
    // the same arrow or thrown thing.
    const Case cases[] = {{15, kDamageThrown, 300}, {15, kDamageArrow, 300}, {15, kDamageSword, 250},
                          {0, kDamageArrow, 50},    {0, kDamageThrown, 50}};
    for (const Case& c : cases) {
        Npc* npc = spawn(c.type, 0, 0, 0);
        npc->takeDamage(50, c.damage);
        EXPECT_EQ(npc->health, c.health) << c.type << " " << c.damage;
        npc->flags &= ~kEntityLive;
    }
    Npc* npc = spawn(0, 0, 0, 0);
    npc->flags |= kEntityInvulnerable;
    npc->takeDamage(50, kDamageSword);
    // Both flags go, so the second blow is turned away only because the character is no longer
    // live.
    npc->flags &= ~(kEntityInvulnerable | kEntityLive);
    npc->takeDamage(50, kDamageSword);
    EXPECT_EQ(npc->health, 100) << "neither an invulnerable nor a removed character is hurt";
}

TEST_F(NpcScriptsTest, DeathCriesAndReactionsGoByTheDamageType) {
    struct Case {
        int32_t type;
        SoundId cry;
        int32_t state, animation;
    };
    // A row whose animation is still 1 started no death animation: the sword and the heavy strike
    // leave that to the next think, and the long fall goes straight to the dead state.
    const Case cases[] = {
        {kDamageSword, 17, kNpcIdle, 1},           {kDamageHeavyStrike, 17, kNpcIdle, 1},
        {kDamageThrown, 16, kNpcDying, 64},        {kDamageArrow, -1, kNpcDying, 64},
        {kDamageFall, 6, kNpcDying, 64},           {kDamageLongFall, 6, kNpcDead, 1},
        {kDamageCharacterDeath, 6, kNpcDying, 227}, {kDamageCrushing, 5, kNpcDying, 103},
        {kDamagePlain, 5, kNpcDying, 64},          {kDamageBlast, 5, kNpcDying, 64},
        {kDamageBite, 5, kNpcDying, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Npc* guard = spawn(0, 0, 0, 0);
        // Gives the untouched animation a known number for the table to compare with.
        guard->setAnimation(1, kPlayLoopForward);
        // The blow of 10 brings the health to exactly 0, which already counts as death.
        guard->health = 10;
        gPendingSoundId.store(-1);
        // A crush takes the whole health whatever it is given.
        guard->takeDamage(c.type == kDamageCrushing ? 1 : 10, c.type);
        EXPECT_EQ(guard->health, 0);
        EXPECT_EQ(gPendingSoundId.load(), c.cry);
        EXPECT_EQ(guard->state, c.state);
        EXPECT_EQ(guard->currentAnimationId(), c.animation);
        guard->flags &= ~kEntityLive;
    }
    // A female look only cries.
    for (const int32_t type : {kDamageSword, kDamagePlain, kDamageLongFall}) {
        Npc* fighter = spawn(15, 1, 0, 0);
        // The rows rest on this look, so a change in the model table shows up here and not as a
        // wrong cry.
        ASSERT_TRUE(isFemaleModel(fighter->variant));
        fighter->health = 10;
        gPendingSoundId.store(-1);
        fighter->takeDamage(10, type);
        EXPECT_EQ(gPendingSoundId.load(), 24) << type;
        // Even the long fall, which puts a guard into the dead state at once, leaves this one idle
        // after the hit.
        EXPECT_EQ(fighter->state, kNpcIdle) << type;
        fighter->flags &= ~kEntityLive;
    }
}

TEST_F(NpcScriptsTest, HurtReactionsGoByTheDamageType) {
    struct Case {
        int32_t variant, type;
        SoundId cry;
        int32_t state;
    };
    // Variant 2 is a guard of skill 2, who is always swept down.
    const Case cases[] = {{2, kDamageThrown, 23, 64},       {0, kDamageFall, -1, kNpcIdle},
                          {0, kDamageLongFall, -1, kNpcIdle}, {0, kDamageSword, 23, kNpcIdle},
                          {0, kDamagePlain, 23, kNpcIdle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Npc* guard = spawn(0, c.variant, 0, 0);
        // Spawning comes first, so a sound it might request cannot be taken for the cry.
        gPendingSoundId.store(-1);
        guard->takeDamage(10, c.type);
        EXPECT_EQ(gPendingSoundId.load(), c.cry);
        EXPECT_EQ(guard->state, c.state);
        if (c.state == 64) {
            EXPECT_EQ(guard->currentAnimationId(), 149);
        }
        guard->flags &= ~kEntityLive;
    }
    // A guard below skill 2 is swept over when the draw is below 600; a
    // heavy strike makes it cry 17 when the draw is below 70.
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        Npc* guard = spawn(0, 0, 0, 0);
        // The same seed is set before the blow and again before the test's own draw, so both see
        // the same number. This holds only while the deciding draw is the first one the blow
        // makes.
        gGame->randomSeed = seed;
        guard->takeDamage(10, kDamageThrown);
        gGame->randomSeed = seed;
        EXPECT_EQ(guard->state, gGame->random(0, 1000) < 600 ? 65 : 64) << seed;
        gGame->randomSeed = seed;
        // The first blow may have cried as well, so its sound is cleared before the heavy strike.
        gPendingSoundId.store(-1);
        guard->takeDamage(10, kDamageHeavyStrike);
        gGame->randomSeed = seed;
        EXPECT_EQ(gPendingSoundId.load(), gGame->random(0, 100) < 70 ? 17 : -1) << seed;
        guard->flags &= ~kEntityLive;
    }
}

TEST_F(NpcScriptsTest, OnlyTheLivingOutsideTheHerosFinishingMovesCanBeAttacked) {
    struct Case {
        int32_t kind, state, attackable;
    };
    const Case cases[] = {{kNpcSwordGuard, kNpcIdle, 1},      {kNpcSwordGuard, kNpcFatal, 0},
                          {kNpcSwordGuard, kNpcDead, 0},      {kNpcSwordGuard, kNpcStaggered, 1},
                          {kNpcSwordGuard, 60, 0},            {kNpcSwordGuard, 68, 0},
                          {kNpcSwordGuard, 64, 1},            {kNpcCivilian, 64, 0},
                          {kNpcCivilian, kNpcIdle, 1}};
    // One character serves all rows, since kind and state are written straight into it before the
    // question is asked. State 64 shows that the kind matters: a sword guard in it can be
    // attacked, a civilian cannot.
    Npc* npc = spawn(0, 0, 0, 0);
    for (const Case& c : cases) {
        npc->classMask = c.kind;
        npc->state = c.state;
        EXPECT_EQ(npc->isAttackable(), c.attackable) << c.kind << " " << c.state;
    }
}

TEST_F(NpcScriptsTest, CommandTwoHundredAndFiveFadesOutOrRemovesAtOnceWithoutLoot) {
    // Step 0 fades and step 1 removes, so the two characters below use the same script.
    useLevel({{205, {1}}, {205, {0}}});
    PropPool& pool = propPool();
    // Type 15 scatters collectibles when removed with loot, so an empty pool at the end means that
    // no loot was asked for.
    Npc* fading = spawn(15, 0, 0, 0);
    fading->runScriptCommand(script(0), 0);
    int32_t ticks = 0;
    // The limit keeps a fade that never ends from hanging the test; the count of 16 then fails.
    while (fading->isLive() && ticks < 100) {
        think(*fading);
        ticks++;
    }
    EXPECT_EQ(ticks, 16);
    Npc* gone = spawn(15, 0, 300, 0);
    gone->runScriptCommand(script(0), 1);
    EXPECT_FALSE(gone->isLive());
    EXPECT_EQ(liveCollectibles(pool, 0), 0) << "neither leaves loot";
    EXPECT_EQ(liveHealthPickups(pool), 0);
}

}  // namespace

// Scripts that start each other through a character. Route 1's first step
// runs level script 2, which starts route 3 for the character: the run goes
// on in route 3 from its first step, once. Route 4's step runs level script
// 5, which starts route 4 again: the run goes round under its budget and
// ends. Plain script 6 runs level script 7, which starts script 6 again: the
// nesting stops at the interpreter's depth and every run unwinds.
TEST_F(NpcScriptsTest, ScriptsThatStartEachOtherThroughACharacterEnd) {
    LevelDataFile file;
    LevelDataFile::Item node = item(0);
    node.waypoints = {{0, 10, 0, 0}};
    file.items.push_back(node);
    file.scripts.push_back({0, 0, 0, -1, {}});
    // The second step would raise the alarm. The test reads the alarm as 0 afterwards, so the
    // route was left after its first step.
    file.scripts.push_back({1, 0, 2, -1, {{206, {2}}, {670, {1}}}});
    // The third argument of command 501 is the script to start. The first two are 0 and 0, the
    // same as the item and waypoint atNode gives its character.
    file.scripts.push_back({2, 0, 0, -1, {{501, {0, 0, 3}}}});
    // Noise goes off, then an animation is queued and the route waits there, so notice script 9 is
    // not reached while the test looks.
    file.scripts.push_back({3, 0, 2, -1, {{671, {0}}, {687, {45}}, {673, {9}}}});
    file.scripts.push_back({4, 0, 2, -1, {{670, {1}}, {206, {5}}, {673, {9}}}});
    // The script value is set after the restart, so reading 61 shows that the level script itself
    // ran on to its end.
    file.scripts.push_back({5, 0, 0, -1, {{501, {0, 0, 4}}, {kOpScriptValue, {61}}}});
    // The second command runs only once the nested script has returned, so quiet after the call
    // means that this run came back from the nesting.
    file.scripts.push_back({6, 0, 0, -1, {{206, {7}}, {671, {0}}}});
    file.scripts.push_back({7, 0, 0, -1, {{501, {0, 0, 6}}, {kOpScriptValue, {62}}}});
    useLevelData(file);
    level().scriptValue = 0;
    // Binds the character to waypoint 0 of item 0 before any script starts, since the level
    // scripts here act on it through that node.
    const auto atNode = [&] {
        Npc* npc = spawn(0, 0, 0, 0);
        npc->navItem = 0;
        npc->navWaypoint = 0;
        return npc;
    };

    Npc* chained = atNode();
    chained->startScript(1);
    EXPECT_EQ(chained->script, script(3));
    // Step 0 is done and the route stands at step 1, the one it waits at.
    EXPECT_EQ(chained->scriptStep, 1);
    EXPECT_EQ(chained->noisy, 0);
    EXPECT_EQ(chained->animationQueueCount, 1) << "the step it waits at ran once";
    EXPECT_EQ(chained->alwaysAlarmed, 0) << "the first route did not go on";
    ASSERT_NE(chained->controller, nullptr);
    EXPECT_EQ(static_cast<PatrolController*>(chained->controller)->mode, kPatrolRunningScript);
    // Taken out of play before the next one is spawned at the same node, so the level scripts
    // cannot reach the wrong character.
    chained->flags &= ~kEntityLive;

    Npc* looping = atNode();
    looping->startScript(4);
    EXPECT_EQ(looping->script, script(4));
    EXPECT_EQ(looping->alwaysAlarmed, 1);
    EXPECT_NE(looping->noticeScript, 9) << "the step after the restart is never reached";
    EXPECT_EQ(level().scriptValue, 61);
    ASSERT_NE(looping->controller, nullptr);
    EXPECT_EQ(static_cast<PatrolController*>(looping->controller)->mode, kPatrolRunningScript);
    // The mark of a run in progress must be down again after the budget ends the loop, or the
    // patrol would look as if it were still inside it.
    EXPECT_EQ(static_cast<PatrolController*>(looping->controller)->running, 0);
    looping->flags &= ~kEntityLive;

    Npc* plain = atNode();
    plain->startScript(6);
    EXPECT_EQ(plain->noisy, 0);
    EXPECT_EQ(level().scriptValue, 62);
    // Each level entered has also been left. A count that stayed up would bring later scripts
    // closer to the depth limit.
    EXPECT_EQ(level().scriptNesting, 0);
    // Nothing is left stuck: the level script still runs from the top.
    level().scriptValue = 0;
    // Turned back on, so that the quiet read below can only come from the new run.
    plain->noisy = 1;
    // The same circle entered from the other side: script 7 starts script 6, which runs script 7
    // again, and it must end with the same effects.
    EXPECT_EQ(level().runScript(7, 0, 0), 0);
    EXPECT_EQ(level().scriptValue, 62);
    EXPECT_EQ(plain->noisy, 0);
    EXPECT_EQ(level().scriptNesting, 0);
}
