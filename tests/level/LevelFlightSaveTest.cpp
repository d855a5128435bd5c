// A small level loaded whole through the loader: a 40 m floor open on every
// side, a ring 7.5 m over it (its highest top), a rope of 30 segments hung
// from 12 m and a guard. The hero swings under the ring on the hook's line,
// swings on the rope and jumps off it, and the guard is killed in mid-air
// far past the floor's edge and drops its loot. Every frame the whole level
// is saved, loaded again from the save over a fresh load of the level and
// saved once more: the level's state in the block comes back byte for byte
// (a refused record would start the level afresh).
#include "actors/objects/PropPool.h"
#include "actors/objects/Rope.h"
#include "actors/objects/TimedEntity.h"
#include "characters/hero/HeroState.h"
#include "frontend/Progress.h"
#include "level/collision/CollisionMath.h"
#include "level/save/LevelSaveRecord.h"
#include "platform/Headless.h"
#include "tests/level/LevelRuntimeFixture.h"
#include "tools/formats/CollisionBlockWriter.h"

#include <algorithm>
#include <functional>

namespace {

namespace hl = platform::headless;

constexpr int16_t kRingZ = 750;
constexpr int16_t kRopeTop = 1200;
constexpr int16_t kRopeSegments = 30;
// Where the level's state starts in its block, after the progress record.
constexpr ptrdiff_t kLevelStateAt = kLevelSaveHeaderSize + kProgressRecordSize;
// The hero's start, the ring, the rope and the guard (items 0 to 3).
constexpr int kRingItem = 1, kRopeItem = 2;

// The pad along his heading pushes the swing on, against it back.
ButtonMask padTo(int32_t heading) {
    static const ButtonMask kPads[4] = {Button::Down, Button::Right, Button::Up, Button::Left};
    return kPads[((heading + 512) & 4095) / 1024];
}

class LevelFlightSaveTest : public LevelRuntimeTest {
protected:
    void SetUp() override {
        LevelRuntimeTest::SetUp();
        MissionContent mission = floorMission();
        Item ring = itemOf(9, 0, 300, kRingZ);
        ring.script = -1;
        Item rope = itemOf(9, 0, -600, kRopeTop);
        rope.listA = {kRopeSegments};
        Item guard = itemOf(0, 1000, 0, 0);
        guard.waypoints = {LevelDataFile::Waypoint{2, 0, 0, 0}};  // it starts there
        mission.data.items = {itemOf(6), ring, rope, guard};
        putLevel(gGame->currentLevel, wholeLevelLayout({mission}));
        ASSERT_EQ(loadSteps(), 0) << failedAt;
        startFresh();
    }
    // The level as it starts; the follow camera, which a restore leaves as
    // it was saved.
    void startFresh() {
        level().cameraMode = 1;
        hero().health = hero().maxHealth();
    }

