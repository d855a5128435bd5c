// The hero's damage: hits by state and type, sounds, falls and landings,
// death, the knife throw, the throw target and the sword sweep.
#include "tests/characters/hero/HeroFixture.h"

#include "actors/objects/Rope.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/update/AlarmState.h"

namespace {

// A guard that gives in to every takedown the sweep offers.
struct YieldingNpc : Npc {
    // Both arguments are ignored, so whether a sweep strikes this guard depends on the other
    // checks: frame, angle, distance, flags and state. A plain Npc in the same place is left
    // standing by the narrow sweep.
    int32_t acceptsTakedown(int32_t, int32_t) override { return 1; }
};

}  // namespace

// Angles count 4096 to the turn, with 0 along -y and 1024 along +x. Positions are kept twice: x,
// y, z in units of a centimetre and physPosition in 16.16 metres, so 100 units equal 65536.
class HeroDamageTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        // The knife test counts the entries of this alarm, so it must exist before a test body
        // runs. One that the base fixture has already made is kept.
        if (!level().alarm) level().alarm = createZeroed<AlarmState>();
        ASSERT_NE(level().alarm, nullptr);
    }
    // A live guard of a class at a distance along a heading from the hero.
    template <class T = Npc>
    T* guardAt(int32_t heading, int32_t distance, int32_t kind = 2) {
        // The sine and cosine carry 12 fraction bits, hence the shift. Heading 1024 at distance
        // 500 gives dx = 500 and dy = 0; heading 0 gives dx = 0 and dy = -500.
        const int32_t dx = (distance * sinFixed(heading)) >> 12, dy = -((distance * cosFixed(heading)) >> 12);
        T* npc = place<T>(kListNpcs, hero().x + dx, hero().y + dy, hero().z);
        npc->classMask = kind;
        npc->health = 100;
        // The sweep tests read a state still at 1 as "not struck", so a row that needs another
        // starting state has to write it after this call.
        npc->state = 1;
        return npc;
    }
    void fallFrom(int32_t drop, int32_t fromAnimation) {
        // With the ground at 0 the drop is simply fallStartZ, so a caller states the height of the
        // fall directly.
        hero().standingGroundHeight = 0;
        hero().fallStartZ = drop;
        // The landing depends on the animation playing during the fall, so it has to be set before
        // the damage: a drop of 100 lands in 17 from animation 11 but in 272 from 236.
        hero().setAnimation(fromAnimation, kPlayLoopForward);
        hero().applyFallDamage();
    }
};

TEST_F(HeroDamageTest, FallsCostByHeightAndDifficulty) {
    struct Case {
        int32_t drop;  // 16.16 metres
        uint8_t difficulty;
        int32_t fromAnimation;
        int32_t lost, animation, state;
    };
    const int32_t m = 65536;
    // The rows sit on both sides of the limits. 3.99 m costs nothing, 4 m costs 20. 10 * m + 65535
    // is one 16.16 step short of 11 m: he loses 195 and lands alive in state 10, while at 11 m the
    // whole health goes and the state is 102.
    const Case cases[] = {
        {261488, 0, 19, 0, 22, 10},        // 3.99 m
        {261488, 0, 7, 0, 10, 10},         {100, 0, 11, 0, 17, 10},          {100, 2, 236, 0, 272, 10},
        {100, 2, 303, 0, 272, 10},         {4 * m, 1, 19, 20, 10, 10},       {5 * m, 0, 19, 40, 10, 10},
        {6 * m, 0, 19, 80, 17, 10},        {10 * m + 65535, 1, 19, 195, 17, 10}, {11 * m, 2, 19, 100, 173, 102},
        {11 * m, 0, 19, 300, 173, 102},    // the whole maximum at health level 5
        {40 * m, 1, 236, 200, 173, 102},   // the fatal hit has started 173 already
    };
    for (const Case& c : cases) {
        // Difficulty comes before the health because the maximum depends on it: the fatal rows
        // lose 300, 200 and 100 at difficulties 0, 1 and 2.
        gGame->progress->difficulty = c.difficulty;
        // A fatal row leaves state 102 and no health behind, so both are restored before the next
        // fall.
        hero().state = 9;
        hero().setHealth(hero().maxHealth());
        const int32_t before = hero().health;
        fallFrom(c.drop, c.fromAnimation);
        EXPECT_EQ(before - hero().health, c.lost) << c.drop << " " << int(c.difficulty);
        EXPECT_EQ(animationId(), c.animation) << c.drop << " " << int(c.difficulty);
        EXPECT_EQ(hero().state, c.state) << c.drop << " " << int(c.difficulty);
    }
    // Past 11 m the landing is 110.
    gGame->progress->difficulty = 2;
    // At level 5 and difficulty 2 the maximum is 100, and 11 m takes it all. Level 10 lets him
    // outlive 12 m with 100 left, so the hard landing shows instead of the death.
    gGame->progress->healthLevel = 10;
    hero().state = 9;
    hero().setHealth(hero().maxHealth());
    fallFrom(12 * m, 19);
    EXPECT_EQ(hero().health, 100);
    EXPECT_EQ(animationId(), 110);
    EXPECT_EQ(hero().state, HeroHardLanding);
    // Where the fatal hit keeps animation 236 (state 54), the fall ends in death at once.
    gGame->progress->difficulty = 1;
    // The block above raised the level to 10. Back at 5, with difficulty 1, the maximum is 200,
    // which the 40 m row in the table loses entirely.
    gGame->progress->healthLevel = 5;
    hero().state = 54;
    hero().setHealth(hero().maxHealth());
    fallFrom(40 * m, 236);
    EXPECT_EQ(hero().state, HeroDead);
    EXPECT_EQ(lastSound(), 6);
}

