// The character's saved record: the round trip through the writer, the
// parts only some states carry, the spare's four bytes, and the records
// the reader refuses.
#include "actors/controllers/PatrolController.h"
#include "core/files/MemoryStream.h"
#include "level/collision/CollisionBox.h"
#include "tests/actors/npc/NpcFixture.h"
#include "tools/formats/NpcRecordWriter.h"

#include "characters/hero/HeroUnits.h"
#include "core/SharedRuntime.h"
#include "level/GameSpeed.h"

#include <array>
#include <functional>
#include <vector>

namespace {

// The tests go through bytes on purpose: a record is built in memory, npcSaveRecord writes it out,
// loadInto feeds it to a spare character, and the result is read from the character's fields or
// from what saved writes back. The level made in SetUp fixes which item, waypoint and script
// numbers a record may hold, so a change there moves the limits the refusal tests stand on.
class NpcSaveTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        // 0 a guard's place with two waypoints, 1 an area (id 5), 2 extra
        // character slots linked to 3, a civilian's place with a waypoint.
        LevelDataFile f;
        // Four items make 3 the highest item number a record may name and 4 the first one refused.
        // Item 2 lists item 3 as its link, which is the way the claim test gets from the extra
        // slots to a neighbour's waypoint.
        f.items = {item(0), item(10), item(7, {3}), item(2, {2})};
        // Two waypoints make waypoint 1, the one fullRecord binds, the last of item 0; waypoint 2
        // is the first one refused.
        f.items[0].waypoints = {{0, 50, 0, 0}, {0, -50, 0, 0}};
        // The id differs from the item's index, so a loader that took the record's area number for
        // an index would not end at item 1.
        f.items[1].id = 5;
        f.items[3].waypoints = {{0, 0, 40, 0}};
        // Three scripts: fullRecord uses number 1, and 3 is the first number past them.
        for (int16_t s = 0; s < 3; s++) f.scripts.push_back({s, 0, 0, -1, {{217, {1}}}});
        useLevelData(f);
    }

    // A record that touches every part a guard in state 56 under a patrol carries.
    static NpcRecord fullRecord() {
        // The refusal and limit tests start from this record and change a field or two, so it has
        // to load as it stands. State 56 is neither 20, the one state tested here that keeps its
        // knock-down, nor 34, the one whose record carries a ledge box.
        NpcRecord r;
        r.type = 0;
        // Not the number the character ends up with: after loading, its variant reads 15, and
        // saving has to lead back to the same record bytes.
        r.variant = 2;
        // The last two numbers are the health, 120, and the state timer, 33, as the round trip
        // reads them back.
        r.character = CharacterRecord{5, {-1, -1, -1, -1}, {}, 200, 120, 33};
        r.prefersRunning = 1;
        r.healthEventPercent = 50;
        r.eventScript = 2;
        r.noticeScript = 1;
        r.hearingRule = 2;
        r.awareness = 1;
        r.alwaysAlarmed = 1;
        r.noisy = 0;
        r.calm = 1;
        // Above 32767, so a reader that took it for a signed 16-bit number would get -25536.
        r.unseenTicks = 40000;
        r.suspicion = 12;
        r.areaItemId = 5;
        r.position = {120, -40, 5};
        r.velocity = {1, 2, 3};
        r.acceleration = {0, 0, -5242};
        r.heading = 3000;
        r.state = 56;
        // In order: the bound item, the next item, the waypoint in the bound item's list and the
        // placing item. Minus one stands for none, and lower numbers are refused.
        r.navigation = {0, 0, 1, 0};
        r.fadeStep = 128;
        r.fadeLevel = 4096;
        r.behaviourMode = 3;
        r.markByte = 1;
        r.animationState = {169, -1, 2, 0, 0, 17};
        r.controllerKind = 1;
        r.patrolWatchTimer = 17;
        r.patrolMode = 4;
        r.patrolJump = 1;
        r.shotReleased = 1;
        r.aimPoint = {10, 20, 130};
        // This pair comes back as a pointer to the hero; a record cannot hold the pointer itself.
        r.aimTarget = {0, 0};
        r.queue = {60, 61};
        r.moveTarget = {300, 400, 0};
        r.sizeFactor = 40;
        r.scriptIndex = 1;
        return r;
    }

    // A spare as the spawner leaves it, then the record loaded into it.
    Npc* spare() {
        // Loading sets the live flag again, so the tests can tell a loaded character from an
        // untouched spare by isLive.
        Npc* npc = place<Npc>(kListNpcs, 0, 0, -500);
        npc->flags &= ~kEntityLive;
        // With no item bound, loading has no earlier waypoint claim to give up. The claim test
        // sets navItem and navWaypoint again by hand to get one.
        npc->navItem = npc->navNextItem = npc->itemIndex = -1;
        return npc;
    }
    // Gives back the answer of load: 0 when the record is taken, -1 when it is refused. The bytes
    // come by value, so the stream reads from a copy that lives through the call and the caller
    // can still compare its own.
    static int32_t loadInto(Npc& npc, Bytes bytes) {
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        return npc.load(in);
    }
    // Mind that save answers 1 for success where load answers 0. The buffer is larger than the
    // records here need; a record that outgrew it should show up as a failed stream, not as a
    // short result.
    static Bytes saved(Npc& npc) {
        Bytes out(4096);
        MemoryStream stream(out.data(), static_cast<int32_t>(out.size()));
        EXPECT_EQ(npc.save(stream), 1);
        EXPECT_FALSE(stream.failed());
        // Cut to what was written, so that comparing two results compares their lengths as well as
        // their bytes.
        out.resize(static_cast<size_t>(stream.tell()));
        return out;
    }
};

