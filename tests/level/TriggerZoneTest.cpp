// Trigger zones: which flag fires for which hero position, the countdown,
// the zones that watch objects and guards, the kill zones, the shape test
// and the marking of the speakers' portraits.
#include "actors/objects/Prop.h"
#include "level/triggers/TriggerZones.h"
#include "tests/level/LevelRuntimeFixture.h"

namespace {

// Builds small levels from a few items, moves the hero, props and guards by hand, and compares
// what the zones then answer. Most tests ask one zone at a time through testTrigger, whose
// argument is the zone's place in the loaded item list; item 0 is the hero's own, so the order
// given to loadItems decides every number used later. Kill zones act through updateTriggers
// instead, which changes the guards themselves. The shape test needs no level, and the portrait
// test loads whole scripts and a cutscene.
class TriggerZoneTest : public LevelRuntimeTest {
protected:
    // The hero at (x, y, z) in a state.
    void place(int32_t x, int32_t y, int32_t z, int32_t state = HeroStand) {
        hero().x = x;
        hero().y = y;
        hero().z = z;
        hero().state = state;
    }
};

// A point is inside a box when its distance on both axes is less than the half size plus r. Around
// x 100 with size1 50, x 149 is 49 away and inside, 150 is 50 away and outside, and r 1 lifts the
// limit to 51.
TEST(TriggerZoneHitTestShapeTest, BoxesAndCirclesWithStrictBounds) {
    LevelItem box{};
    box.x = 100;
    box.y = -100;
    box.shape = kItemShapeBox;
    box.size1 = 50;
    box.size2 = 20;
    LevelItem circle = box;
    // The circle's radius is size1 alone. The point (130, -60) lies 30 and 40 off the centre,
    // exactly 50 away: outside with r 0, inside with r 1.
    circle.shape = kItemShapeCircle;
    LevelItem other = box;
    other.shape = 3;
    const struct {
        const LevelItem* item;
        // r widens the shape. With r at INT32_MAX the radius of 50 plus r no longer fits 32 bits,
        // so that sum needs a wider type just as the squares do.
        int32_t x, y, r, inside;
    } cases[] = {
        {&box, 100, -100, 0, 1},   {&box, 149, -81, 0, 1},   {&box, 150, -100, 0, 0}, {&box, 100, -80, 0, 0},
        {&box, 150, -100, 1, 1},   {&box, 51, -100, 0, 1},   {&circle, 149, -100, 0, 1}, {&circle, 130, -60, 0, 0},
        {&circle, 130, -60, 1, 1},  {&circle, 135, -65, 0, 1}, {&circle, 150, -100, 0, 0}, {&circle, 150, -100, 1, 1},
        {&other, 100, -100, 10, 0},
        // Across the world: the squares pass 64 bits.
        {&circle, INT32_MIN, INT32_MIN, 0, 0}, {&circle, INT32_MIN, INT32_MAX, 0, 0},
        {&circle, INT32_MIN, INT32_MIN, INT32_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitTestShape(c.x, c.y, *c.item, c.r), c.inside) << c.item->shape << " " << c.x << "," << c.y << " " << c.r;
}

// The band spans z 0 to 200 and is met by the hero's whole body, not only his feet. He counts as
// 180 tall standing and 112 crouching: at z -180 his head just touches 0, at -181 it does not.
TEST_F(TriggerZoneTest, FlagsByHeroPosition) {
    const struct {
        const char* name;
        // Bit 0x1 silences a zone that 0x4 would fire, and so does 0x200, whose zones work through
        // updateTriggers.
        int16_t flags, shape;
        int32_t x, z, state, fires;
    } cases[] = {
        {"inside", 0x4, 2, 0, 0, HeroStand, 1},
        {"outside", 0x4, 2, 500, 0, HeroStand, 0},
        {"above the band", 0x4, 2, 0, 201, HeroStand, 0},
        {"at its top", 0x4, 2, 0, 200, HeroStand, 1},
        {"standing below it", 0x4, 2, 0, -180, HeroStand, 1},
        {"further below", 0x4, 2, 0, -181, HeroStand, 0},
        {"crouching below it", 0x4, 2, 0, -113, HeroCrouch, 0},
        {"crouching just below it", 0x4, 2, 0, -112, HeroCrouchMove, 1},
        {"exit zone inside", 0x20, 2, 0, 0, HeroStand, 0},
        {"exit zone outside", 0x20, 2, 500, 0, HeroStand, 1},
        {"exit zone above the band", 0x20, 2, 0, 900, HeroStand, 1},
        {"shove zone while shoving", 0x400, 2, 0, 0, HeroShove, 1},
        {"shove zone while standing", 0x400, 2, 0, 0, HeroStand, 0},
        {"pick-up zone while picking up", 0x800, 2, 0, 0, HeroPickUp, 1},
        {"both, picking up", 0xC00, 2, 0, 0, HeroPickUp, 1},
        {"inside wins over a countdown, without the band", 0x44, 2, 0, 900, HeroStand, 1},
        {"inside wins over exit", 0x24, 2, 0, 0, HeroStand, 1},
        {"disabled", 0x5, 2, 0, 0, HeroStand, 0},
        {"a kill zone", 0x204, 2, 0, 0, HeroStand, 0},
        {"shape 0 never holds him", 0x4, 0, 0, 0, HeroStand, 0},
        {"shape 0 always fires an exit", 0x20, 0, 0, 0, HeroStand, 1},
        {"no condition", 0x0, 2, 0, 0, HeroStand, 0},
    };
    std::vector<Item> items = {itemOf(6)};
    for (const auto& c : cases) {
        Item z = zone(c.flags, 0, 0, 0, 100, 100, 200);
        z.shape = c.shape;
        items.push_back(z);
    }
    loadItems(items);
    for (size_t k = 0; k < std::size(cases); k++) {
        const auto& c = cases[k];
        place(c.x, 0, c.z, c.state);
        // A zone that ran its countdown would leave 2 here. For flags 0x44 this shows that being
        // inside fires at once and the count is not touched.
        item(static_cast<int>(k) + 1).countdown = 3;
        EXPECT_EQ(level().testTrigger(static_cast<int32_t>(k) + 1), c.fires) << c.name;
        EXPECT_EQ(item(static_cast<int>(k) + 1).countdown, 3) << c.name << ": the countdown stays";
    }
    // Item 0 exists but is no zone; -1 and 9999 lie outside the list. They must answer 0 as well.
    EXPECT_EQ(level().testTrigger(0), 0) << "not a zone";
    EXPECT_EQ(level().testTrigger(-1), 0);
    EXPECT_EQ(level().testTrigger(9999), 0);
}

TEST_F(TriggerZoneTest, CountdownOfNLetsNPlusOneFramesPass) {
    loadItems({itemOf(6), zone(0x40, 0, 0, 0, 10, 10, 0)});
    place(5000, 5000, 5000);
    for (int16_t n : {0, 1, 4}) {
        // Starting from 4, five calls answer 0 while the count falls to -1, and the sixth fires.
        // It then rests at -1, so later calls fire too.
        item(1).countdown = n;
        for (int frame = 0; frame <= n; frame++) EXPECT_EQ(level().testTrigger(1), 0) << n << " " << frame;
        EXPECT_EQ(level().testTrigger(1), 1) << n;
        EXPECT_EQ(level().testTrigger(1), 1) << n << ": it goes on firing";
        EXPECT_EQ(item(1).countdown, -1);
    }
}

TEST_F(TriggerZoneTest, ZonesWatchingObjects) {
    // A carriable crate (kind 0x80) placed by a type-8 item.
    Item crate = itemOf(8, 0, 0, 5);
    crate.listA = {0, 0, 0, 0x80, 0};
    loadItems({itemOf(6, 900, 0, 0), crate, zone(0x80, 0, 0, 0, 50, 50, 0), zone(0x1000, 0, 0, 0, 50, 50, 0)});
    Prop* prop = entry<Prop>(kListProps, 0);
    const struct {
        // A zone of no height still accepts a prop up to 5 above or below it, so 5 and -5 count
        // and 6 does not. The 0x1000 zone gives the opposite answer, firing when no live prop is
        // inside.
        int32_t z;
        bool live;
        int fires0x80, fires0x1000;
    } cases[] = {{5, true, 1, 0}, {-5, true, 1, 0}, {6, true, 0, 1}, {5, false, 0, 1}};
    for (const auto& c : cases) {
        prop->z = c.z;
        prop->flags = c.live ? prop->flags | kEntityLive : prop->flags & ~kEntityLive;
        EXPECT_EQ(level().testTrigger(2), c.fires0x80) << c.z << " " << c.live;
        EXPECT_EQ(level().testTrigger(3), c.fires0x1000) << c.z << " " << c.live;
    }
    // The crate in the hero's hands counts at his hand point, 1..9 up.
    prop->z = 1000;
    // The prop's own z of 1000 is out of reach, so only the hand point can match: the hero's x 900
    // less 890 gives 10, within the half size of 50.
    hero().carriedObject = prop;
    hero().handPosition.x = 890;
    hero().handPosition.z = 5;
    hero().heading = 2048;  // turns the offset to -890 along x
    EXPECT_EQ(level().testTrigger(2), 1);
    hero().handPosition.z = 10;
    EXPECT_EQ(level().testTrigger(2), 0);
    // A carried character keeps a 0x1000 zone from firing.
    hero().handPosition.z = 5;
    prop->classMask = 0x1;
    EXPECT_EQ(level().testTrigger(3), 0);
    hero().carriedObject = nullptr;
}

TEST_F(TriggerZoneTest, GuardZoneLooksOnlyAtTheFirstGuardFound) {
    Item guards = itemOf(0, 0, 0, 0);
    // One guard is made for each waypoint, which gives the two list entries read below.
    for (int k = 0; k < 2; k++) {
        LevelDataFile::Waypoint w;
        w.flags = 2;
        guards.waypoints.push_back(w);
    }
    loadItems({itemOf(6), guards, zone(0x10, 0, 0, 0, 100, 50, 0)});
    Npc* first = entry<Npc>(kListNpcs, 0);
    Npc* second = entry<Npc>(kListNpcs, 1);
    second->x = 0;
    second->y = 0;
    first->x = 0;
    first->y = 80;  // within the radius of 100, outside the box
    // The second guard stands inside the zone, yet it fires, because the first one found is
    // outside the box and settles the answer.
    EXPECT_EQ(level().testTrigger(2), 1);
    first->y = 20;
    EXPECT_EQ(level().testTrigger(2), 0);
    first->health = 0;  // a dead guard is not found; the second one is inside
    EXPECT_EQ(level().testTrigger(2), 0);
    // With one guard dead and the other not live none is found, and that fires the zone too.
    second->flags &= ~kEntityLive;
    EXPECT_EQ(level().testTrigger(2), 1);
}

TEST_F(TriggerZoneTest, KillZonesTakeTheGuardsInsideTheirBand) {
    Item guards = itemOf(0, 0, 0, 0);
    Item civilians = itemOf(2, 0, 0, 0);
    for (Item* it : {&guards, &civilians}) {
        LevelDataFile::Waypoint w;
        w.flags = 2;
        it->waypoints.push_back(w);
    }
    Item killing = zone(0x200, 0, 0, 0, 100, 100, -100);
    Item removing = zone(0x2200, 5000, 0, 0, 100, 100, 50);
    loadItems({itemOf(6, 9000, 9000, 0), guards, civilians, killing, removing});
    level().killZoneCount = 2;
    // These are places in the item list: 3 is the killing zone, 4 the removing one.
    level().killZones[0] = 3;
    level().killZones[1] = 4;
    Npc* guard = entry<Npc>(kListNpcs, 0);
    Npc* civilian = entry<Npc>(kListNpcs, 1);
    const struct {
        // The negative height puts the band from -100 to 0. A guard 180 tall at -280 reaches -100
        // and is taken; at -281 he falls short, and at 1 his feet are above it.
        int32_t x, z;
        bool taken;
    } cases[] = {{0, 0, true}, {0, -280, true}, {0, -281, false}, {0, 1, false}, {200, 0, false}};
    for (const auto& c : cases) {
        guard->x = civilian->x = c.x;
        guard->z = civilian->z = c.z;
        // A kill outlasts the pass, so without this refill the cases expecting a survivor would
        // find him already dead.
        guard->setHealth(guard->maxHealth());
        guard->state = 0;
        guard->weaponDrawn = 1;
        civilian->setHealth(civilian->maxHealth());
        level().updateTriggers(0, 0);
        EXPECT_EQ(guard->health == 0, c.taken) << c.x << " " << c.z;
        EXPECT_EQ(guard->weaponDrawn == 0, c.taken) << c.x << " " << c.z;
        EXPECT_EQ(civilian->health, civilian->maxHealth()) << "civilians are not taken";
    }
    guard->setHealth(guard->maxHealth());
    guard->state = 0;
    guard->x = 5000;
    guard->z = 0;
    level().updateTriggers(0, 0);
    // The added 0x2000 bit removes the guard instead of killing him, so his health stays above 0.
    EXPECT_EQ(guard->state, kNpcRemoved);
    EXPECT_GT(guard->health, 0);
    // A count past the list's thirty reads only the list.
    level().killZoneCount = 200;
    level().updateTriggers(0, 0);
}

TEST_F(TriggerZoneTest, SpeakerBanksOfTheMessagesAndCutsceneTexts) {
    LevelDataFile data;
    data.items = {itemOf(6)};
    // The third argument is added to 30 to give the bank, so 5 marks bank 35.
    data.scripts = {scriptOf({Command{304, {1, 0, 5}}, Command{304, {1}}, Command{304, {1, 0, 40}},
                              Command{304, {1, 0, -1}}}),
                    scriptOf({Command{104, {0, 0}}, Command{104, {3, 0}}, Command{104, {-1}}})};
    LevelDataFile::Cutscene cutscene;
    for (int16_t kind : {40, 41, 40, 40}) {
        LevelDataFile::Event event;
        event.kind = kind;
        event.arguments = {0, 0, 2};
        cutscene.mainEvents.push_back(event);
    }
    // No arguments are set, and the event counts as speaker 0, bank 30.
    LevelDataFile::Event bare;
    bare.kind = 40;
    cutscene.mainEvents.push_back(bare);
    data.cutscenes = {cutscene};
    ASSERT_EQ(loadLevel(data), 0);
    // Cleared after the load, so that the flags compared below come from markSpeakerBanks alone.
    for (int b = 0; b < kSpriteBankCount; b++) gGame->needFlagsA[b] = 0;
    // 35 and 30 from the messages (40 and -1 name no portrait), 32 three
    // times and 30 once from the cutscene's texts.
    EXPECT_EQ(level().markSpeakerBanks(), 6);
    // The 6 returned counts repeats, while a bank named several times still holds just 1.
    for (int b = 0; b < kSpriteBankCount; b++)
        EXPECT_EQ(gGame->needFlagsA[b], b == 30 || b == 32 || b == 35 ? 1 : 0) << b;
}

}  // namespace