TEST_F(HeroDamageTest, SoundsOfHitsLandingsAndDeaths) {
    struct Case {
        int32_t health, amount, type;
        bool throughLanding;
        int32_t sound;
    };
    // The same fall damage of 20 sounds different by route: takeDamage ends on 7, landHard on 13.
    // When the hit kills, both routes end on 6.
    const Case cases[] = {
        {300, -20, kDamageFall, false, 7},    // sound 13 first, then the hurt cry replaces it
        {300, -20, kDamageFall, true, 13},    // the hard landing's state asks again
        {300, -20, kDamageHeavyStrike, false, 7},
        {10, -25, kDamageArrow, false, -1},   // an arrow kills without a cry
        {10, -25, kDamageBlast, false, 5},    {10, -25, kDamageFall, false, 6},
        {10, -25, kDamageFall, true, 6},
    };
    for (const Case& c : cases) {
        hero().state = 0;
        hero().health = c.health;
        // The pending sound outlives a row. Without this reset the arrow's silent kill would read
        // the 7 left by the strike before it.
        gPendingSoundId.store(-1);
        // landHard takes no damage type, so in its rows c.type serves only the failure message.
        if (c.throughLanding) hero().landHard(c.amount, 10);
        else hero().takeDamage(c.amount, c.type);
        EXPECT_EQ(lastSound(), c.sound) << c.health << " " << c.type << " " << c.throughLanding;
    }
}

TEST_F(HeroDamageTest, FatalHitsByState) {
    struct Case {
        int32_t state, type;
        int32_t animation, stateAfter;
    };
    // -1: the animation he had (5) stays. A killing sword strike in a
    // paired move's state plays no death animation of the paired moves:
    // the state alone chooses (13, the grab, gives 173).
    const Case cases[] = {
        {0, kDamageHeavyStrike, 207, 102}, {45, kDamageSword, 207, 102}, {62, kDamagePlain, 207, 102},
        {50, kDamageSword, -1, 50},        {52, kDamageBlast, 207, 102}, {54, kDamageSword, -1, 54},
        {54, kDamageBlast, -1, 102},       {7, kDamageArrow, 173, 102},  {103, kDamageBlast, -1, 103},
        {13, kDamageSword, 173, 102},      {79, kDamageSword, 207, 102},
    };
    for (const Case& c : cases) {
        // Animation 5 is a marker: a row with -1 expects to read it back, which shows that the hit
        // started nothing. It is set again for each row because the hit before may have replaced
        // it.
        hero().setAnimation(5, kPlayLoopForward);
        hero().state = c.state;
        hero().health = 10;
        // 10 - 50 would be -40, but the health stops at 0. State 54 shows that state and animation
        // are decided separately: a sword leaves him in 54, a blast moves him to 102, and neither
        // changes the animation.
        hero().takeDamage(-50, c.type);
        EXPECT_EQ(hero().health, 0);
        EXPECT_EQ(animationId(), c.animation < 0 ? 5 : c.animation) << c.state << " " << c.type;
        EXPECT_EQ(hero().state, c.stateAfter) << c.state << " " << c.type;
    }
}

