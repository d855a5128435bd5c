// The moving platform: its segments and steps, the box and the prop it
// carries, the end of a path, the crush, the falling hero and its record.
#include "actors/objects/MovingPlatform.h"
#include "core/files/MemoryStream.h"
#include "tests/actors/objects/LevelObjectFixture.h"

namespace {

constexpr uint32_t kStart = 0x1, kCrushes = 0x2, kAlongY = 0x4, kLethal = 0x8, kSolid = 0x10;

class MovingPlatformTest : public LevelObjectTest {
protected:
    // Path A (0, 0, 0) -> B (300, 0, 0) -> C (300, 0, 300) -> A at a speed,
    // C waiting 3 ticks and running script 0; the platform's box is 2 m
    // square around A and 20 cm deep under it.
    // More scripts, of the level's commands, follow script 0.
    MovingPlatform& platform(uint32_t startFlags, int16_t speed = 100, std::vector<int16_t> nextOfB = {2},
                             const std::vector<LevelDataFile::Script>& moreScripts = {}) {
        std::vector<Item> items = {itemOf(13, 0, 0, 0, {9, 0, speed}, {1}), itemOf(13, 300, 0, 0, {0, 0, speed}, nextOfB),
                                   itemOf(13, 300, 0, 300, {0, 3, speed}, {0})};
        items[0].flags = static_cast<int16_t>(kStart | startFlags);
        items[0].script = items[1].script = -1;
        items[2].script = 0;
        std::vector<LevelDataFile::Script> scripts = {{0, 0, 0, -1, {{217, {1}}}}};
        scripts.insert(scripts.end(), moreScripts.begin(), moreScripts.end());
        useItems(items, scripts);
        useWorld({boxOf(-metres(1), metres(1), -metres(1), metres(1), -13107, 0)});
        MovingPlatform* p = place<MovingPlatform>(kListPlatforms, 0, 0);
        EXPECT_EQ(p->init(9, 0, startFlags & kCrushes, startFlags & kAlongY, startFlags & kLethal), 0);
        return *p;
    }
    static void tick(MovingPlatform& p, int32_t n = 1) {
        for (int32_t i = 0; i < n; i++) p.update();
    }
    // A platform as a fresh load leaves it, its box back at the start.
    MovingPlatform& freshPlatform() {
        useWorld({boxOf(-metres(1), metres(1), -metres(1), metres(1), -13107, 0)});
        MovingPlatform* q = place<MovingPlatform>(kListPlatforms, 0, 0);
        EXPECT_EQ(q->init(9, 0, 0, 0, 0), 0);
        return *q;
    }
    // The platform's record as it saves it.
    static std::vector<uint8_t> savedRecord(MovingPlatform& p) {
        std::vector<uint8_t> bytes(128);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(p.save(out), 1);
        bytes.resize(static_cast<size_t>(out.tell()));
        return bytes;
    }
    // A saved record with one of its words changed.
    static std::vector<uint8_t> withWord(std::vector<uint8_t> record, int32_t word, int32_t value) {
        for (int k = 0; k < 4; k++) record.at(static_cast<size_t>(4 * word + k)) = static_cast<uint8_t>(value >> (8 * k));
        return record;
    }
    bool boxBlocks() {
        const AxisBox probe{-6554, 6554, -6554, 6554, -6554, -3277};
        return level().collision->collideBox(probe) != 0;
    }
};

TEST_F(MovingPlatformTest, InitTakesTheBoxAtTheStart) {
    MovingPlatform& p = platform(0);
    ASSERT_NE(p.box, nullptr);
    EXPECT_EQ(p.boxOffset[0], -metres(1));
    EXPECT_EQ(p.boxOffset[5], 0);
    EXPECT_EQ(p.itemIndex, 0);
    EXPECT_EQ(p.tag, 9);
    // Without a box at its start it has nothing to move.
    useWorld({});
    MovingPlatform* stray = place<MovingPlatform>(kListPlatforms, 0, 0);
    EXPECT_EQ(stray->init(9, 0, 0, 0, 0), -1);
}

TEST_F(MovingPlatformTest, ASegmentTakesItsLengthOverItsSpeedInSteps) {
    const struct {
        int16_t speed, bx;
        int32_t steps;
    } cases[] = {
        {0, 300, 1},     // no speed: crossed in one step
        {1000, 300, 1},  // shorter than half its speed
        {100, 300, 3},
        {60, 300, 5},
        {0, 0, 1},       // no length and no speed
        {100, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<Item> items = {itemOf(13, 0, 0, 0, {9, 0, c.speed}, {1}), itemOf(13, c.bx, 0, 0, {0, 0, 0}, {0})};
        items[0].flags = kStart;
        useItems(items);
        useWorld({boxOf(-metres(1), metres(1), -metres(1), metres(1), -13107, 0)});
        MovingPlatform* p = place<MovingPlatform>(kListPlatforms, 0, 0);
        ASSERT_EQ(p->init(9, 0, 0, 0, 0), 0);
        EXPECT_EQ(p->stepCount, c.steps) << c.speed << " over " << c.bx;
    }
}

TEST_F(MovingPlatformTest, ItMovesStepByStepAndRunsTheArrivalScript) {
    MovingPlatform& p = platform(0);
    ASSERT_EQ(p.stepCount, 3);
    const int32_t bx = worldToFixed(300);
    for (int32_t s = 0; s < 3; s++) {
        tick(p);
        EXPECT_EQ(p.current.x, static_cast<int32_t>((int64_t{bx} * ((int64_t{s} << 16) / 3)) >> 16)) << s;
        EXPECT_EQ(p.box->minX, p.current.x - metres(1));
        EXPECT_EQ(p.x, fixedToWorld(p.current.x));
    }
    // At B the segment up to C starts from B itself.
    tick(p);
    EXPECT_EQ(p.itemIndex, 1);
    EXPECT_EQ(p.current.x, bx);
    EXPECT_EQ(level().scriptFlagByte, 0);
    tick(p, 3);
    // Arrived at C: its script runs, and it waits three ticks there.
    EXPECT_EQ(p.itemIndex, 2);
    EXPECT_EQ(level().scriptFlagByte, 1);
    EXPECT_EQ(p.current.z, worldToFixed(300));
    const Vec3 atC = p.current;
    tick(p, 3);
    EXPECT_EQ(p.current.z, atC.z);
    tick(p, 2);
    EXPECT_LT(p.current.z, atC.z) << "on its way back to A";
}

TEST_F(MovingPlatformTest, APathThatLeadsNowhereStopsThePlatform) {
    for (const std::vector<int16_t>& next : {std::vector<int16_t>{99}, std::vector<int16_t>{-1}, std::vector<int16_t>{}}) {
        MovingPlatform& p = platform(0, 100, next);
        tick(p, 4);
        EXPECT_EQ(p.itemIndex, 1);
        EXPECT_EQ(p.wait, -1);
        const Vec3 at = p.current;
        tick(p, 10);
        EXPECT_EQ(p.current.x, at.x);
        EXPECT_EQ(p.current.x, worldToFixed(300));
    }
}

TEST_F(MovingPlatformTest, AScriptHoldsThePlatformByItsWaitAndLetsItGo) {
    // 1 holds the platform of tag 9, 2 lets it go after two ticks, 3 sends
    // it from B with a wait of 5 in place of B's own none.
    MovingPlatform& p = platform(0, 100, {2},
                                 {{1, 0, 0, -1, {{316, {9, -1}}}}, {2, 0, 0, -1, {{316, {9, 2}}}},
                                  {3, 0, 0, -1, {{325, {9, 1, 5}}}}});
    tick(p, 2);
    const int32_t held = p.current.x;
    ASSERT_GT(held, 0);
    ASSERT_EQ(level().runScript(1, 0, 0), 0);
    EXPECT_EQ(p.wait, -1);
    tick(p, 20);
    EXPECT_EQ(p.current.x, held) << "a negative wait keeps it still";
    ASSERT_EQ(level().runScript(2, 0, 0), 0);
    EXPECT_EQ(p.wait, 2);
    tick(p, 2);
    EXPECT_EQ(p.current.x, held) << "waiting";
    tick(p);
    EXPECT_GT(p.current.x, held) << "on its way again";

    ASSERT_EQ(level().runScript(3, 0, 0), 0);
    EXPECT_EQ(p.itemIndex, 1);
    EXPECT_EQ(p.wait, 5);
    const int32_t before = p.current.x;
    tick(p, 5);
    EXPECT_EQ(p.current.x, before);
    tick(p);
    EXPECT_EQ(p.current.x, worldToFixed(300)) << "from B";
}

TEST_F(MovingPlatformTest, ACrusherHurtsByHowMuchOfTheHeroItCatches) {
    const struct {
        const char* name;
        uint32_t flags;
        int32_t heroX, heroY;
        int32_t lost, push;
    } cases[] = {
        {"inside", kSolid, 0, 0, 1000, -1},
        {"past max x", kSolid, 100, 0, 5, 1024},
        {"past min x", kSolid, -95, 0, 5, 3072},
        {"past min x, lethal", kSolid | kLethal, -95, 0, 1000, 3072},
        {"beside on y", kSolid, 0, 150, 0, -1},
        {"along y, past max y", kSolid | kAlongY, 0, 100, 5, 2048},
        {"along y, past min y", kSolid | kAlongY, 0, -100, 5, 0},
        {"along y, inside", kAlongY, 0, 0, 1000, -1},
        {"along y, beside on x", kAlongY, 150, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovingPlatform& p = platform(kCrushes | c.flags);
        hero().setHealth(1000);
        hero().setState(HeroStand);
        hero().pushHeading = -1;
        // Far enough below for no height to count.
        placeHero(c.heroX, c.heroY, -400);
        const int32_t before = hero().health;
        tick(p);
        EXPECT_EQ(before - hero().health, std::min(c.lost, before));
        EXPECT_EQ(hero().pushHeading, c.push);
    }
}

TEST_F(MovingPlatformTest, OnlyASolidCrusherKeepsItsBoxRaised) {
    MovingPlatform& open = platform(kCrushes);
    EXPECT_FALSE(boxBlocks()) << "lowered at its set-up";
    placeHero(2000, 2000);
    tick(open);
    EXPECT_FALSE(boxBlocks()) << "raised for its own test only";
    MovingPlatform& solid = platform(kCrushes | kSolid);
    tick(solid);
    EXPECT_TRUE(boxBlocks());
}

TEST_F(MovingPlatformTest, ItCarriesTheHeroOnlyWhileHeFalls) {
    MovingPlatform& p = platform(0);
    placeHero(150, 0, -50);
    const Vec3 before = hero().physPosition;
    hero().setState(HeroStand);
    tick(p, 2);
    EXPECT_EQ(hero().physPosition.x, before.x) << "standing, his own update follows the box";
    hero().setState(HeroFall);
    tick(p);
    EXPECT_EQ(hero().physPosition.x, before.x + static_cast<int32_t>((int64_t{worldToFixed(300)} * (65536 / 3)) >> 16));
    EXPECT_EQ(hero().physPosition.z, before.z);
}

TEST_F(MovingPlatformTest, TheAttachedPropRidesAlong) {
    MovingPlatform& p = platform(0);
    EXPECT_EQ(p.attachObject(-1), 0);
    EXPECT_EQ(p.attachObject(0), -1) << "no level props";
    level().levelProps = allocZeroedArray<ModelObject*>(1);
    level().levelPropCount = 1;
    ModelObject* prop = createZeroed<ModelObject>(uint16_t{7}, 0);
    level().levelProps[0] = prop;
    prop->transform.m[9] = toSixteenths(20);
    prop->transform.m[11] = toSixteenths(-30);
    EXPECT_EQ(p.attachObject(1), -1);
    ASSERT_EQ(p.attachObject(0), 0);
    EXPECT_EQ(p.attachedOffset.x, 20);
    EXPECT_EQ(p.attachedOffset.z, -30);
    prop->flags &= ~kSceneDirty;
    tick(p, 3);
    EXPECT_EQ(prop->transform.m[9], toSixteenths(20 + p.x));
    EXPECT_NE(prop->flags & kSceneDirty, 0u);
}

TEST_F(MovingPlatformTest, TheAttachOffsetDividesTheTranslationTowardZero) {
    MovingPlatform& p = platform(0);
    tick(p);
    level().levelProps = allocZeroedArray<ModelObject*>(1);
    level().levelPropCount = 1;
    ModelObject* prop = createZeroed<ModelObject>(uint16_t{7}, 0);
    level().levelProps[0] = prop;
    // Sixteenths of -17, 33 and -33: -1, 2 and -2 world units.
    prop->transform.m[9] = -17;
    prop->transform.m[10] = 33;
    prop->transform.m[11] = -33;
    ASSERT_EQ(p.attachObject(0), 0);
    const int32_t attachedAt = p.x;
    EXPECT_EQ(p.attachedOffset.x, -1 - p.x);
    EXPECT_EQ(p.attachedOffset.y, 2 - p.y);
    EXPECT_EQ(p.attachedOffset.z, -2 - p.z);
    tick(p);
    EXPECT_EQ(prop->transform.m[9], toSixteenths(-1 - attachedAt + p.x));
}

TEST_F(MovingPlatformTest, ALoadedPlatformResumesItsSegment) {
    MovingPlatform& p = platform(0, 60);
    tick(p, 2);
    const std::vector<uint8_t> bytes = savedRecord(p);
    EXPECT_EQ(bytes.size(), 4u * 17);
    tick(p);
    const Vec3 next = p.current;

    auto loaded = [&](std::vector<uint8_t> record) -> MovingPlatform& {
        MovingPlatform& q = freshPlatform();
        MemoryStream in(record.data(), static_cast<int32_t>(record.size()));
        q.load(in);
        return q;
    };
    MovingPlatform& q = loaded(bytes);
    EXPECT_EQ(q.step, 2);
    EXPECT_EQ(q.stepCount, 5);
    EXPECT_EQ(q.box->minX, q.current.x - metres(1)) << "the box placed at once";
    tick(q);
    EXPECT_EQ(q.current.x, next.x);

    // Stored values the level cannot have are held to it.
    const auto patched = [&](int32_t word, int32_t value) { return withWord(bytes, word, value); };
    EXPECT_EQ(loaded(patched(3, 0)).stepCount, 1);
    EXPECT_EQ(loaded(patched(4, 9)).step, 5);
    EXPECT_EQ(loaded(patched(4, -3)).step, 0);
    MovingPlatform& lost = loaded(patched(1, 99));
    EXPECT_EQ(lost.wait, -1) << "a path item the level lacks: stopped";
    tick(lost, 10);
    EXPECT_EQ(lost.wait, -1);
    // Waits come from 16-bit values; a far one still waits, a deep one still holds.
    EXPECT_EQ(loaded(patched(2, INT32_MAX)).wait, INT16_MAX);
    EXPECT_EQ(loaded(patched(2, INT32_MIN)).wait, INT16_MIN);
}

TEST_F(MovingPlatformTest, ARecordOffEveryPathOrWithARiderOutOfReachIsRefused) {
    MovingPlatform& p = platform(0, 60);
    tick(p, 2);
    const std::vector<uint8_t> bytes = savedRecord(p);
    ASSERT_EQ(bytes.size(), 4u * 17);
    // The path's items lie from (0, 0, 0) to (300, 0, 300): a point one
    // sixteen-thousandth of a metre past them is off every path.
    const int32_t pastTheItems = worldToFixed(300) + 1;
    const struct {
        const char* name;
        int32_t word, value;
    } cases[] = {
        {"current far out", 11, 0x7FFFFFF0},
        {"current past the items", 11, pastTheItems},
        {"current under the items", 13, -1},
        {"start far out", 5, INT32_MIN},
        {"the segment's end past the items", 8, pastTheItems},
        {"a rider beyond any translation", 14, 0x7FFFFFF0},
        {"a rider below any translation", 16, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovingPlatform* q = &freshPlatform();
        std::vector<uint8_t> record = withWord(bytes, c.word, c.value);
        MemoryStream in(record.data(), static_cast<int32_t>(record.size()));
        EXPECT_FALSE(q->load(in));
        EXPECT_EQ(in.tell(), 4 * 17) << "read whole";
        // The platform and its box stay as the level set them up.
        EXPECT_EQ(q->current.x, 0);
        EXPECT_EQ(q->current.z, 0);
        EXPECT_EQ(q->step, 0);
        EXPECT_EQ(q->box->minX, -metres(1));
        EXPECT_EQ(q->x, 0);
    }
    // At the far end of the path, and with the rider as far as a translation goes, it fits.
    for (const auto& fits : {std::pair{11, worldToFixed(300)}, std::pair{14, (1 << 27) - 1}}) {
        MovingPlatform& q = freshPlatform();
        std::vector<uint8_t> record = withWord(bytes, fits.first, fits.second);
        MemoryStream in(record.data(), static_cast<int32_t>(record.size()));
        EXPECT_TRUE(q.load(in)) << fits.first;
    }
}

}  // namespace
