// The pendulum: its swing and the amplitude it keeps, its scripted changes,
// what it does to the hero and the characters it meets, its ground mark and
// its record.
#include "actors/objects/Pendulum.h"
#include "core/files/ByteOrder.h"
#include "core/files/MemoryStream.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"
#include "tests/actors/objects/LevelObjectFixture.h"

namespace {

// World units run 100 to the metre, so this pivot is 400 * 65536 / 100 = 262144 in 16.16 metres.
constexpr int32_t kPivotZ = 400;

// Each test builds its pendulum through pendulum(), puts the hero in or out of reach, then drives
// update() by hand. Contact tests call hangStill() first, so the bob stays at kBobZ. Record tests
// pass the bytes of recordOf() to load() on a newly placed pendulum.
class PendulumTest : public LevelObjectTest {
protected:
    // Three links (0.96 m) below a pivot 4 m up at the origin, swinging in
    // the x plane from 30 degrees.
    Pendulum& pendulum(bool lethal, int32_t degrees = 30, int32_t gravity = 40) {
        Pendulum* p = place<Pendulum>(kListPendulums, 0, 0);
        // The 3 is the number of links and 44 the item id, which init keeps as itemIndex. The
        // scripted swing test relies on that id to find this pendulum.
        EXPECT_EQ(p->init(0, 0, kPivotZ, 3, 0, gravity, 0, degrees, 44, lethal ? 1 : 0), 0);
        return *p;
    }
    // Swung to hang straight down: the bob 0.96 m below the pivot.
    static void hangStill(Pendulum& p) {
        // All three go to zero together: with no angle, speed or gravity left, update() has
        // nothing to move the bob by, and contacts happen at a known height.
        p.angle = 0;
        p.angularVelocity = 0;
        p.gravity = 0;
    }
    // The bob's height then: 4096 x (length >> 12) below the pivot.
    static constexpr int32_t kBobZ = static_cast<int32_t>(((400 * 65536 / 100 - 4096 * ((3 * 20971) >> 12)) * 100) >> 16);
    static std::vector<uint8_t> recordOf(const Pendulum& p) {
        // The buffer is larger than the longest record checked here (27 bytes) and is then cut to
        // what was written, so tests can compare sizes and whole records.
        std::vector<uint8_t> bytes(64);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(p.save(out), 1);
        bytes.resize(static_cast<size_t>(out.tell()));
        return bytes;
    }
};

TEST_F(PendulumTest, InitSetsTheSwingUp) {
    Pendulum& p = pendulum(false);
    EXPECT_EQ(p.pivot.z, worldToFixed(kPivotZ));
    // The division comes before the shift, so the fraction is lost: 30 * 4096 / 360 is 341.33, and
    // the angle is 341 << 16.
    EXPECT_EQ(p.angle, (30 * 4096 / 360) << 16);
    EXPECT_EQ(p.amplitude, p.angle);
    EXPECT_EQ(p.length, 3 * 20971);
    EXPECT_EQ(p.heading, 1024);
    EXPECT_EQ(p.itemIndex, 44);
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.swingingBack, 1);
    EXPECT_GT(p.meshCount, 0) << "the bob's model";
    // A negative amplitude keeps its sign in the angle alone.
    Pendulum& q = pendulum(false, -30);
    EXPECT_EQ(q.amplitude, -q.angle);
    // Degrees far past a turn stay in 64 bits on the way.
    EXPECT_EQ(degreesToSwingAngle(1000000), static_cast<int32_t>(static_cast<uint32_t>(1000000LL * 4096 / 360) << 16));
}

TEST_F(PendulumTest, EachEndOfTheSwingRestoresTheAmplitudeExactly) {
    Pendulum& p = pendulum(false);
    // The hero stands 30 m off on both axes, so no contact disturbs the swing.
    placeHero(3000, 3000);
    int32_t ends = 0;
    uint8_t side = p.swingingBack;
    for (int32_t t = 0; t < 400; t++) {
        p.update();
        // A change of swingingBack marks an end of the swing; ticks in between are not checked.
        if (p.swingingBack == side) continue;
        side = p.swingingBack;
        ends++;
        // The angle must equal the amplitude exactly, not nearly. An overshoot carried into the
        // next swing would add up, and the pendulum would slowly gain or lose height.
        EXPECT_EQ(p.angle, side ? p.amplitude : -p.amplitude) << t;
        EXPECT_EQ(p.angularVelocity, 0);
        EXPECT_EQ(p.heading, side ? 1024 : 3072);
    }
    // Without enough ends reached, the checks inside the loop would pass by never running.
    EXPECT_GT(ends, 4);
}