TEST_F(NpcSaveTest, ARecordComesBackByteForByte) {
    const Bytes record = npcSaveRecord(fullRecord());
    Npc* npc = spare();
    ASSERT_EQ(loadInto(*npc, record), 0);
    // Equal bytes alone would also come from a load and a save that mix up two fields in the same
    // way, which is why the checks below look at what the single fields mean.
    EXPECT_EQ(saved(*npc), record);

    EXPECT_TRUE(npc->isLive());
    EXPECT_EQ(npc->variant, 15);
    EXPECT_EQ(npc->health, 120);
    EXPECT_EQ(npc->stateTimer, 33);
    EXPECT_EQ(npc->healthEventPercent, 50);
    EXPECT_EQ(npc->unseenTicks, 40000) << "kept unsigned";
    EXPECT_EQ(npc->areaItem, &itemAt(1));
    EXPECT_EQ(npc->aimTarget, &hero());
    EXPECT_EQ(npc->script, &level().levelData.scripts[1]);
    EXPECT_EQ(npc->animationQueueCount, 2);
    EXPECT_EQ(npc->currentAnimationId(), 169);
    ASSERT_NE(npc->controller, nullptr);
    // The kind is asserted before the cast, since static_cast checks nothing and the patrol's
    // fields would be read from another controller.
    ASSERT_EQ(npc->controller->kind(), kControllerPatrol);
    const PatrolController& patrol = *static_cast<PatrolController*>(npc->controller);
    EXPECT_EQ(patrol.watchTimer, 17);
    EXPECT_EQ(patrol.mode, 4);
    EXPECT_EQ(patrol.jumpRequest, 1);
}

TEST_F(NpcSaveTest, TheHealthEventOffStaysOff) {
    NpcRecord r = fullRecord();
    // The character keeps the percent in a single signed byte. Widened without its sign, -1 would
    // be written as 255 and the saved bytes would differ from the record.
    r.healthEventPercent = -1;
    Npc* npc = spare();
    ASSERT_EQ(loadInto(*npc, npcSaveRecord(r)), 0);
    EXPECT_EQ(npc->healthEventPercent, kHealthEventOff);
    EXPECT_EQ(saved(*npc), npcSaveRecord(r)) << "written sign-extended";
}

