// The neighbour query with its filters and arc, the blasts of bombs and
// fireballs, turned offsets, the placing item's switch and the matrix.
#include "characters/hero/Hero.h"
#include "core/sound/SoundPlayer.h"
#include "level/update/AlarmState.h"
#include "tests/characters/CharacterFixture.h"

namespace {

class QueriesTest : public CharacterTest {
protected:
    Npc* npcAt(int32_t x, int32_t y, int32_t z = 0) {
        Npc* n = place<Npc>(kListNpcs, x, y, z);
        // The plain query passes over an npc with no health, so one that is meant to be found
        // needs some.
        n->health = 10;
        return n;
    }
};

TEST_F(QueriesTest, NearbyObjectPassesEveryTest) {
    Entity* asker = place<Npc>(kListNpcs, 0, 0);
    static_cast<Npc*>(asker)->health = 10;
    Npc* target = npcAt(100, 0);
    target->classMask = 2;
    const Vec3 at{0, 0, 0};
    // The arguments are the point, the heading, the list, the filter, the range, the arc and the
    // height limit. An arc of 2048 takes in every direction, so the heading plays no part here.
    EXPECT_EQ(asker->findNearby(at, 1024, kListNpcs, -1, 150, 2048, 50), target);

    // Each row spoils one condition of a target that was just found. The limits are a range of 150
    // and a height of 50, so 151 and 51 are one too many, and (110, 110) gives 24200 against
    // 22500. Filters 100 to 102 are not class masks but ask for a mark each.
    const struct {
        const char* what;
        void (*change)(Npc&);
        int32_t filter;
    } cases[] = {
        {"not live", [](Npc& n) { n.flags &= ~kEntityLive; }, -1},
        {"taken out", [](Npc& n) { n.flags |= kEntityTakenOut; }, -1},
        {"dead", [](Npc& n) { n.health = 0; }, -1},
        {"dying", [](Npc& n) { n.state = 13; }, -1},
        {"lying dead", [](Npc& n) { n.state = 18; }, -1},
        {"too high", [](Npc& n) { n.z = 51; }, -1},
        {"too far", [](Npc& n) { n.x = 151; }, -1},
        {"outside the circle", [](Npc& n) { n.x = 110, n.y = 110; }, -1},
        {"another class", [](Npc&) {}, 4},
        {"no mark", [](Npc&) {}, 100},
        {"no script mark", [](Npc&) {}, 101},
        {"the look not given", [](Npc&) {}, 102},
    };
    for (const auto& c : cases) {
        c.change(*target);
        EXPECT_EQ(asker->findNearby(at, 1024, kListNpcs, c.filter, 150, 2048, 50), nullptr) << c.what;
        // The target is put back after each row, so that the next one fails through its own change
        // alone.
        target->flags = kEntityBirthFlags;
        target->health = 10;
        target->state = 0;
        target->x = 100;
        target->y = target->z = 0;
    }
    EXPECT_EQ(asker->findNearby(at, 1024, kListNpcs, 2 | 8, 150, 2048, 50), target) << "any bit of the filter";
    target->markByte = 1;
    EXPECT_EQ(asker->findNearby(at, 1024, kListNpcs, 100, 150, 2048, 50), target);
    target->flags |= kEntityScriptMark;
    EXPECT_EQ(asker->findNearby(at, 1024, kListNpcs, 101, 150, 2048, 50), target);
    // The asker is 100 away and the range is 10, so the target is the only candidate for its own
    // query.
    EXPECT_EQ(target->findNearby(Vec3{100, 0, 0}, 0, kListNpcs, -1, 10, 2048, 50), nullptr) << "never itself";
    EXPECT_EQ(asker->findNearby(at, 0, 9, -1, 150, 2048, 50), nullptr) << "no such list";
}

TEST_F(QueriesTest, LookFilterFindsTheDeadToo) {
    Entity* asker = place<Entity>(kListHero, 0, 0);
    Npc* dead = npcAt(50, 50);
    dead->health = 0;
    dead->state = 16;
    dead->flags |= kEntityLookTaken;
    // The same body is asked for twice: filter 102 accepts it by its kEntityLookTaken flag in
    // spite of its health of 0, while -1 turns it down.
    EXPECT_EQ(asker->findNearby(Vec3{0, 0, 0}, 0, kListNpcs, 102, 100, 2048, 10), dead);
    EXPECT_EQ(asker->findNearby(Vec3{0, 0, 0}, 0, kListNpcs, -1, 100, 2048, 10), nullptr);
}

TEST_F(QueriesTest, ArcFromTheHeading) {
    Entity* asker = place<Entity>(kListHero, 0, 0);
    // Heading 1024 faces +x; the angle d grows clockwise toward +y.
    const struct {
        int32_t x, y, arc;
        bool found;
    } cases[] = {
        {100, 0, 0, true},      // straight ahead: d = 0
        {100, 30, 0, true},     // d = 0..255 passes an arc of 0
        {100, 60, 0, false},    // d = 256 and beyond
        {100, -5, 0, false},    // just left of the heading: d rounds down to -256
        {100, -5, 256, true},
        {-100, 0, 2047, false},  // behind: d = 2048
        {-100, 0, 1024, false},
        {-100, 0, 2048, true},  // 2048 ignores the direction
        {0, -100, 1024, true},  // a quarter turn left
    };
    for (const auto& c : cases) {
        Prop* p = place<Prop>(kListProps, c.x, c.y);
        p->classMask = 1;
        EXPECT_EQ(asker->findNearby(Vec3{0, 0, 0}, 1024, kListProps, -1, 150, c.arc, 10) == p, c.found)
            << c.x << " " << c.y << " arc " << c.arc;
        // The prop is taken out of play, so that the next row's prop is the only one the query can
        // find.
        p->flags &= ~kEntityLive;
    }
}

TEST_F(QueriesTest, BombBreaksTheBreakablesAndHitsTheCharacters) {
    // The blast sets the alarm's timer, read further down as 240, so the level needs an alarm
    // first.
    level().alarm = createZeroed<AlarmState>();
    Prop* bomb = place<Prop>(kListProps, 1000, 1000);
    bomb->classMask = 0x2000;
    // The reach is 319: (225, 225) squares to 101250, under 101761, and (226, 226) to 102152, over
    // it. In height 283 is the last that counts. Kind 34 is 2 + 32 and stays whole, so a prop's
    // class has to match exactly and not by a shared bit.
    const struct {
        int32_t kind, dx, dy, dz;
        bool broken;
    } props[] = {{2, 0, 0, 0, true},      {32, 319, 0, 0, true},  {64, 0, -319, 283, true}, {0x8000, 225, 225, 0, true},
                 {34, 0, 0, 0, false},    {1, 0, 0, 0, false},    {2, 320, 0, 0, false},    {2, 0, 0, 284, false},
                 {2, 226, 226, 0, false}};
    std::vector<Prop*> placed;
    for (const auto& p : props) {
        Prop* prop = place<Prop>(kListProps, 1000 + p.dx, 1000 + p.dy, p.dz);
        prop->classMask = p.kind;
        placed.push_back(prop);
    }
    Prop* gone = place<Prop>(kListProps, 1000, 1000);
    gone->classMask = 2;
    gone->flags |= kEntityTakenOut;

    // A guard of class 16 alone is spared, but 2 | 16 is hit, so bit 16 does not protect in
    // company.
    const struct {
        int32_t kind, dx, dy;
        uint32_t flags;
        bool hit;
    } guards[] = {{2, 320, 0, 0, false},  {2, 225, 225, 0, true},  {1, 0, 0, 0, true},       {16, 0, 0, 0, false},
                  {1024, 0, 0, 0, false}, {2, 0, 0, kEntityBlastImmune, false}, {2, 0, 0, kEntityTakenOut, false},
                  {2 | 16, 0, 0, 0, true}};
    std::vector<Npc*> standing;
    for (const auto& g : guards) {
        Npc* n = npcAt(1000 + g.dx, 1000 + g.dy);
        n->classMask = g.kind;
        n->flags |= g.flags;
        n->setMaxHealth(2000);
        n->health = 2000;
        standing.push_back(n);
    }
    bomb->applyAreaHit();
    // A broken prop plays out (a snake dies), taken out of the queries.
    const auto broken = [](const Prop* p) { return p->state != kPropIdle && (p->flags & kEntityTakenOut); };
    for (size_t i = 0; i < placed.size(); i++) EXPECT_EQ(broken(placed[i]), props[i].broken) << "prop " << i;
    EXPECT_EQ(gone->state, kPropIdle);
    EXPECT_FALSE(broken(bomb));
    // A hit costs 1000; a civilian keeps its health.
    for (size_t i = 0; i < standing.size(); i++)
        EXPECT_EQ(standing[i]->health, guards[i].hit && guards[i].kind != 1 ? 1000 : 2000) << "guard " << i;
    EXPECT_EQ(level().alarm->timer, 240);

    // The civilian is hit all the same: it cries when it is the only one
    // a second blast can hurt.
    for (Npc* n : standing)
        if (n->classMask != 1) n->health = 0;
    // Sound is on only for the second blast, and the pending id is emptied first, so the 23 can
    // come from this blast alone. Both are globals and are put back for later tests.
    gSoundEnabled.store(1);
    gPendingSoundId.store(-1);
    bomb->applyAreaHit();
    EXPECT_EQ(gPendingSoundId.load(), 23);
    gPendingSoundId.store(-1);
    gSoundEnabled.store(0);
}

TEST_F(QueriesTest, FireballKnocksDownWhatTheHerosLineCrossesItsPath) {
    level().hero = place<Hero>(kListHero, 0, 0);
    Prop* fireball = place<Prop>(kListProps, 0, 0);
    // An npc falls when the line from the hero to it passes through the fireball's surroundings
    // and the npc is within reach. Slanting through, the line from (-600, -300) to (400, 200)
    // meets (0, 0); slanting past, it is at about y = 230 when x is 0 and misses.
    const struct {
        const char* what;
        Vec3 hero;
        int32_t x, y;
        bool knocked;
    } cases[] = {
        {"along the path", {-1000, 0, 0}, 300, 0, true},      // both ends on one y
        {"beside the path, level", {-1000, 200, 0}, 300, 200, false},
        {"across it", {100, -1000, 0}, 100, 400, true},         // both ends on one x
        {"across it, beside", {300, -1000, 0}, 300, 400, false},
        {"from inside", {10, 10, 0}, 480, 100, true},
        {"slanting past", {-1000, 0, 0}, 300, 300, false},
        {"slanting through", {-600, -300, 0}, 400, 200, true},
        {"out of reach", {-1000, 0, 0}, 512, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        level().hero->x = c.hero.x;
        level().hero->y = c.hero.y;
        Npc* n = npcAt(c.x, c.y);
        n->state = 6;
        n->velocity = Vec3{1, 2, 3};
        fireball->knockDownAlongPath();
        EXPECT_EQ(n->state, c.knocked ? 109 : 6);
        if (c.knocked) {
            // The state he was in is kept beside the new one, 109, and the wait starts again from
            // 0.
            EXPECT_EQ(n->previousState, 6);
            EXPECT_EQ(n->velocity.x, 0);
            EXPECT_EQ(n->waitTicks, 0);
            EXPECT_EQ(n->waitLength, 1212);
        }
        // The npc is switched off and moved far away, so that it cannot be hit again in the next
        // row.
        n->flags &= ~kEntityLive;
        n->x = 100000;
    }
}

TEST_F(QueriesTest, FireballSparesTheImmuneAndTheStrong) {
    level().hero = place<Hero>(kListHero, -1000, 0);
    Prop* fireball = place<Prop>(kListProps, 0, 0);
    for (int32_t kind : {16, 32, 64, 128, 1024}) npcAt(200, 0)->classMask = kind;
    npcAt(200, 0)->flags |= kEntityBlastImmune;
    Npc* tall = npcAt(200, 0, 50000);
    fireball->knockDownAlongPath();
    // The last npc in the list is the tall one. It stands on the same x and y and does fall, so
    // the others are spared by class or flag and not by their place.
    for (int32_t i = 0; i < level().listCounts[kListNpcs] - 1; i++)
        EXPECT_EQ(static_cast<Npc*>(level().lists[kListNpcs][i])->state, 0) << i;
    EXPECT_EQ(tall->state, 109) << "the height limit lets every height pass";
}

TEST_F(QueriesTest, RootMotionTurnedAndScaled) {
    Entity* mover = place<Entity>(kListProps, 0, 0);
    // A scale of 32 counts as one, and the result is a sixteenth of the input: 65536 gives 4096.
    // With 33, -1000 gives about -64.5, which the shift floors to -65.
    const struct {
        int32_t x, y, angle, scale, outX, outY;
    } cases[] = {
        {65536, 0, 0, 32, 4096, 0},
        {65536, 0, 1024, 32, 0, 4096},
        {1000, 0, 1024, 32, 0, 62},      // 1000 x 4096 >> 16
        {-1000, 0, 1024, 32, 0, -63},    // the shift floors
        {-1000, 0, 1024, 33, 0, -65},
        {0, 65536, 2048, 16, 0, -2048},
    };
    for (const auto& c : cases) {
        mover->rootTotal = Vec3{c.x, c.y, 999};
        // The 7s show that the outputs are overwritten and not added to.
        int32_t ox = 7, oy = 7;
        mover->rootMotionOffset(ox, oy, c.angle, c.scale);
        EXPECT_EQ(ox, c.outX) << c.x << " " << c.angle;
        EXPECT_EQ(oy, c.outY) << c.x << " " << c.angle;
        Entity::rotateOffset(ox, oy, c.angle, c.x, c.y, c.scale);
        EXPECT_EQ(oy, c.outY);
    }
}

TEST_F(QueriesTest, ItemSwitchOfThePlacingItem) {
    LevelDataFile f;
    f.items = {item(9), item(9, {}, 1)};
    useLevelData(f);
    Entity* e = place<Entity>(kListTimedEntities, 0, 0);
    // An entity without a placing item, or with an index past the two items, counts as switched
    // on; only a real item with its flag set says no.
    const struct {
        int32_t item;
        bool enabled;
    } cases[] = {{0, true}, {1, false}, {-1, true}, {2, true}, {70000, true}};
    for (const auto& c : cases) {
        e->itemIndex = c.item;
        EXPECT_EQ(e->isItemEnabled(), c.enabled) << c.item;
    }
}

TEST_F(QueriesTest, WorldMatrixIsTheTranslationTurnedByTheHeading) {
    Entity* e = place<Entity>(kListProps, 1, 2, 3);
    e->heading = 1024;
    Matrix m;
    EXPECT_EQ(&e->buildWorldMatrix(m), &m);
    // Nine numbers for the axes, then the position. At 1024, a quarter turn, the x axis becomes +y
    // and the y axis -x, with 4096 as one. The position is scaled by 16 and not turned: 1, 2, 3
    // become 16, 32, 48.
    const int32_t expected[12] = {0, 4096, 0, -4096, 0, 0, 0, 0, 4096, 16, 32, 48};
    for (int i = 0; i < 12; i++) EXPECT_EQ(m.m[i], expected[i]) << i;
}

}  // namespace