TEST_F(HeroDamageTest, SurvivedHitsByStateFamily) {
    struct Case {
        int32_t state, type;
        int32_t animation, stateAfter;
    };
    // -1: the animation he had (5) stays.
    const Case cases[] = {
        {45, kDamageHeavyStrike, 207, 51}, {45, kDamagePunch, -1, 45},      {45, kDamageSword, -1, 45},
        {45, kDamageBlast, 202, 50},       {50, kDamageBlast, -1, 50},      {52, kDamageHeavyStrike, 207, 51},
        {51, kDamageHeavyStrike, 312, 51}, {54, kDamageBlast, -1, 54},      {61, kDamagePlain, 341, 63},
        {81, kDamagePlain, 149, 0},        {6, kDamagePlain, 149, 0},       {3, kDamagePlain, 150, 3},
        {1, kDamagePlain, 149, 1},         {4, kDamagePlain, 151, 4},       {91, kDamagePlain, 150, 3},
        {93, kDamagePlain, 151, 4},        {94, kDamagePlain, 149, 0},      {120, kDamagePlain, -1, 120},
        {82, kDamagePlain, 149, 0},        {86, kDamagePlain, 149, 0},      {89, kDamagePlain, 149, 0},
    };
    // The state before the hit decides the outcome. A heavy strike in 45 starts 207 and state 51,
    // but the same strike in 51 starts 312 and keeps the state. 91 and 93 drop back to 3 and 4,
    // with the animations 150 and 151 that those states get themselves.
    for (const Case& c : cases) {
        hero().setAnimation(5, kPlayLoopForward);
        hero().state = c.state;
        // 300 - 10 leaves 290, so no row can turn into a fatal hit.
        hero().health = 300;
        hero().carriedObject = nullptr;  // nothing carried: the object is left alone
        hero().takeDamage(-10, c.type);
        EXPECT_EQ(animationId(), c.animation < 0 ? 5 : c.animation) << c.state << " " << c.type;
        EXPECT_EQ(hero().state, c.stateAfter) << c.state << " " << c.type;
    }
}

TEST_F(HeroDamageTest, AHitKnocksHimOffALedgeOrARopeIntoAFall) {
    Hero& h = hero();
    for (int32_t s : {7, 20, 29, 33}) {
        h.state = s;
        // Set again for each state because the hit itself lowers him. 0x20000 is 2 m and 41943 is
        // 0.64 m in 16.16, so he begins to fall at 89129, about 1.36 m.
        h.physPosition.z = 0x20000;
        h.takeDamage(-10, kDamagePlain);
        EXPECT_EQ(h.state, HeroFall) << s;
        EXPECT_EQ(animationId(), 19) << s;
        EXPECT_EQ(h.physPosition.z, 0x20000 - 41943) << s;
        // The fall is measured from the lowered height, so the 0.64 m he is moved down does not
        // add to the drop.
        EXPECT_EQ(h.fallStartZ, 0x20000 - 41943) << s;
    }

    Rope* rope = place<Rope>(kListRopes, 0, 0);
    // The link runs both ways, holder on the rope and heldRope on the hero. Letting go has to
    // clear both, or one side would still point at the other.
    rope->holder = &h;
    rope->swingVelocity = 0x40000;
    h.heldRope = rope;
    h.ropeActive = 1;
    // These values differ from what the release must leave: facing takes the 700 of targetHeading,
    // while jumpChain and onGroundByte go to 0.
    h.targetHeading = 700;
    h.jumpChain = 2;
    h.onGroundByte = 1;
    h.state = HeroOnRope;
    h.takeDamage(-10, kDamagePlain);
    EXPECT_EQ(h.state, HeroFall);
    EXPECT_EQ(rope->holder, nullptr);
    EXPECT_EQ(rope->grabTimer, 20);
    // In 16.16 this is 4 - 16 = -12: the push is subtracted from the swing the rope already had
    // and does not replace it.
    EXPECT_EQ(rope->swingVelocity, 0x40000 - 0x100000);
    EXPECT_EQ(h.heldRope, nullptr);
    EXPECT_EQ(h.ropeActive, 0);
    EXPECT_EQ(h.facing, 700);
    EXPECT_EQ(h.jumpChain, 0);
    EXPECT_EQ(h.onGroundByte, 0);

    // A restored rope state without the rope lets him fall all the same.
    h.state = HeroOnRope;
    // The fall has to follow from the state alone here, since there is no rope to take the push or
    // the timer.
    h.heldRope = nullptr;
    h.takeDamage(-10, kDamagePlain);
    EXPECT_EQ(h.state, HeroFall);
}