TEST_F(NpcSaveTest, ASetUpCharacterSavesWhatItLoadsAgain) {
    // This round trip starts from the spawner instead of a hand-made record, so what spawning sets
    // has to survive as well. The walk, the target and the queued animation are put in by hand.
    Npc* npc = spawn(0, 1, 10, 20, 0);
    npc->flags |= kEntityUnshakeable;
    npc->state = kNpcWalk;
    npc->moveTarget = Vec3{1, 2, 3};
    npc->animationQueue[0] = 7;
    npc->animationQueueCount = 1;
    ASSERT_NE(npc->setController(2), 0);
    const Bytes first = saved(*npc);
    Npc* copy = spare();
    // A second save is compared with the first, since two characters in different list slots
    // cannot be compared field by field.
    ASSERT_EQ(loadInto(*copy, first), 0);
    EXPECT_EQ(saved(*copy), first);
    EXPECT_EQ(copy->classMask, kNpcSwordGuard);
    EXPECT_EQ(copy->skill, 1);
    EXPECT_NE(copy->flags & kEntityUnshakeable, 0u);
    EXPECT_EQ(copy->controller, npc->controller) << "into the one combat group";
}

TEST_F(NpcSaveTest, ADeadCharacterIsFourBytesAndLoadsAsASpare) {
    Npc* npc = spawn(0, 0, 10, 20);
    // Clearing the live flag is all it takes here: save then writes four bytes and leaves out the
    // rest of the character.
    npc->flags &= ~kEntityLive;
    const Bytes bytes = saved(*npc);
    ASSERT_EQ(bytes.size(), 4u);
    NpcRecord dead;
    dead.flags = 0x01000000u;
    EXPECT_EQ(bytes, npcSaveRecord(dead));

    // A live character of another type takes the record, so the final check shows that loading
    // cleared the live flag and did not just find it clear.
    Npc* other = spawn(2, 0, 0, 0);
    Bytes stream = bytes;
    // One byte beyond the record gives the reader something to run into; the position after
    // loading must still be 4.
    stream.push_back(0xEE);
    MemoryStream in(stream.data(), static_cast<int32_t>(stream.size()));
    ASSERT_EQ(other->load(in), 0);
    EXPECT_EQ(in.tell(), 4) << "nothing more is read";
    EXPECT_FALSE(other->isLive());
}

TEST_F(NpcSaveTest, OnlyAKnockedDownCharacterKeepsItsKnockDown) {
    // 19 and 21 lie on either side of 20 and would catch a comparison that takes in a neighbouring
    // state.
    for (uint8_t state : {20, 1, 19, 21}) {
        NpcRecord r = fullRecord();
        r.state = state;
        r.knockSpeed = 512;
        r.knockSlide = 1;
        Npc* npc = spare();
        // Leftovers of an earlier life. The 300 differs from the record's 512, so the check tells
        // three results apart: taken from the record, cleared, or left as it was.
        npc->knockSpeed = 300;
        npc->knockSlide = 1;
        ASSERT_EQ(loadInto(*npc, npcSaveRecord(r)), 0) << int{state};
        EXPECT_EQ(npc->knockSpeed, state == 20 ? 512 : 0) << int{state};
        EXPECT_EQ(npc->knockSlide, state == 20 ? 1 : 0) << int{state};
        EXPECT_EQ(npc->state, state);
    }
}