TEST_F(PendulumTest, AHarmlessPendulumKnocksTheHeroBackWithoutHurtingHim) {
    Pendulum& p = pendulum(false);
    hangStill(p);
    // kBobZ comes to 306: 62913 >> 12 is 15, 15 * 4096 is 61440, and 262144 - 61440 is 200704, or
    // 306.25 units before truncation. The hero is therefore placed at height 206.
    placeHero(0, 0, kBobZ - 100);
    const int32_t health = hero().health;
    p.update();
    EXPECT_EQ(hero().health, health);
    EXPECT_EQ(hero().attacker, &p);
    EXPECT_EQ(hero().knockBackPending, 1);
    EXPECT_EQ(gPendingSoundId.load(), 7);

    // Lowering himself to a ledge he is left alone.
    hero().attacker = nullptr;
    // Both marks of the first hit are cleared, or the second update could not be told from the
    // first.
    hero().knockBackPending = 0;
    hero().setState(HeroLowerToLedge);
    p.update();
    EXPECT_EQ(hero().knockBackPending, 0);
    EXPECT_EQ(hero().attacker, nullptr);
}

TEST_F(PendulumTest, TheBobMeetsWhatStandsAroundIt) {
    // The offsets are from the bob to the hero's position. Sideways, 60 still meets and 61 does
    // not. In height both bounds are exclusive: -239 and 59 meet, -240 and 60 do not.
    const struct {
        int32_t dx, dz;
        bool met;
    } cases[] = {
        {0, -100, true}, {60, -100, true}, {61, -100, false}, {0, -239, true}, {0, -240, false},
        {0, 59, true},   {0, 60, false},
    };
    for (const auto& c : cases) {
        Pendulum& p = pendulum(false);
        hangStill(p);
        // The hero is shared by all cases, so a hit from the case before must not count for this
        // one.
        hero().knockBackPending = 0;
        placeHero(c.dx, 0, kBobZ + c.dz);
        p.update();
        EXPECT_EQ(hero().knockBackPending, c.met ? 1 : 0) << c.dx << ", " << c.dz;
    }
}

TEST_F(PendulumTest, ALethalPendulumKills) {
    Pendulum& p = pendulum(true);
    hangStill(p);
    // Guard and hero stand at the same spot, so a single update has to deal with both.
    Npc* guard = guardAt(0, 0, kBobZ - 100);
    ASSERT_LT(guard->health, 1000);
    placeHero(0, 0, kBobZ - 100);
    p.update();
    EXPECT_EQ(hero().health, 0);
    EXPECT_EQ(hero().knockBackPending, 0);
    EXPECT_LE(guard->health, 0);
    EXPECT_EQ(guard->x, 0) << "not shoved";
}

TEST_F(PendulumTest, AHarmlessPendulumShovesACharacterOnceOffItsFeet) {
    Pendulum& p = pendulum(false);
    hangStill(p);
    placeHero(3000, 3000);
    Npc* guard = guardAt(0, 0, kBobZ - 100);
    const int32_t health = guard->health;
    p.update();
    // Facing along heading 1024 - 1024: 100 units on x.
    EXPECT_EQ(guard->x, 100);
    EXPECT_EQ(guard->y, 0);
    EXPECT_EQ(guard->health, health);
    // A character already falling is not shoved again.
    Npc* falling = guardAt(0, 0, kBobZ - 100);
    falling->state = kNpcFall;
    p.update();
    EXPECT_EQ(falling->x, 0);
}