TEST_F(HeroDamageTest, ACarriedObjectIsTossedOrPutDown) {
    Hero& h = hero();
    Prop* box = place<Prop>(kListProps, 0, 0);
    h.facing = 1024;
    struct Case {
        int32_t state, handZ, heroX;
        int32_t propState, forward, vx, vz;
    };
    // The hand point turned by the facing: -30 on y becomes +30 on x. A
    // heavy object put down above the ground falls, 40 units further on.
    const Case cases[] = {{83, 90, 0, 4, 30, 7864, 23591},
                          {87, 0, 0, 6, 30, 0, 0},
                          {86, 0, 3000, 4, 70, 0, 0},
                          {88, 50, 0, 4, 70, 0, 0}};
    for (const Case& c : cases) {
        // 3000 units become 1966080, 30 m along x. That row holds the hand at height 0 like the
        // row before it, yet expects a falling box in state 4 and not one set down in state 6.
        placeHero(c.heroX * 65536 / 100, 0, 0);
        h.handPosition = Vec3{0, -30, c.handZ};
        h.state = c.state;
        // He refers to the object through two fields, and the hit must clear both, so both are
        // filled in here.
        h.carriedObject = box;
        h.heldObject = box;
        // One box serves all the rows, so the state left by the row before is wiped.
        box->state = 0;
        h.takeDamage(-10, kDamagePlain);
        EXPECT_EQ(box->state, c.propState) << c.state;
        // State 83 is the one that gives the box speed, along +x because he faces 1024. The
        // put-down rows expect 0, so they must also clear the speed the first row left in the box.
        EXPECT_EQ(box->velocity.x, c.vx) << c.state;
        EXPECT_EQ(box->velocity.z, c.vz) << c.state;
        EXPECT_EQ(box->heading, 1024);
        EXPECT_EQ(box->x, h.x + c.forward) << c.state;
        EXPECT_EQ(box->z, h.z + c.handZ) << c.state;
        // The box's two positions must agree: in the first row x is 30 and physPosition.x is 30 *
        // 65536 / 100 = 19660.
        EXPECT_EQ(box->physPosition.x, box->x * 65536 / 100) << c.state;
        EXPECT_EQ(box->changed, 1);
        EXPECT_EQ(h.carriedObject, nullptr);
        EXPECT_EQ(h.heldObject, nullptr);
        EXPECT_EQ(h.state, 0);
    }
}