TEST_F(NpcSaveTest, AClimbFindsItsBoxAgainByItsBounds) {
    CollisionBlock block;
    block.boxes = {boxOf(-0x10000, 0x10000, -0x10000, 0x10000, 0, 0x30000),
                   boxOf(0x40000, 0x50000, -0x10000, 0x10000, 0, 0x20000)};
    // The old world goes first, because the pointer to it is overwritten on the next line. Boxes
    // found in it must not be used after this.
    destroyZeroed(level().collision);
    level().collision = createZeroed<CollisionWorld>();
    ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
    // The second box of the list is used so that a search which just returns the first one fails.
    const CollisionBox* second = level().collision->head->next;
    ASSERT_NE(second, nullptr);
    struct Case {
        std::array<int32_t, 6> bounds;
        const CollisionBox* found;
    };
    // A match needs all six bounds. In the second case the top is one unit higher than the box's,
    // no box fits, and the record still loads with a null ledge box.
    const Case cases[] = {
        {{second->minX, second->maxX, second->minY, second->maxY, second->minZ, second->maxZ}, second},
        {{second->minX, second->maxX, second->minY, second->maxY, second->minZ, second->maxZ + 1}, nullptr},
    };
    for (const Case& c : cases) {
        NpcRecord r = fullRecord();
        r.state = 34;
        r.ledgeBox = c.bounds;
        Npc* npc = spare();
        ASSERT_EQ(loadInto(*npc, npcSaveRecord(r)), 0);
        EXPECT_EQ(npc->ledgeBox, c.found);
        // Only the length is compared: a climber whose box was not found must still write a record
        // of the same size, or whatever follows it would be read out of step.
        EXPECT_EQ(saved(*npc).size(), npcSaveRecord(r).size());
    }
    NpcRecord other = fullRecord();
    other.state = 1;
    Npc* npc = spare();
    // A box left from before; a record in a state without one has to clear it.
    npc->ledgeBox = level().collision->head;
    ASSERT_EQ(loadInto(*npc, npcSaveRecord(other)), 0);
    EXPECT_EQ(npc->ledgeBox, nullptr);
}

TEST_F(NpcSaveTest, TheSpawnersClaimGivesWayAndExtraSlotsClaimANeighbour) {
    // The spawner's claim on item 0's first waypoint.
    Npc* npc = spare();
    npc->navItem = 0;
    npc->navWaypoint = 0;
    itemAt(0).waypoints[0].flags |= kWaypointClaimed;
    // The claim counts as the character's own because the owner is its list slot; that is what
    // lets loading give it up.
    itemAt(0).waypoints[0].owner = static_cast<int16_t>(npc->listSlot);
    NpcRecord r = fullRecord();
    // Bound to item 2 with no waypoint. Loading then follows the item's link to item 3 and takes
    // waypoint 0 there, so the character ends with numbers the record never held.
    r.navigation = {2, 2, -1, 2};
    ASSERT_EQ(loadInto(*npc, npcSaveRecord(r)), 0);
    EXPECT_EQ(itemAt(0).waypoints[0].flags & kWaypointClaimed, 0);
    EXPECT_EQ(itemAt(0).waypoints[0].owner, kNoOwner);
    EXPECT_EQ(npc->navItem, 3) << "item 2 holds extra characters: the neighbour's waypoint is taken";
    EXPECT_EQ(npc->navWaypoint, 0);
    EXPECT_NE(itemAt(3).waypoints[0].flags & kWaypointClaimed, 0);

    // Another character's claim is not let go.
    Npc* other = spare();
    other->navItem = 0;
    other->navWaypoint = 1;
    itemAt(0).waypoints[1].flags |= kWaypointClaimed;
    itemAt(0).waypoints[1].owner = 77;
    ASSERT_EQ(loadInto(*other, npcSaveRecord(fullRecord())), 0);
    EXPECT_NE(itemAt(0).waypoints[1].flags & kWaypointClaimed, 0);
}