TEST_F(PendulumTest, AScriptedChangeLandsOnItsValues) {
    Pendulum& p = pendulum(false);
    placeHero(3000, 3000);
    p.rampAngle = degreesToSwingAngle(-60);
    p.rampGravity = 10;
    p.rampTicks = 4;
    // The division truncates: 30 / 4 gives 7, so three ticks bring the gravity to 40 - 21 = 19.
    p.rampGravityStep = (40 - 10) / 4;
    p.rampAngleStep = (p.amplitude - p.rampAngle) / 4;
    p.ramped = 1;
    for (int32_t t = 0; t < 3; t++) p.update();
    EXPECT_EQ(p.gravity, 40 - 3 * 7);
    // A fourth step of 7 would leave the gravity at 12. The last tick takes the target values
    // themselves, so the rounding of the steps does not remain.
    p.update();
    EXPECT_EQ(p.rampTicks, 0);
    // The target is an angle and the amplitude its negation: -60 degrees becomes -682 << 16, and
    // the amplitude 682 << 16.
    EXPECT_EQ(p.amplitude, -degreesToSwingAngle(-60));
    EXPECT_EQ(p.gravity, 10);
    EXPECT_EQ(p.active, 1);
    // A change to no swing at all stops it.
    p.rampAngle = 0;
    p.rampGravity = 0;
    // With one tick left the next update is already the landing one, so the steps left over from
    // the earlier change do not show in the result.
    p.rampTicks = 1;
    p.update();
    EXPECT_EQ(p.active, 0);
    const int32_t still = p.angle;
    p.update();
    EXPECT_EQ(p.angle, still);
}

TEST_F(PendulumTest, ALoadedPendulumSwingsFromItsSetUpOrItsChange) {
    Pendulum& p = pendulum(false);
    placeHero(3000, 3000);
    for (int32_t t = 0; t < 7; t++) p.update();
    const std::vector<uint8_t> plain = recordOf(p);
    // Four bytes come first, then the 16-bit active word and the ramped byte. Angle and speed are
    // not among them, so a load cannot resume in mid-swing.
    EXPECT_EQ(plain.size(), 4u + 2 + 1);

    Pendulum& q = pendulum(false);
    // The receiving pendulum is moved off its start first; otherwise the checks below would hold
    // even if load() reset nothing.
    for (int32_t t = 0; t < 5; t++) q.update();
    MemoryStream in(const_cast<uint8_t*>(plain.data()), static_cast<int32_t>(plain.size()));
    q.load(in);
    EXPECT_EQ(q.angle, q.amplitude) << "at its full amplitude";
    EXPECT_EQ(q.angularVelocity, 0);
    EXPECT_EQ(q.swingingBack, 1);

    p.ramped = 1;
    p.rampTicks = 3;
    p.rampAngle = degreesToSwingAngle(-45);
    p.rampGravity = 12;
    p.flags &= ~kEntityLive;
    const std::vector<uint8_t> ramped = recordOf(p);
    // Leaving out the active word moves everything after it two bytes forward, so load() must know
    // from the first four bytes whether to expect it.
    EXPECT_EQ(ramped.size(), 4u + 1 + 5 * 4) << "no active word while not live";
    Pendulum& r = pendulum(false);
    MemoryStream rin(const_cast<uint8_t*>(ramped.data()), static_cast<int32_t>(ramped.size()));
    r.load(rin);
    EXPECT_FALSE(r.isLive());
    // The loaded pendulum starts at the target of the change, -512 << 16 for -45 degrees, although
    // three ticks of the change remain.
    EXPECT_EQ(r.angle, degreesToSwingAngle(-45));
    EXPECT_EQ(r.amplitude, -degreesToSwingAngle(-45));
    EXPECT_EQ(r.gravity, 12);
    EXPECT_EQ(r.rampTicks, 3);
}