TEST_F(HeroDamageTest, ABombOrFireballIsThrownHarderAtAFartherTarget) {
    Hero& h = hero();
    h.facing = 1024;
    Prop* bomb = place<Prop>(kListProps, 0, 0);
    struct Case {
        int32_t targetDistance;  // -1 no target
        int32_t speed;
    };
    // q = d * d, capped at 250000; 23591 times the share (q - 2500) / 250000
    // taken in 16.16 from sixteenths, at least 10485: the state's own throw.
    const Case cases[] = {{-1, 23591}, {500, 23353}, {700, 23353}, {350, 11323}, {300, 10485}, {50, 10485},
                          {400, 14861}};
    for (const Case& c : cases) {
        // The guard stands along 1024, the hero's facing, so velocity.x holds the whole horizontal
        // speed. With no target the full 23591 applies.
        h.throwTarget = c.targetDistance < 0 ? nullptr : guardAt(1024, c.targetDistance);
        h.state = 110;
        h.weapon = 3;
        h.carriedObject = bomb;
        // 77 is a marker: the throw must reset the timer to 0.
        bomb->timer = 77;
        h.takeDamage(-10, kDamagePlain);
        // At 400, q is 160000. (160000 - 2500) / 16 = 9843 over 250000 / 16 = 15625 gives 41284 in
        // 16.16, and 23591 * 41284 >> 16 is 14861. At 300 the same sum gives 8255, so the minimum
        // of 10485 takes over.
        EXPECT_EQ(bomb->velocity.x, c.speed) << c.targetDistance;
        EXPECT_EQ(bomb->velocity.z, 28835);
        EXPECT_EQ(bomb->timer, 0);
        EXPECT_EQ(bomb->state, 4);
        EXPECT_EQ(h.state, 0);
    }
    // Placed, a fireball gets its fuse and the prompt's ring counts it.
    bomb->classMask = 0x4000;
    // State 111 puts down where 110 throws. The bomb still carries the last throw's speed, 14861
    // along x, so the 0 expected below shows that placing clears it.
    h.state = 111;
    h.weapon = 4;
    h.carriedObject = bomb;
    // 9 stands for an earlier count. The gauge must restart at 0, with a limit equal to the fuse
    // of 130.
    level().heroGauge = 9;
    h.takeDamage(-10, kDamagePlain);
    EXPECT_EQ(bomb->timer, 130);
    EXPECT_EQ(level().heroGauge, 0);
    EXPECT_EQ(level().heroGaugeLimit, 130);
    EXPECT_EQ(bomb->state, 6);
    EXPECT_EQ(bomb->velocity.x, 0);
    // Without a bomb or fireball selected the object stays in his hands.
    h.state = 109;
    // The release hangs on the selected weapon, but the return to state 0 does not: he leaves 109
    // with the object still carried.
    h.weapon = 0;
    h.carriedObject = bomb;
    h.takeDamage(-10, kDamagePlain);
    EXPECT_EQ(h.carriedObject, bomb);
    EXPECT_EQ(h.state, 0);
    h.carriedObject = nullptr;
}

TEST_F(HeroDamageTest, ThrowTargetIsTheNearestHostileInRangeAndArc) {
    Hero& h = hero();
    h.heading = 1024;
    struct Case {
        int32_t dx, dy, dz, kind;
        bool found;
    };
    // The limits are inclusive: 300 and 700 units are found, 299 and 701 are not, and a height
    // difference of 150 passes where 151 fails. The arc reaches a right angle to either side of
    // +x; (-300, 300) is about 424 away, well in range, and fails by its angle.
    const Case cases[] = {
        {299, 0, 0, 2, false}, {300, 0, 0, 2, true},  {700, 0, 0, 2, true},   {701, 0, 0, 2, false},
        {400, 0, 151, 2, false}, {400, 0, 150, 8, true}, {400, 0, 0, 1, false}, {-400, 0, 0, 2, false},
        {400, 400, 0, 2, true},  {0, 400, 0, 2, true},   {0, -400, 0, 2, true}, {-300, 300, 0, 2, false},
    };
    for (const Case& c : cases) {
        Npc* npc = place<Npc>(kListNpcs, h.x + c.dx, h.y + c.dy, h.z + c.dz);
        npc->classMask = c.kind;
        int32_t angle = 9999;
        EXPECT_EQ(h.findThrowTarget(angle), c.found ? npc : nullptr) << c.dx << " " << c.dy << " " << c.dz;
        // A guard left live would still be a candidate in the following rows.
        npc->flags &= ~kEntityLive;
    }
    // The nearest of two wins, with its angle.
    Npc* far = place<Npc>(kListNpcs, hero().x + 600, hero().y, hero().z);
    // 350 on both axes is about 495 units away, nearer than the 600 straight ahead. It lies an
    // eighth of a turn off the heading, 4096 / 8 = 512, which is the angle expected back.
    Npc* near = place<Npc>(kListNpcs, hero().x + 350, hero().y + 350, hero().z);
    far->classMask = near->classMask = 2;
    int32_t angle = 0;
    EXPECT_EQ(hero().findThrowTarget(angle), near);
    EXPECT_NEAR(angle, 512, 4) << "the arctangent's own rounding";
    // Being taken out rules a character out even when he is the nearest, so the search falls back
    // to the one dead ahead, at angle 0.
    near->flags |= kEntityTakenOut;
    EXPECT_EQ(hero().findThrowTarget(angle), far);
    EXPECT_EQ(angle, 0);
}