    SaveBuffer& buffer() { return *gGame->saveBuffer; }
    Bytes committedBody() {
        const uint8_t* body = buffer().record + kSaveRecordHeadSize;
        return Bytes(body, body + buffer().blockLength());
    }
    Bytes saveNow() {
        EXPECT_EQ(level().saveGame(false, true), 1);
        return committedBody();
    }
    void putBlock(const Bytes& bytes) {
        startSaveBody(buffer());
        ASSERT_EQ(buffer().bodyStream->write(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        ASSERT_EQ(buffer().commitBlock(), 0);
    }

    // One tick of the level with these keys.
    void tick(ButtonMask held, ButtonMask pressed = 0) {
        gGame->heldButtons = held;
        gGame->pressedButtons = pressed;
        level().update();
    }

    // Plays the scene, one tick a call until `step` says it is over,
    // keeping the level's block of every frame; then loads the level again
    // from each of them and saves it once more.
    void expectEveryFrameBack(const std::function<bool(int32_t)>& step) {
        std::vector<Bytes> frames;
        for (int32_t f = 0; f < 1000 && !HasFatalFailure() && step(f); f++) frames.push_back(saveNow());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GT(frames.size(), 10u);
        for (size_t f = 0; f < frames.size(); f++) {
            putBlock(frames[f]);
            ASSERT_EQ(loadSteps(), 0) << "frame " << f;
            const Bytes again = saveNow();
            ASSERT_EQ(again.size(), frames[f].size()) << "frame " << f;
            const auto at = std::mismatch(frames[f].begin() + kLevelStateAt, frames[f].end(), again.begin() + kLevelStateAt);
            ASSERT_EQ(at.first, frames[f].end())
                << "frame " << f << ": the level loaded again saves another block from byte " << (at.first - frames[f].begin())
                << " of " << again.size();
        }
    }

    void swingAndJumpOff(bool hook);
    Rope* levelRope() { return entry<Rope>(kListRopes, 0); }
    TimedEntity* ring() { return entry<TimedEntity>(kListTimedEntities, 0); }
};

TEST_F(LevelFlightSaveTest, TheLevelIsAsItsItemsPlaceIt) {
    ASSERT_EQ(count(kListRopes), 1);
    EXPECT_EQ(levelRope()->itemIndex, kRopeItem);
    EXPECT_EQ(levelRope()->segmentCount, kRopeSegments);
    ASSERT_EQ(count(kListTimedEntities), 1);
    EXPECT_EQ(ring()->itemIndex, kRingItem);
    EXPECT_EQ(ring()->script, -1) << "the hook's line hangs from it";
    EXPECT_GT(ring()->point.z, levelBounds(level().collision).maxZ + worldToFixed(700)) << "high over the only top";
    ASSERT_EQ(count(kListNpcs), 1);
    EXPECT_TRUE(entry<Npc>(kListNpcs, 0)->isLive());
}

// Under the ring on the hook's line, or on the rope caught in a leap:
// pushed along the swing until it swings high, then off it with a jump as
// it swings up, and down to the floor or past its edge.
void LevelFlightSaveTest::swingAndJumpOff(bool hook) {
    Hero& h = hero();
    Rope* rope = nullptr;
    if (hook) {
        h.facing = h.heading = h.targetHeading = 2048;
        h.targetSlots[3] = ring();  // the hook anchor's slot
        ASSERT_EQ(h.useHook(), 1);
        rope = h.grapplingRope;
    } else {
        rope = levelRope();
        h.heldRope = rope;
        rope->grab(&h, kRopeSegments - 2, 30 * 65536 / 100);
        rope->updateHangingPosition(h.physPosition);
        h.facing = h.targetHeading = (rope->swingHeading + 1024) & 4095;
        h.setAnimation(130, kPlayLoopForward);
        h.setState(HeroOnRope);
    }
    ASSERT_EQ(h.state, HeroOnRope);
    bool jumped = false, down = false;
    int32_t highest = h.physPosition.z;
    expectEveryFrameBack([&](int32_t f) {
        Hero& now = hero();
        if (jumped) {
            tick(0);
            down = now.physPosition.z <= 0 || now.state == HeroStand;
            return f < 900 && !down;
        }
        const int32_t units = rope->swingAngle >> 16;
        if (f > 500 && rope->swingVelocity > 0 && units > 300 && units < 700) {
            tick(Button::Action, Button::Action);
            EXPECT_EQ(now.state, HeroJump);
            jumped = true;
            return true;
        }
        tick(padTo(rope->swingVelocity >= 0 ? now.facing : now.facing + 2048));
        highest = std::max(highest, now.physPosition.z);
        return f < 800;
    });
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(down) << "he came down";
    EXPECT_GT(highest, worldToFixed(hook ? 450 : 400)) << "he swings high over the floor";
}

TEST_F(LevelFlightSaveTest, EveryFrameOfASwingUnderTheHighRingAndAJumpOffComesBack) { swingAndJumpOff(true); }

TEST_F(LevelFlightSaveTest, EveryFrameOfASwingOnTheLongRopeAndAJumpOffComesBack) { swingAndJumpOff(false); }

// The guard, 20 m up and 60 m north of the floor's edge, is killed there
// and leaves play with its loot: the loot waits where it fell and then
// flies to the hero.
TEST_F(LevelFlightSaveTest, EveryFrameOfLootDroppedInMidAirPastTheEdgeComesBack) {
    gGame->progress->difficulty = 0;
    startFresh();
    Npc* guard = entry<Npc>(kListNpcs, 0);
    guard->x = 0;
    guard->y = 8000;
    guard->z = 2000;
    guard->remove(1);
    PropPool& pool = *level().propPool;
    const auto looted = [&] {
        int32_t n = 0;
        for (const Prop& p : pool.props) n += p.isLive() && (p.classMask & (kPropHealth | kPropCollectible));
        return n;
    };
    ASSERT_GT(looted(), 0);
    bool reached = false;
    expectEveryFrameBack([&](int32_t f) {
        // The pickups show 800 ms apart.
        hl::advanceClock(100);
        tick(0);
        reached = looted() == 0;
        return f < 400 && !reached;
    });
    EXPECT_TRUE(reached) << "it flew to the hero";
}

}  // namespace