TEST_F(PendulumTest, ALoadedChangeIsHeldToWhatAScriptCanSet) {
    Pendulum& p = pendulum(false);
    placeHero(3000, 3000);
    p.ramped = 1;
    p.rampTicks = 3;
    p.rampGravity = 12;
    p.rampAngle = degreesToSwingAngle(20);
    p.rampGravityStep = 5;
    p.rampAngleStep = 7;
    const std::vector<uint8_t> record = recordOf(p);
    ASSERT_EQ(record.size(), 4u + 2 + 1 + 5 * 4);
    // Byte offsets into a live, ramped record: the ramped byte sits at 6, between the active word
    // and the five 32-bit values. They hold for this layout alone, hence the size check above.
    constexpr size_t kActive = 4, kTicks = 7, kGravity = 11, kAngle = 15, kGravityStep = 19, kAngleStep = 23;
    const auto loaded = [&](size_t at, int32_t v) -> Pendulum& {
        std::vector<uint8_t> b = record;
        if (at == kActive) storeU16(b.data() + at, static_cast<uint16_t>(v));
        else storeU32(b.data() + at, static_cast<uint32_t>(v));
        Pendulum& q = pendulum(false);
        MemoryStream in(b.data(), static_cast<int32_t>(b.size()));
        q.load(in);
        // A value that gets clamped must not cut the reading short, since whatever follows in the
        // stream would then be read from the wrong place.
        EXPECT_EQ(in.tell(), static_cast<int32_t>(b.size()));
        return q;
    };
    EXPECT_EQ(loaded(kActive, 7).active, 0) << "only 1 swings";
    EXPECT_EQ(loaded(kActive, 1).active, 1);
    EXPECT_EQ(loaded(kTicks, INT32_MAX).rampTicks, INT16_MAX);
    // Ticks are held to 0 through INT16_MAX, so a negative count becomes no change left to run.
    EXPECT_EQ(loaded(kTicks, -5).rampTicks, 0);
    Pendulum& low = loaded(kGravity, INT32_MIN);
    EXPECT_EQ(low.rampGravity, INT16_MIN);
    // The current gravity takes the clamped target, not the stored value.
    EXPECT_EQ(low.gravity, INT16_MIN);
    EXPECT_EQ(loaded(kGravity, INT32_MAX).gravity, INT16_MAX);
    // The steps and the angle are taken as stored: the update wraps them.
    EXPECT_EQ(loaded(kGravityStep, INT32_MIN).rampGravityStep, INT32_MIN);
    EXPECT_EQ(loaded(kAngleStep, INT32_MAX).rampAngleStep, INT32_MAX);
    // Negating INT32_MIN does not fit in 32 bits, so the amplitude stops at INT32_MAX.
    EXPECT_EQ(loaded(kAngle, INT32_MIN).amplitude, INT32_MAX);
    // Three is the tick count already in the record, so this loads it unaltered.
    Pendulum& saved = loaded(kTicks, 3);
    EXPECT_EQ(recordOf(saved), record) << "the game's own record reads back the same";
}

TEST_F(PendulumTest, AChangeAfterALoadedOneStepsTheGravityIn64Bits) {
    // The pendulum placed from this item (id 44), which the swing command names.
    Item tagged = itemOf(14, 0, 0, kPivotZ);
    // This matches the id that pendulum() passes to init.
    tagged.id = 44;
    useItems({tagged});
    placeHero(3000, 3000);
    Pendulum& p = pendulum(false);
    p.ramped = 1;
    p.rampTicks = 3;
    p.rampGravity = 0;
    p.rampGravityStep = -2147483000;
    const std::vector<uint8_t> record = recordOf(p);
    MemoryStream in(const_cast<uint8_t*>(record.data()), static_cast<int32_t>(record.size()));
    p.load(in);
    p.update();
    // Loading sets the gravity to its target 0, and one step then subtracts -2147483000. Two ticks
    // remain, so this is not yet the landing tick.
    ASSERT_EQ(p.gravity, 2147483000) << "stepped with wrapping";
    // Over two frames down to the lowest gravity: a step wider than 32 bits
    // before the division.
    int16_t args[4] = {0, 20, INT16_MIN, 2};
    ScriptCommand swing{kOpPendulumSwing, 4, args};
    ASSERT_TRUE(runObjectCommand(level(), kOpPendulumSwing, ScriptArgs{&swing}));
    // The difference is 2147483000 + 32768 = 2147515768, just past INT32_MAX, while half of it,
    // 1073757884, fits again.
    EXPECT_EQ(p.rampGravityStep, (int64_t{2147483000} - INT16_MIN) / 2);
    EXPECT_EQ(p.rampTicks, 2);
}

TEST_F(PendulumTest, TheGroundMarkLiesUnderTheBob) {
    Pendulum& p = pendulum(false);
    hangStill(p);
    ModelObject& mark = shadow();
    // Rendering alone places the mark; no update comes before it.
    p.render(*renderer);
    EXPECT_EQ(mark.scale, 512);
    // The bob hangs straight below the pivot at the origin, so the mark's x is 0 too.
    EXPECT_EQ(mark.transform.m[9], 0);
    EXPECT_EQ(mark.transform.m[11], 128) << "the floor plus 128 sixteenths";
}

}  // namespace