TEST_F(HeroDamageTest, NarrowSweepStrikesOnlyOnFramesFiveToNine) {
    Hero& h = hero();
    h.facing = 0;
    h.setAnimation(6, kPlayLoopForward);
    for (int32_t f = 3; f <= 11; f++) {
        // Where the sweep points at frame f: from facing + 1024 at frame 5 by 512 a frame.
        const int32_t v = (h.facing + 1024 - 512 * (f - 5)) & 4095;
        // The guard stands where the sweep points, or would point if it ran on, so a miss at 3, 4,
        // 10 or 11 comes from the frame and not from the angle. At frame 8 the angle is 1024 -
        // 1536 = -512, which the mask turns into 3584.
        YieldingNpc* npc = guardAt<YieldingNpc>(v, 100);
        h.animation->time = f * 1024;
        gPendingSoundId.store(-1);
        h.sweepNearby(false);
        const bool struck = f >= 5 && f <= 9;
        EXPECT_EQ(npc->state, struck ? 64 : 1) << f;
        EXPECT_EQ(lastSound(), struck ? 12 : -1) << f;
        if (struck) {
            // A struck guard is turned to face the hero, half a turn from the direction he stands
            // in: at frame 7 v is 0 and his heading comes out near 2048.
            EXPECT_NEAR(npc->heading, (v - 2048) & 4095, 8) << f;
            EXPECT_EQ(npc->currentAnimationId(), -1) << "no model: the sequence starts nothing";
        }
        npc->flags &= ~kEntityLive;
    }
}

TEST_F(HeroDamageTest, NarrowSweepPassesCharactersItMustNotStrike) {
    Hero& h = hero();
    h.facing = 0;
    h.setAnimation(6, kPlayLoopForward);
    h.animation->time = 7 * 1024;  // pointing along the facing
    struct Case {
        int32_t distance, kind;
        uint32_t flag;
        int32_t state;
        bool yielding, struck;
    };
    // The middle rows each change one thing against the first, which is struck: the distance, the
    // invulnerable flag, the state, the consent to the takedown. The last shows that kind 1 can be
    // struck as well.
    const Case cases[] = {
        {100, 2, 0, 1, true, true},     {151, 2, 0, 1, true, false},  {100, 2, kEntityInvulnerable, 1, true, false},
        {100, 2, 0, 15, true, false},   {100, 2, 0, 1, false, false}, {100, 1, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        Npc* npc = c.yielding ? static_cast<Npc*>(guardAt<YieldingNpc>(0, c.distance, c.kind))
                              : guardAt<Npc>(0, c.distance, c.kind);
        npc->flags |= c.flag;
        npc->state = c.state;
        h.sweepNearby(false);
        // The mark of a hit depends on the kind: kind 1 ends in kNpcKnockedDown, kind 2 in state
        // 64.
        const bool struck = npc->state == (c.kind == 1 ? kNpcKnockedDown : 64);
        EXPECT_EQ(struck, c.struck) << c.distance << " " << c.kind << " " << c.flag << " " << c.state;
        npc->flags &= ~kEntityLive;
    }
}

class HeroDamageShortSweepTest : public HeroDamageTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the frame count is in place when
    // the setup runs.
    HeroDamageShortSweepTest() { frames240 = 5; }
};

TEST_F(HeroDamageShortSweepTest, WideSweepOfAFiveFrameAnimationDoesNothing) {
    Hero& h = hero();
    h.setAnimation(240, kPlayLoopForward);
    YieldingNpc* npc = guardAt<YieldingNpc>(h.facing, 100);
    // Membership of a combat group is what opens a guard to the wide sweep, so without it the
    // unchanged state below would prove little.
    ASSERT_NE(npc->setController(kControllerCombatGroup), 0);
    for (int32_t f = 0; f < 12; f++) {
        h.animation->time = f * 1024;
        h.sweepNearby(true);
    }
    EXPECT_EQ(npc->state, 1);
}