TEST_F(NpcSaveTest, RecordsThatDoNotFitTheLevelAreRefused) {
    // Each entry spoils one part of a record that otherwise loads, so a refusal can only come from
    // that part. The numbers sit at or near the limits: item 4 of four, waypoint 2 of two, script
    // 3 of three, and -2 where -1 would mean none.
    const std::vector<std::pair<const char*, std::function<void(NpcRecord&)>>> faults = {
        {"twelve queued animations", [](NpcRecord& r) { r.queue.assign(12, 60); }},
        {"a queue count past its ids", [](NpcRecord& r) { r.queueCount = 200; }},
        {"a bound item past the items", [](NpcRecord& r) { r.navigation[0] = 4; }},
        {"a negative bound item", [](NpcRecord& r) { r.navigation[0] = -2; }},
        {"a next item past the items", [](NpcRecord& r) { r.navigation[1] = 9; }},
        {"a waypoint past the item's", [](NpcRecord& r) { r.navigation[2] = 2; }},
        {"a waypoint of no item", [](NpcRecord& r) { r.navigation = {-1, -1, 0, -1}; }},
        {"a negative waypoint", [](NpcRecord& r) { r.navigation[2] = -3; }},
        {"a placing item past the items", [](NpcRecord& r) { r.navigation[3] = 4; }},
        {"a script past the scripts", [](NpcRecord& r) { r.scriptIndex = 3; }},
        {"a negative script", [](NpcRecord& r) { r.scriptIndex = -2; }},
        {"a refused type", [](NpcRecord& r) { r.type = 13; }},
        {"a negative type", [](NpcRecord& r) { r.type = -1; }},
        {"a type past the table", [](NpcRecord& r) { r.type = 24; }},
    };
    for (const auto& [what, breakIt] : faults) {
        NpcRecord r = fullRecord();
        breakIt(r);
        // A fresh spare for each entry, so nothing a refused load left behind can decide the next
        // answer.
        Npc* npc = spare();
        EXPECT_EQ(loadInto(*npc, npcSaveRecord(r)), -1) << what;
    }
}

TEST_F(NpcSaveTest, ARecordCutShortAnywhereIsRefused) {
    const Bytes whole = npcSaveRecord(fullRecord());
    Npc* npc = spare();
    // Every length from zero to one byte short of the whole is tried on the same character. The
    // full load after the loop then shows that this row of refusals leaves it able to take a good
    // record.
    for (size_t n = 0; n < whole.size(); n++)
        EXPECT_EQ(loadInto(*npc, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))), -1) << n;
    EXPECT_EQ(loadInto(*npc, whole), 0);
}

TEST_F(NpcSaveTest, ACharacterWhoseModelIsGoneIsRefused) {
    writeCharacterModels({79});
    // Refused with the same answer as a damaged record, though the only change from a loadable one
    // is the type.
    NpcRecord r = fullRecord();
    r.type = 18;
    EXPECT_EQ(loadInto(*spare(), npcSaveRecord(r)), -1);
}

TEST_F(NpcSaveTest, APatrolThatCannotBeHadLeavesItsRecordBehind) {
    // Some allocation of the load fails: when it is the patrol's, the
    // character goes on without one and the rest still reads in step.
    const Bytes record = npcSaveRecord(fullRecord());
    bool seen = false;
    // Each round lets one more allocation through before one fails, since the test cannot know
    // which of them is the patrol's. The 400 only bounds the search.
    for (int32_t n = 0; n < 400 && !seen; n++) {
        Npc* npc = spare();
        setAllocationFailureAfter(n);
        const int32_t result = loadInto(*npc, record);
        const bool failed = !allocationFailurePending();
        // Switched off before anything else runs, so that the next spare or the test's own
        // containers do not meet the failure.
        setAllocationFailureAfter(-1);
        // If the failure was never used up, the load makes fewer allocations than n and larger
        // numbers bring nothing new.
        if (!failed) break;
        // A refused load, or one that got its patrol after all, is not the case looked for.
        if (result != 0 || npc->controller) continue;
        seen = true;
        // Had the patrol's numbers been left unread in the stream, these fields would have been
        // filled from the wrong bytes.
        EXPECT_EQ(npc->sizeFactor, 40) << n;
        EXPECT_EQ(npc->moveTarget.x, 300) << n;
        EXPECT_EQ(npc->animationQueue[1], 61) << n;
    }
    EXPECT_TRUE(seen);
}

