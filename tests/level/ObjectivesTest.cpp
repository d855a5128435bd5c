// The objective markers' targets, their place on the screen, and the
// counter prompt over enemies whose attack can be countered.
#include "core/Shell.h"
#include "graphics/models/AnimationPlayer.h"
#include "tests/level/LevelDrawFixture.h"

namespace {

// Checks the two halves of the objective display and the counter prompt. trackObjectives turns the
// level's markers into a compact list of target points, and projectObjectives turns those points
// into screen places and also sets the counter prompt from the characters near the hero. Both work
// on arrays in the level, so the tests fill the markers, items or target points directly and read
// the results after each call. Items made here belong to the test and are freed before the base
// fixture is torn down.
class ObjectivesTest : public LevelDrawFixture {
protected:
    // Clears the slot before filling it, so no age or position is left from earlier use. It
    // returns the level's own marker, so a test can go on to set fields such as heightOffset.
    ObjectiveMarker& marker(int i, int32_t follow, int32_t classMask, int32_t item, int32_t kind) {
        ObjectiveMarker& m = level().objectiveMarkers[i];
        m = ObjectiveMarker{};
        m.followFlag = follow;
        m.classMask = classMask;
        m.targetItem = item;
        m.kind = kind;
        // The count grows to cover the highest slot used and does not shrink.
        if (level().objectiveMarkerCount <= i) level().objectiveMarkerCount = i + 1;
        return m;
    }
    // Gives the level a fresh item array. Meant for one call in a test, since TearDown frees just
    // the array the level holds at the end.
    void giveItems(std::initializer_list<std::array<int16_t, 3>> points) {
        LevelData& d = level().levelData;
        d.itemCount = static_cast<int32_t>(points.size());
        d.items = allocZeroedArray<LevelItem>(d.itemCount);
        int i = 0;
        for (const auto& p : points) {
            d.items[i].x = p[0];
            d.items[i].y = p[1];
            d.items[i].z = p[2];
            i++;
        }
    }
    void TearDown() override {
        freeBlock(level().levelData.items);
        // The pointer and the count are cleared together, so the base tear-down finds an empty
        // list and no freed memory.
        level().levelData.items = nullptr;
        level().levelData.itemCount = 0;
        LevelDrawFixture::TearDown();
    }
};

TEST_F(ObjectivesTest, MarkersTrackTheNearestOfTheirClassOrTheirItem) {
    hero->x = 1000;
    RecordingNpc* far = npcAt(3000, 0, 50);
    // Offset (200, 100) from the hero, against 2000 for the far one. The two that stand closer are
    // ruled out, one for not being live and the other for its class.
    RecordingNpc* nearOne = npcAt(1200, 100, 70);
    RecordingNpc* dead = npcAt(1000, 0);
    RecordingNpc* other = npcAt(1000, 10);
    for (RecordingNpc* n : {far, nearOne, dead}) n->classMask = 4;
    other->classMask = 6;  // equality, not any bit
    dead->flags &= ~kEntityLive;
    setList(kListNpcs, {far, nearOne, dead, other});
    giveItems({{10, 20, 30}, {-500, 40, 100}});

    marker(0, 1, 4, 0, 3);
    ObjectiveMarker& item = marker(1, 0, 0, 1, 5);
    item.heightOffset = 60;
    marker(2, 1, 8, 0, 4);  // a class with no live member
    level().trackObjectives();
    ASSERT_EQ(level().objectiveTargetCount, 2);
    EXPECT_EQ(level().objectiveTargetPoints[0].x, 1200);
    EXPECT_EQ(level().objectiveTargetPoints[0].y, 100);
    // The point is raised 220 above the target. An item's marker adds its own offset too: 100 + 60
    // + 220 = 380.
    EXPECT_EQ(level().objectiveTargetPoints[0].z, 70 + 220);
    EXPECT_EQ(level().objectiveTargetKinds[0], 3);
    EXPECT_EQ(level().objectiveTargetAge[0], 1);
    EXPECT_EQ(level().objectiveMarkers[0].currentX, 1200);
    EXPECT_EQ(level().objectiveTargetPoints[1].x, -500);
    EXPECT_EQ(level().objectiveTargetPoints[1].z, 100 + 60 + 220);
    EXPECT_EQ(level().objectiveTargetKinds[1], 5);
    // A marker that finds nothing neither ages nor leaves a gap in the target list.
    EXPECT_EQ(level().objectiveMarkers[2].age, 0);
    EXPECT_EQ(level().objectiveArrowPhase, 0) << "two targets: the arrow stands still";

    // An item the level does not have marks nothing.
    item.targetItem = 7;
    level().trackObjectives();
    EXPECT_EQ(level().objectiveTargetCount, 1);
}

TEST_F(ObjectivesTest, ArrowPhaseStepsWhileOneTargetExists) {
    giveItems({{0, 500, 0}});
    marker(0, 0, 0, 0, 1);
    for (int i = 1; i <= 8; i++) {
        level().trackObjectives();
        // Eight steps of 512 make 4096, a full turn, so the eighth wraps to 0. The target's age
        // goes on counting.
        EXPECT_EQ(level().objectiveArrowPhase, i < 8 ? 512 * i : 0) << i;
    }
    EXPECT_EQ(level().objectiveTargetAge[0], 8);
}

TEST_F(ObjectivesTest, TargetsOffTheScreenAreHeldAtItsEdge) {
    // The points are set directly, so the projection is checked without the tracking.
    level().objectiveTargetCount = 3;
    level().objectiveTargetPoints[0] = Vec3{0, 1000, 0};       // straight ahead
    level().objectiveTargetPoints[1] = Vec3{-5000, 1000, 0};   // far to the left
    level().objectiveTargetPoints[2] = Vec3{0, 1000, 5000};    // far above
    for (int i = 0; i < 3; i++) level().objectiveTargetKinds[i] = 2;
    level().projectObjectives();
    EXPECT_EQ(level().objectiveTargetScreen[0][0], 200);
    EXPECT_EQ(level().objectiveTargetScreen[0][1], 120);
    EXPECT_EQ(level().objectiveTargetFlags[0], 2);
    // The screen is 400 by 240 with its middle at (200, 120). Targets beyond it stop 10 from the
    // left edge and 15 from the top, and 0x8000 is added to their kind.
    EXPECT_EQ(level().objectiveTargetScreen[1][0], 10);
    EXPECT_EQ(level().objectiveTargetFlags[1], 2 | 0x8000);
    EXPECT_EQ(level().objectiveTargetScreen[2][1], 15);
    EXPECT_EQ(level().objectiveTargetFlags[2], 2 | 0x8000);
}

// The prompt needs both an attacking state and a class that can be countered. Its limits are
// inclusive: 180 in height and 200 in distance still show it, 181 or 201 do not.
TEST_F(ObjectivesTest, CounterPromptShowsOverAttackers) {
    struct Case {
        int32_t state, classMask;
        int32_t dz, x;  // the attacker's height and x against the hero's
        bool visible;
        int icon;
    } cases[] = {
        {42, 0x10, 0, 0, true, 14},   {86, 0x400, 0, 0, true, 14}, {79, 0x20, 0, 0, true, 16},
        {42, 0x08, 0, 0, false, 0},   {46, 0x10, 180, 200, true, 14}, {46, 0x10, 181, 0, false, 0},
        {46, 0x10, 0, 201, false, 0}, {1, 0x10, 0, 0, false, 0},
    };
    hero->y = 1000;  // level with the attackers
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.classMask << " " << c.dz << " " << c.x);
        RecordingNpc* npc = npcAt(c.x, 1000, c.dz);
        npc->classMask = c.classMask;
        npc->state = c.state;
        setList(kListNpcs, {npc});
        level().counterPrompt = CounterPrompt{};
        // A leftover count, to show that these attack states set it back to 0.
        level().counterPrompt.blink = 7;
        level().projectObjectives();
        EXPECT_EQ(level().counterPrompt.visible != 0, c.visible);
        if (!c.visible) continue;
        EXPECT_EQ(level().counterPrompt.icon, c.icon);
        EXPECT_EQ(level().counterPrompt.blink, 0);
        int32_t sx = 0, sy = 0;
        // The expected place comes from the renderer itself, for a point 279 above the attacker's
        // feet.
        renderer->worldToScreen(npc->x, npc->y, npc->z + 279, &sx, &sy);
        EXPECT_EQ(level().counterPrompt.x, sx);
        EXPECT_EQ(level().counterPrompt.y, sy);
    }
}