TEST_F(HeroDamageTest, WideSweepSendsReadyGuardsIntoThePairedFall) {
    Hero& h = hero();
    h.facing = 0;
    // Animation 240 has 12 frames: the sweep runs from frame 10 to 17,
    // 292 a frame, and 280 carries it on after frame 11 of 240.
    h.setAnimation(280, kPlayLoopForward);
    // Frame 0 of 280 continues at the sweep's frame 11, so frame 3 is 14, four after the start at
    // 10. With facing 0 the sweep points at 1024 - 1168 = -144, masked to 3952.
    h.animation->time = 3 * 1024;  // frame 14 of the sweep
    const int32_t v = (h.facing + 1024 - 292 * 4) & 4095;
    // 250 units is a reach of the wide sweep alone; the narrow one already passes a guard at 151.
    Npc* skilled = guardAt<Npc>(v, 250);
    ASSERT_NE(skilled->setController(kControllerCombatGroup), 0);
    skilled->skill = 2;
    h.sweepNearby(true);
    EXPECT_EQ(skilled->state, 68);
    EXPECT_EQ(skilled->pairedMove, 7);
    skilled->flags &= ~kEntityLive;

    Npc* busy = guardAt<Npc>(v, 250);
    ASSERT_NE(busy->setController(kControllerCombatGroup), 0);
    busy->state = 3;
    h.sweepNearby(true);
    EXPECT_EQ(busy->state, 64) << "a guard not ready is only hit";
    busy->flags &= ~kEntityLive;

    Npc* calm = guardAt<Npc>(v, 250);
    h.sweepNearby(true);
    EXPECT_EQ(calm->state, 1) << "outside combat only a takedown it accepts";
    // He becomes the opponent before he joins a combat group, so the next sweep meets a guard it
    // could otherwise hit and must still pass him.
    h.opponent = calm;
    ASSERT_NE(calm->setController(kControllerCombatGroup), 0);
    h.sweepNearby(true);
    EXPECT_EQ(calm->state, 1) << "his opponent is left to the fight";
    h.opponent = nullptr;
}

TEST_F(HeroDamageTest, KnifeThrowUsesAKnifeAndMakesANoise) {
    Hero& h = hero();
    struct Case {
        int32_t knives, left;
        uint8_t weaponAfter;
    };
    // Using the last knife also clears the selection. Counts of 0 and -3 are not lowered further,
    // and the noise is expected from those rows too.
    const Case cases[] = {{2, 1, 0}, {1, 0, kNoItem}, {0, 0, kNoItem}, {-3, -3, kNoItem}};
    for (const Case& c : cases) {
        h.itemCounts[0] = c.knives;
        h.weapon = 0;
        h.knifeThrowRequest = 1;
        // The count before the throw is also the index of the entry the throw adds. That is why
        // the new count is asserted before noises[noises] is read.
        const int32_t noises = level().alarm->count;
        h.throwKnife();
        EXPECT_EQ(h.itemCounts[0], c.left) << c.knives;
        EXPECT_EQ(h.weapon, c.weaponAfter) << c.knives;
        EXPECT_EQ(h.knifeThrowRequest, 0);
        ASSERT_EQ(level().alarm->count, noises + 1);
        EXPECT_EQ(level().alarm->noises[noises].kind, 4);
    }
}