TEST_F(NpcSaveTest, NumbersTheTicksWorkOnAreHeldToWhatTheGameMakes) {
    // Records the game's writer could have made and a damaged file
    // re-summed could hold; after each is read the character thinks a few
    // ticks (the sanitizer build sees any overflow on the way).
    struct Case {
        const char* what;
        void (*damage)(NpcRecord&);
        void (*check)(const Npc&);
    };
    // Headings out of range are folded into one turn of 4096: INT32_MAX becomes 4095 and INT32_MIN
    // + 5 becomes 5. The size is cut to 32767 * 32 / 100, which is 10485, and 10485 * 180 fits in
    // 32 bits where INT32_MAX * 180 does not. The lowest heading a script sets comes to -372827
    // and is left alone.
    const Case cases[] = {
        {"the dazed wait, counted down by one a tick",
         [](NpcRecord& r) {
             r.state = kNpcStunned;
             // Counting this down by one would overflow on the first tick.
             r.character.stateTimer = INT32_MIN;
         },
         [](const Npc& n) { EXPECT_EQ(n.stateTimer, -kLongestFrameCount); }},
        {"the lying wait past its longest",
         [](NpcRecord& r) {
             r.state = kNpcDown;
             r.character.stateTimer = INT32_MAX;
         },
         [](const Npc& n) { EXPECT_EQ(n.stateTimer, 60); }},
        // Turned toward a point a character's heading runs to 5119, and a
        // script sets up to 32767 degrees: those stay as they are.
        {"a heading turned toward a point", [](NpcRecord& r) { r.heading = 5000; },
         [](const Npc& n) { EXPECT_EQ(n.heading, 5000); }},
        {"a script's widest heading", [](NpcRecord& r) { r.heading = -32768 * 4096 / 360; },
         [](const Npc& n) { EXPECT_EQ(n.heading, -32768 * 4096 / 360); }},
        {"a heading past what a script sets", [](NpcRecord& r) { r.heading = INT32_MAX; },
         [](const Npc& n) { EXPECT_EQ(n.heading, 4095); }},
        {"a negative heading past it", [](NpcRecord& r) { r.heading = INT32_MIN + 5; },
         [](const Npc& n) { EXPECT_EQ(n.heading, 5); }},
        {"the size, multiplied by 180 for the health bar",
         [](NpcRecord& r) { r.sizeFactor = INT32_MAX; },
         [](const Npc& n) { EXPECT_EQ(n.sizeFactor, 32767 * 32 / 100); }},
        {"a negative size", [](NpcRecord& r) { r.sizeFactor = INT32_MIN; },
         [](const Npc& n) { EXPECT_EQ(n.sizeFactor, -32768 * 32 / 100); }},
        {"the knock-down's slide",
         [](NpcRecord& r) {
             r.state = kNpcKnockedDown;
             r.knockSpeed = INT32_MAX;
             r.knockSlide = 1;
         },
         [](const Npc& n) { EXPECT_EQ(n.knockSpeed, kProvokedSlide); }},
        {"a slide backwards",
         [](NpcRecord& r) {
             r.state = kNpcKnockedDown;
             r.knockSpeed = -40;
         },
         [](const Npc& n) { EXPECT_EQ(n.knockSpeed, 0); }},
        {"speeds past the fastest",
         [](NpcRecord& r) {
             r.state = kNpcFall;
             r.velocity = {INT32_MIN, INT32_MAX, INT32_MIN};
             r.acceleration = {0, 0, INT32_MIN};
         },
         [](const Npc& n) {
             EXPECT_EQ(n.velocity.x, -kFastestSpeed);
             EXPECT_EQ(n.velocity.y, kFastestSpeed);
             EXPECT_EQ(n.acceleration.z, -kFastestSpeed);
         }},
        {"the patrol's watch past its longest", [](NpcRecord& r) { r.patrolWatchTimer = INT32_MAX; },
         [](const Npc& n) {
             // ASSERT returns from this lambda only, so the loop below still lets the character
             // think after it fails.
             ASSERT_NE(n.controller, nullptr);
             EXPECT_EQ(static_cast<const PatrolController*>(n.controller)->watchTimer, 40);
         }},
        {"a watch that would never run out", [](NpcRecord& r) { r.patrolWatchTimer = -3; },
         [](const Npc& n) {
             ASSERT_NE(n.controller, nullptr);
             EXPECT_EQ(static_cast<const PatrolController*>(n.controller)->watchTimer, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NpcRecord r = fullRecord();
        c.damage(r);
        Npc* npc = spare();
        // A number out of range is no reason for refusal here: the record loads and the number is
        // brought into range.
        ASSERT_EQ(loadInto(*npc, npcSaveRecord(r)), 0);
        c.check(*npc);
        npc->nearHero = 1;
        think(*npc, 3);
    }
}

TEST_F(NpcSaveTest, WhatTheGameMakesOfTheHeldNumbersComesBackByteForByte) {
    // The counterpart of the limits above: numbers that lie on a limit must pass through
    // unchanged, or playing, saving and loading would slowly alter a character.
    NpcRecord r = fullRecord();
    r.state = kNpcKnockedDown;
    r.knockSpeed = kProvokedSlide;
    r.character.stateTimer = -1;
    // More than one turn, 4096 + 1023, and still not folded back.
    r.heading = 5119;
    r.sizeFactor = 32767 * 32 / 100;
    r.velocity = {-kFastestSpeed, kFastestSpeed, 0};
    r.patrolWatchTimer = 40;
    const Bytes record = npcSaveRecord(r);
    Npc* npc = spare();
    ASSERT_EQ(loadInto(*npc, record), 0);
    EXPECT_EQ(saved(*npc), record);
}

TEST_F(NpcSaveTest, ACharacterThatFellOffTheLevelSavesARecordThatLoads) {
    // Off the floor's edge at x = 20 m, or the edge of a floor 30 m to 50 m
    // along x and 40 m to 60 m along y: every record its flight saves, and
    // the one it saves where it landed, load again.
    const struct {
        const char* what;
        bool awayFromTheOrigin;
        int32_t state;
        bool slowMotion;
    } cases[] = {
        {"a walk off the edge", false, kNpcWalk, false},
        {"a walk off the edge of a floor away from the origin", true, kNpcWalk, false},
        {"a run and jump off the edge in a kill move's slow motion", false, kNpcRun, true},
        {"the same away from the origin", true, kNpcRun, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        destroyZeroed(level().collision);
        level().collision = createZeroed<CollisionWorld>();
        ASSERT_NE(level().collision, nullptr);
        const CollisionBlock floor =
            c.awayFromTheOrigin ? gridBlock(1, 1, metres(20), [](int, int) { return 0; }, metres(30), metres(40))
                                : gridBlock(1, 1, metres(40), [](int, int) { return 0; }, -metres(20), -metres(20));
        ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(floor)), 0);
        // One world unit is a centimetre. A single 20 m cell from x = 30 m ends at 5000, with y =
        // 5000 half way along its side; the 40 m cell from -20 m ends at 2000.
        const int32_t edgeX = c.awayFromTheOrigin ? 5000 : 2000, y = c.awayFromTheOrigin ? 5000 : 0;
        // Ten units inside the edge, so the flight soon leaves the floor; heading 1024, a quarter
        // turn, carries it toward greater x.
        Npc* npc = spawn(0, 1, edgeX - 10, y);
        npc->heading = 1024;
        npc->state = c.state;
        if (c.state == kNpcRun) npc->startJump();
        else npc->startFall();
        ASSERT_TRUE(npc->state == kNpcJump || npc->state == kNpcFall);
        SharedRuntime& runtime = *gGame->sharedRuntime;
        Npc* copy = spare();
        int32_t ticks = 0;
        for (; ticks < 400 && (npc->state == kNpcJump || npc->state == kNpcFall); ticks++) {
            // Each of the kill move's shots first holds the game still.
            const bool still = c.slowMotion && ticks < kKillMoveStillUpdates * kKillMoveShots;
            // A time step of zero comes first in the slow cases, so records of a character hanging
            // still in the air are tried too. The product is taken before the division, since the
            // percentage divided by 100 first would lose its fraction.
            runtime.timeStep = still ? 0 : c.slowMotion ? kSlowMotionPercent * kNormalTimeStep / 100 : kNormalTimeStep;
            think(*npc);
            // Saved and loaded after every tick, not just at the end, because a position in
            // mid-flight is what the reader's limits could wrongly refuse.
            ASSERT_EQ(loadInto(*copy, saved(*npc)), 0) << "after " << ticks << " ticks at " << npc->x << " " << npc->y
                                                        << " " << npc->z;
        }
        // The runtime is shared, so the next case would otherwise begin in slow motion.
        runtime.timeStep = kNormalTimeStep;
        EXPECT_GT(npc->x, edgeX) << "it fell beyond the edge";
        EXPECT_EQ(npc->z, fixedToWorld(kNoGround)) << "onto the ground of nothing, after " << ticks << " ticks";
        EXPECT_EQ(loadInto(*copy, saved(*npc)), 0);
        EXPECT_EQ(copy->x, npc->x);
        npc->flags &= ~kEntityLive;
        copy->flags &= ~kEntityLive;
    }
}

TEST_F(NpcSaveTest, ACharacterOutsideTheLevelIsRefused) {
    // The floor spans -20 m to 20 m at height 0; a body may come as low as
    // a hang below the ground of nothing (-10 m, where one that fell off
    // the level stands), as far out as a fall carries it, and on the ground
    // of nothing anywhere.
    const struct {
        // Height and distance are judged together. 300000 out is taken at -1000, the height of the
        // ground of nothing, while 102000 out at 5000 is refused. The lowest height taken is
        // -1189, one unit above the first refused.
        std::array<int32_t, 3> position;
        int32_t answer;
    } cases[] = {
        {{2000, -2000, 0}, 0},         {{-2000, 2000, 180}, 0},    {{0, 0, -1000}, 0},
        {{2012, 0, -1000}, 0},         {{0, 0, -1189}, 0},         {{3000, -3000, 500}, 0},
        {{300000, -300000, -1000}, 0}, {{0, 1000000, -1189}, 0},   {{2000000000, 0, 0}, -1},
        {{0, -2000000000, -1000}, -1}, {{0, 0, -30000}, -1},       {{0, 0, -1190}, -1},
        {{102000, 0, 5000}, -1},       {{0, -102000, -1190}, -1},  {{0, 0, 100000}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position[0] << " " << c.position[1] << " " << c.position[2]);
        NpcRecord r = fullRecord();
        r.position = c.position;
        Npc* npc = spare();
        EXPECT_EQ(loadInto(*npc, npcSaveRecord(r)), c.answer);
    }
}

TEST_F(NpcSaveTest, OddValuesOfARecordAreSafeToThinkWith) {
    // Values no play leaves behind but that a damaged save may hold.
    for (int16_t animation : {int16_t{30000}, int16_t{-5}, int16_t{459}}) {
        // Nothing is expected of the outcome beyond a load that succeeds; the test is that
        // thinking and saving get through with these values.
        NpcRecord r = fullRecord();
        r.animationState = {animation, animation, 32767, -32768, 0, 0xFFF};
        r.state = 20;
        // At the level's edge, as high above the floor as a body may be.
        r.position = {2000, -2000, 180};
        r.sizeFactor = -0x7FFFFFFF;
        r.fadeLevel = -32768;
        // Written as a difference because 0x80000000 does not fit a signed int, so negating it
        // would not give the lowest int.
        r.character.stateTimer = -0x7FFFFFFF - 1;
        Npc* npc = spare();
        ASSERT_EQ(loadInto(*npc, npcSaveRecord(r)), 0) << animation;
        npc->nearHero = 1;
        for (int32_t state : {20, 16, 5, 25, 29, 34, 73, 106}) {
            // The state is set directly, without its usual entry, so each of these states meets
            // values it did not prepare itself.
            npc->state = state;
            think(*npc, 3);
        }
        saved(*npc);
    }
}

}  // namespace