// In state 94 the prompt depends on how far the swing has run. It stays away until 6144, three
// quarters of 8192, shows steadily until 7168, seven eighths, and blinks after that.
TEST_F(ObjectivesTest, SwingPromptWaitsThenShowsThenBlinks) {
    // Nine frames: the swing's length is 8 frames, 8192.
    std::unique_ptr<LoadedModel> model = load(animatedModel(9));
    ASSERT_NE(model->model, nullptr);
    RecordingNpc* npc = npcAt(0, 1000, 0);
    npc->classMask = 0x10;
    npc->state = 94;
    npc->animation = createAnimationPlayer(model->model);
    ASSERT_NE(npc->animation, nullptr);
    // The player is made from the model, which therefore has to stay in scope until the end of the
    // test.
    npc->animation->setAnimation(0, 1, 0);
    setList(kListNpcs, {npc});
    CounterPrompt& p = level().counterPrompt;
    const struct {
        int32_t time;
        bool visible;
        int blink;
    } steps[] = {
        {0, false, 0},    {6143, false, 0}, {6144, true, 1}, {7167, true, 1},
        {7168, false, 2}, {7200, true, 3},  {7300, true, 4}, {7400, false, 5},
    };
    // Set to a value that is not 0, so the first step shows that the count is cleared before the
    // window opens.
    p.blink = 9;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.time);
        npc->animation->time = s.time;
        // Taken back before each call, so a prompt found visible was shown by this step. While
        // blinking it is hidden on counts 2 and 5 and shown on 3 and 4.
        p.visible = 0;
        level().projectObjectives();
        EXPECT_EQ(p.visible != 0, s.visible);
        EXPECT_EQ(p.blink, s.blink);
        if (s.visible) {
            EXPECT_EQ(p.icon, 14);
        }
    }
    // Held to the old screen's corner.
    npc->x = -20000;
    // Between 6144 and 7168, where the prompt shows steadily. The attacker is far to the side, so
    // the x is held to the range 0 to 255.
    npc->animation->time = 7000;
    level().projectObjectives();
    EXPECT_EQ(p.x, 0);
    npc->state = 88;
    npc->x = 20000;
    level().projectObjectives();
    EXPECT_EQ(p.x, 255);
    EXPECT_EQ(p.icon, 16);
}

}  // namespace