TEST_F(HeroDamageTest, HeFallsOnlyWhereNothingHoldsHimUp) {
    Hero& h = hero();
    struct Case {
        int32_t z, state;
        bool falls;
    };
    // Ten units above the ground still count as standing, eleven do not. At 200 the state decides:
    // 33 holds him, 4 lets him fall.
    const Case cases[] = {{10, 0, false}, {11, 0, true}, {200, 33, false}, {200, 4, true}};
    for (const Case& c : cases) {
        h.z = c.z;
        h.physPosition.z = c.z * 65536 / 100;
        h.state = c.state;
        // Sideways speed must be gone once the fall starts. The downward speed it starts with,
        // 20971, is 0.32 in 16.16.
        h.velocity[0] = 500;
        EXPECT_EQ(h.startFallIfUnsupported(19), c.falls) << c.z;
        if (!c.falls) continue;
        EXPECT_EQ(h.state, HeroFall);
        EXPECT_EQ(h.velocity[2], -20971);
        EXPECT_EQ(h.velocity[0], 0);
        EXPECT_EQ(h.fallStartZ, h.physPosition.z);
        EXPECT_EQ(animationId(), 19);
    }
}

TEST_F(HeroDamageTest, DeathShowsItsMessageForAFixedTime) {
    Hero& h = hero();
    h.die();
    EXPECT_EQ(h.state, HeroDead);
    EXPECT_EQ(h.stateTimer, 100);
    EXPECT_EQ(animationId(), 236);
    EXPECT_EQ(level().messageBoxState, 1);
    EXPECT_EQ(level().messageTextId, 50);
    EXPECT_EQ(level().messageFrames, 105);
    EXPECT_EQ(level().messageCloseable, 0);
}

TEST_F(HeroDamageTest, LandingOnABoxDependsOnItsLengthAndHisFacing) {
    CollisionBox alongX{};
    // The minimum corner stays 0, so this box is 4 m along x and 1 m along y.
    alongX.maxX = 0x40000;
    alongX.maxY = 0x10000;
    CollisionBox alongY{};
    alongY.maxX = 0x10000;
    alongY.maxY = 0x40000;
    struct Case {
        int32_t kind;
        CollisionBox* box;
        int32_t facing, animation;
    };
    // Facing along the long side gives 88: 1024 is +x on alongX, 0 is -y on alongY. Facing across
    // it gives 122. 2560 lies exactly between two axes and counts as along on alongX.
    const Case cases[] = {{kHitBox, &alongX, 1024, 88}, {kHitBox, &alongX, 0, 122},  {kHitBox, &alongY, 0, 88},
                          {kHitBox, &alongY, 3072, 122}, {kHitTriangle, nullptr, 0, 88}, {kHitBox, &alongX, 2560, 88}};
    for (const Case& c : cases) {
        hero().facing = c.facing;
        // A triangle hit comes with a null box, so the landing must go by the kind before it looks
        // at any sides.
        CollisionHit ground{0, 0, 0, c.kind, nullptr, c.box};
        hero().playLandingAnimation(ground);
        EXPECT_EQ(animationId(), c.animation) << c.facing;
    }
}

TEST(HeroDamageDeathAnimationsTest, DyingAnimationsAreTabled) {
    for (int32_t id : {207, 236, 313, 457}) EXPECT_TRUE(isDyingAnimation(id)) << id;
    // 173, which the fatal falls above start, is not in the table, so a false answer does not mean
    // that he is alive.
    for (int32_t id : {0, 173, 206, 458}) EXPECT_FALSE(isDyingAnimation(id)) << id;
}

TEST_F(HeroDamageTest, AHitStartsTheHurtOverlayOnlyWhenItIsOver) {
    struct Case {
        int32_t before, after;
    };
    // A negative counter means the overlay is over, and a hit restarts it at 24. 0 and 10 count as
    // still running and are left alone.
    const Case cases[] = {{-1, 24}, {-5, 24}, {0, 0}, {10, 10}};
    for (const Case& c : cases) {
        hero().state = 0;
        hero().health = 300;
        level().damageOverlayCounter = c.before;
        hero().takeDamage(-10, kDamagePlain);
        EXPECT_EQ(level().damageOverlayCounter, c.after) << c.before;
    }
    // Without health left he takes no more hits.
    hero().health = 0;
    // A hit that was handled would turn this -1 into 24, so its staying shows that zero health
    // stops the hit before the overlay.
    level().damageOverlayCounter = -1;
    hero().takeDamage(-10, kDamagePlain);
    EXPECT_EQ(level().damageOverlayCounter, -1);
    hero().takeDamage(50, kDamagePlain);
    EXPECT_EQ(hero().health, 0) << "no healing from nothing";
}
