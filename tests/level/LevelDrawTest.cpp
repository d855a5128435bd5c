// The level's drawing pass: its order and short path, the characters near
// the hero, the scenery's culling, the entity lists, the health bar, and
// the aiming, segment and trail services.
#include "actors/objects/TreasureChest.h"
#include "core/SharedRuntime.h"
#include "graphics/effects/ParticleEmitter.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/scene/ModelObject.h"
#include "tests/level/LevelDrawFixture.h"

#include <algorithm>

namespace {

// A model object that notes each draw and its visible window.
struct Drawn {
    // Compared by address only, so an entry can be matched to its model without reading it.
    const void* object;
    // The visible window as draw received it, measured along x from the prop's own position.
    int32_t lower, upper;
    uint8_t queueing;  // the renderer's translucent queue at the time
};
// RecordingModel::draw appends here in draw order. A test that draws twice has to clear it in
// between, or the first pass still counts.
inline std::vector<Drawn> gDrawn;

// Its draw only records and does not call the base, so a prop needs no geometry to show that the
// level chose to draw it.
class RecordingModel : public ModelObject {
public:
    explicit RecordingModel(uint16_t id) : ModelObject(id, 0) {}
    void draw(Renderer& renderer, uint32_t, int32_t lower, int32_t upper) override {
        gDrawn.push_back(Drawn{this, lower, upper, renderer.queueTranslucent});
    }
};

// World units are centimetres and the result has 65536 to the metre, so 200 gives 131072. The
// product is taken in 64 bits because 32 would overflow from 32768 units on.
int32_t toFixedY(int32_t worldUnits) { return static_cast<int32_t>(static_cast<int64_t>(worldUnits) * 65536 / 100); }

// It shares gRendered with RecordingNpc, so one sequence holds the order across different entity
// lists.
struct RecordingEntity : Entity {
    void render(Renderer&) override { gRendered.push_back(this); }
};

class LevelDrawTest : public LevelDrawFixture {
protected:
    void SetUp() override {
        LevelDrawFixture::SetUp();
        gDrawn.clear();
    }
    void TearDown() override {
        // The recorded pointers go first, since the base teardown destroys the level.
        gDrawn.clear();
        LevelDrawFixture::TearDown();
    }
    // A recording prop at world x. minX and maxX are offsets from that position: a prop at 3100
    // with minX -150 starts at 2950.
    RecordingModel* prop(uint16_t id, int32_t x, int16_t minX, int16_t maxX) {
        RecordingModel* m = createZeroed<RecordingModel>(id);
        // The matrix keeps its translation in sixteenths of a world unit.
        m->transform.m[9] = x * 16;
        m->fadeLowerX = minX;
        m->fadeUpperX = maxX;
        return m;
    }
    // Meant for a level that has no props yet: the array pointer is overwritten and nothing held
    // before is freed. The pointers are copied in the given order, which is also the order the
    // culling test relies on.
    void setProps(const std::vector<ModelObject*>& props) {
        level().levelProps = allocZeroedArray<ModelObject*>(static_cast<int64_t>(props.size()));
        level().levelPropCount = static_cast<int32_t>(props.size());
        for (size_t i = 0; i < props.size(); i++) level().levelProps[i] = props[i];
    }
    bool drawn(const void* object) const {
        return std::any_of(gDrawn.begin(), gDrawn.end(), [object](const Drawn& d) { return d.object == object; });
    }
    bool rendered(const Entity* e) const { return std::find(gRendered.begin(), gRendered.end(), e) != gRendered.end(); }
    // Item i gets the i-th flags, and entities refer to it through itemIndex. Call freeItems
    // before the test ends.
    void giveItems(std::initializer_list<uint32_t> flags) {
        LevelData& d = level().levelData;
        d.itemCount = static_cast<int32_t>(flags.size());
        d.items = allocZeroedArray<LevelItem>(d.itemCount);
        int i = 0;
        for (uint32_t f : flags) d.items[i++].flags = f;
    }
    // Pointer and count are reset together, so the level's teardown finds no item array and no
    // count that speaks of one.
    void freeItems() {
        freeBlock(level().levelData.items);
        level().levelData.items = nullptr;
        level().levelData.itemCount = 0;
    }
};

TEST_F(LevelDrawTest, ClearsTheFrameAndResetsThePoseCache) {
    // A fill unlike the clear value 0x8000, so a pixel the clear missed would show.
    std::fill(frame.begin(), frame.end(), 0x1234);
    PoseCache& cache = rt().poseCache;
    cache.model = reinterpret_cast<const Model*>(&cache);
    cache.animation = 5;
    cache.time = 77;
    cache.blend = 3;
    cache.previous = 9;
    // A stale count with no quads queued behind it; the pass has to end with the queue at zero.
    level().transparentQueue.count = 40;
    level().draw();
    EXPECT_EQ(at(0, 0), 0x8000);
    EXPECT_EQ(at(399, 239), 0x8000);
    EXPECT_EQ(cache.model, nullptr);
    EXPECT_EQ(cache.animation, -1);
    EXPECT_EQ(cache.time, 0);
    EXPECT_EQ(cache.blend, 0);
    EXPECT_EQ(cache.previous, 9) << "the rest is left";
    EXPECT_EQ(level().transparentQueue.count, 0);
}

TEST_F(LevelDrawTest, WhileTheHeroDiesOnlyHeAndTheOverlaysShow) {
    RecordingNpc* npc = npcAt(0);
    setList(kListNpcs, {npc});
    ParticleEmitter* emitter = createZeroed<ParticleEmitter>(0);
    level().emitters[0][0] = emitter;
    emitter->enabled = 1;
    level().activeEffects[2] = emitter;
    level().objectiveTargetCount = 1;
    level().objectiveTargetPoints[0] = Vec3{0, 1000, 0};
    // A mark that a projection would overwrite, so finding it unchanged means no target was
    // projected.
    level().objectiveTargetScreen[0][0] = -77;
    level().savedCountdown = 5;
    // One draw for each state, so the countdown set to 5 has to end at 2.
    for (int32_t state : {HeroDying, HeroDead, HeroFailed}) {
        hero->state = state;
        level().draw();
    }
    EXPECT_TRUE(gRendered.empty());
    EXPECT_EQ(npc->nearHero, 0);
    EXPECT_EQ(level().objectiveTargetScreen[0][0], -77) << "no projection";
    EXPECT_EQ(emitter->state, kEmitterSpawn) << "the particles wait";
    EXPECT_EQ(level().savedCountdown, 2) << "the notice still counts";

    // The same scene with the hero standing: what was held back above now appears, so its absence
    // was due to his state and not to the setup.
    hero->state = HeroStand;
    level().draw();
    EXPECT_TRUE(rendered(npc));
    EXPECT_EQ(emitter->state, kEmitterRunning);
    EXPECT_NE(level().objectiveTargetScreen[0][0], -77);
}

TEST_F(LevelDrawTest, ParticlesAdvanceOncePerDrawAndFinishedOnesLeaveTheirSlot) {
    ParticleEmitter* done = createZeroed<ParticleEmitter>(0);
    level().emitters[0][1] = done;
    done->enabled = 0;  // its update answers that it finished
    // The slot only refers to the emitter, which emitters[0][1] still holds. That is why it can be
    // read after the slot is emptied.
    level().activeEffects[7] = done;
    level().draw();
    EXPECT_EQ(level().activeEffects[7], nullptr);
    EXPECT_EQ(done->enabled, 0);
}

TEST_F(LevelDrawTest, CharactersWithin1600AlongXAreDrawnByAnimation) {
    hero->x = 5000;
    hero->y = -90000;  // only x counts
    // With the hero at 5000 the reach is inclusive: 3400 and 6600 are still drawn, 3399 and 6601
    // are not.
    struct Case {
        int32_t x;
        bool live;
        int16_t animation;  // -1: no player
        // Seeds the flag to show who writes it: a live character out of reach has its 1 cleared,
        // while one that is not live is passed over and keeps it.
        uint8_t nearBefore;
        bool drawn;
        uint8_t nearAfter;
    } cases[] = {
        {6600, true, 7, 0, true, 1},  {3400, true, 3, 0, true, 1}, {6601, true, 1, 1, false, 0},
        {3399, true, 1, 1, false, 0}, {5000, true, -1, 0, true, 1}, {5000, false, 2, 1, false, 1},
        {5100, true, 3, 0, true, 1},
    };
    std::vector<Entity*> npcs;
    for (const Case& c : cases) {
        RecordingNpc* npc = npcAt(c.x, 0);
        if (!c.live) npc->flags &= ~kEntityLive;
        npc->nearHero = c.nearBefore;
        // A character without a player keeps a null animation; it must still be drawn, and sorts
        // ahead of those that have one.
        if (c.animation >= 0) {
            npc->animation = createZeroed<PlainPlayer>(nullptr);
            npc->animation->animationId = c.animation;
        }
        npcs.push_back(npc);
    }
    setList(kListNpcs, npcs);
    // Called directly instead of through draw, so gRendered holds nothing but the characters.
    level().drawNearNpcs();
    for (size_t i = 0; i < npcs.size(); i++) {
        EXPECT_EQ(static_cast<Npc*>(npcs[i])->nearHero, cases[i].nearAfter) << i;
        EXPECT_EQ(rendered(npcs[i]), cases[i].drawn) << i;
    }
    EXPECT_EQ(level().visibleNpcCount, 4);
    // Ascending animation: none, then 3 and 3, then 7.
    ASSERT_EQ(gRendered.size(), 4u);
    EXPECT_EQ(gRendered[0], npcs[4]);
    EXPECT_EQ(gRendered[3], npcs[0]);
    // Cases 1 and 6 share animation 3 and may come in either order, so only the animation is
    // checked.
    for (int i = 1; i <= 2; i++) EXPECT_EQ(static_cast<const Npc*>(gRendered[i])->animation->animationId, 3);

    // A level's clear lets go of the characters drawn.
    level().clear(false);
    EXPECT_EQ(level().visibleNpcCount, 0);
}

TEST_F(LevelDrawTest, CutsceneDrawsItsLiveActorsOnly) {
    // Far outside the hero's reach, yet drawn because an actor slot names it; unbound, placed at 0
    // with no slot, is left out. In a cutscene the slots decide, not the distance.
    RecordingNpc* bound = npcAt(90000);
    RecordingNpc* gone = npcAt(0);
    gone->flags &= ~kEntityLive;
    RecordingNpc* unbound = npcAt(0);
    setList(kListNpcs, {bound, gone, unbound});
    CutscenePlayer& player = level().cutscenePlayer;
    player.running = 1;
    player.actorCount = 3;
    player.actors[0] = CutsceneActor{bound, 4};
    player.actors[1] = CutsceneActor{gone, 5};
    // A slot with no character bound, which the pass has to step over.
    player.actors[2] = CutsceneActor{nullptr, -1};
    level().draw();
    EXPECT_EQ(gRendered, (std::vector<const Entity*>{bound}));
    EXPECT_EQ(bound->nearHero, 1);
    EXPECT_EQ(unbound->nearHero, 0);
    // A count past the slots is held to them.
    player.actorCount = 1000;
    level().draw();
    player.running = 0;
}

TEST_F(LevelDrawTest, SceneryIsCulledAlongXAroundTheHero) {
    hero->x = 1000;
    RecordingModel* inside = prop(1, 1500, -10, 10);
    RecordingModel* reachingIn = prop(2, 3100, -150, 0);   // 2950 lies inside 3000
    RecordingModel* justOut = prop(3, 3100, -99, 0);       // 3001
    RecordingModel* behind = prop(4, -1100, 0, 99);        // -1001
    RecordingModel* hidden = prop(28, 1000, -10, 10);
    RecordingModel* hiddenInGroup = prop(28, 1000, -10, 10);
    // The bits above the low 16 now hold a group, so the test for model 28 must look at the low
    // half of the word alone.
    hiddenInGroup->idWord |= 5 << 16;
    setProps({inside, reachingIn, justOut, behind, hidden, hiddenInGroup});
    level().draw();
    EXPECT_TRUE(drawn(inside));
    EXPECT_TRUE(drawn(reachingIn));
    EXPECT_FALSE(drawn(justOut));
    EXPECT_FALSE(drawn(behind));
    EXPECT_FALSE(drawn(hidden));
    EXPECT_FALSE(drawn(hiddenInGroup));
    for (const Drawn& d : gDrawn) EXPECT_EQ(d.queueing, 1) << "through the renderer's translucent queue";
    // The redirection lasts only for the scenery and is switched back before the pass returns.
    EXPECT_EQ(renderer->queueTranslucent, 0);
    // The window is 4000 units around the hero, relative to the prop.
    EXPECT_EQ(gDrawn[0].lower, 1000 - 1500 - 2000);
    // The first entry is the prop at 1500, whose window therefore runs from -2500 to 1500.
    EXPECT_EQ(gDrawn[0].upper, 1000 - 1500 + 2000);

    gDrawn.clear();
    level().cutscenePlayer.running = 1;
    level().draw();
    level().cutscenePlayer.running = 0;
    // Six props less the two of model 28: the two culled above are drawn as well, since distance
    // no longer counts.
    EXPECT_EQ(gDrawn.size(), 4u) << "a cutscene draws all but model 28";
    // Equal ends: a cutscene passes no window around the hero.
    for (const Drawn& d : gDrawn) EXPECT_EQ(d.lower, d.upper);
}

TEST_F(LevelDrawTest, EntityListsDrawByTheirRules) {
    // Item 0 is enabled and item 1 disabled; the entities below pick one by index, or -1 for none.
    giveItems({0, kItemDisabled});
    auto entity = [](int32_t item, bool live = true) {
        RecordingEntity* e = createZeroed<RecordingEntity>();
        e->itemIndex = item;
        if (!live) e->flags &= ~kEntityLive;
        return e;
    };
    RecordingEntity* timedOn = entity(0, false);  // lists 4 and 2 ask the item, not the live bit
    // Live, but its item is disabled, which is enough to keep it from being drawn.
    RecordingEntity* timedOff = entity(1);
    RecordingEntity* ropeOn = entity(0);
    RecordingEntity* ropeNoItem = entity(-1);
    RecordingEntity* pendulum = entity(0);
    RecordingEntity* pendulumOff = entity(0, false);
    RecordingEntity* propShown = entity(0);
    // Live and with an enabled item, so being carried by the hero is the only reason the list
    // skips it.
    RecordingEntity* propCarried = entity(0);
    RecordingEntity* propGone = entity(0, false);
    RecordingEntity* obstacle = entity(1, false);  // drawn whatever it is
    setList(kListTimedEntities, {timedOn, timedOff});
    setList(kListRopes, {ropeOn, ropeNoItem});
    setList(kListPendulums, {pendulum, pendulumOff});
    setList(kListProps, {propShown, propCarried, propGone});
    setList(kListStaticObstacles, {obstacle});
    hero->carriedObject = propCarried;
    level().draw();
    hero->carriedObject = nullptr;
    for (const Entity* e : {timedOn, ropeOn, ropeNoItem, pendulum, propShown, obstacle}) EXPECT_TRUE(rendered(e));
    for (const Entity* e : {timedOff, pendulumOff, propCarried, propGone}) EXPECT_FALSE(rendered(e));
    // Props first, obstacles last of the lists; timed entities before ropes.
    const auto pos = [&](const Entity* e) { return std::find(gRendered.begin(), gRendered.end(), e) - gRendered.begin(); };
    EXPECT_LT(pos(propShown), pos(obstacle));
    EXPECT_LT(pos(obstacle), pos(timedOn));
    EXPECT_LT(pos(timedOn), pos(ropeOn));
    EXPECT_LT(pos(ropeOn), pos(pendulum));
    freeItems();
}

TEST_F(LevelDrawTest, ChestsShowTheirMarkerByState) {
    level().treasureChests = allocCounted<TreasureChest>(4);
    level().treasureChestCount = 4;
    const struct {
        uint8_t state, nearTicks;
        bool marker;
    } chests[] = {{kChestIdle, 0, true}, {kChestHeroNear, 2, true}, {kChestHeroNear, 12, true}, {kChestOpen, 0, false}};
    for (int i = 0; i < 4; i++) {
        TreasureChest& c = level().treasureChests[i];
        c.state = chests[i].state;
        c.nearTicks = chests[i].nearTicks;
        c.marker = createZeroed<RecordingModel>(1);
        c.chest = createZeroed<RecordingModel>(2);
    }
    // Stands for no request, so a value found later was asked for by this pass.
    level().promptIconRequested = -1;
    level().drawEntityLists();
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(drawn(level().treasureChests[i].chest)) << i;
        EXPECT_EQ(drawn(level().treasureChests[i].marker), chests[i].marker) << i;
    }
    // A chest with the hero near blinks between the icons every four ticks:
    // the last one asked wins.
    EXPECT_EQ(level().promptIconRequested, 24);
    // Tick 12 fell in the fourth span of four and gave icon 24; tick 3 falls in the first and
    // gives the other one. Chest 1, at tick 2, asks earlier and is overruled both times.
    level().treasureChests[2].nearTicks = 3;
    level().drawEntityLists();
    EXPECT_EQ(level().promptIconRequested, 23);
}

TEST_F(LevelDrawTest, HealthBarFillsByValue) {
    recordSetups();
    const Vec3 point{0, 800, 0};
    // The colour changes at 400 and at 734, so the cases stand on both sides of each limit.
    struct Case {
        int32_t value;
        int fills;  // triangles of the fill colour that reach the setup
        uint8_t r, g, b;
        // The bar is 72 units wide, from -36 to 36, and 1000 fills it. A small value is drawn as
        // at least 50: 25 gives 50 * 72 / 1000 = 3, so the edge is at -33. For 400 it is 28 - 36 =
        // -8.
        int32_t fillRight;  // the bar's right edge in model x
    } cases[] = {
        {0, 0, 200, 0, 0, -36},   {25, 2, 200, 0, 0, 50 * 72 / 1000 - 36}, {399, 2, 200, 0, 0, 399 * 72 / 1000 - 36},
        {400, 2, 150, 200, 0, 400 * 72 / 1000 - 36}, {733, 2, 150, 200, 0, 733 * 72 / 1000 - 36},
        {734, 2, 0, 200, 0, 734 * 72 / 1000 - 36},   {1000, 2, 0, 200, 0, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        gSetupCalls.clear();
        // The bar's geometry is temporary: both live counts have to be back at these values after
        // the call.
        const int32_t vertices = gGame->liveVertexCount, triangles = gGame->liveTriangleCount;
        level().drawHealthBar(point, c.value);
        EXPECT_EQ(gGame->liveVertexCount, vertices);
        EXPECT_EQ(gGame->liveTriangleCount, triangles);
        int fills = 0, frames = 0, right = -1000, left = 1000;
        for (const SetupCall& s : gSetupCalls) {
            EXPECT_EQ(s.kind, 1);
            // Red 170 tells the frame's triangles from the fill's, whose red is 200, 150 or 0.
            if (s.corners[0].r == 170) {
                frames++;
                continue;
            }
            EXPECT_EQ(s.corners[0].r, c.r);
            EXPECT_EQ(s.corners[0].g, c.g);
            EXPECT_EQ(s.corners[0].b, c.b);
            fills++;
            for (const Vertex& v : s.vertices) {
                right = std::max(right, v.screenX);
                left = std::min(left, v.screenX);
            }
        }
        // The filled part's two triangles always reach the setup; at 0 they
        // have no width.
        EXPECT_EQ(fills, 2);
        EXPECT_EQ(frames, 8);
        // At value 0 the triangles collapse to a line, so left and right meet.
        EXPECT_EQ(right > left, c.fills != 0);
        int32_t sx = 0, sy = 0;
        renderer->worldToScreen(point.x + c.fillRight, point.y, point.z - 5, &sx, &sy);
        EXPECT_EQ(right, sx);
    }
}

TEST_F(LevelDrawTest, AimStateFollowsTheRangedWeapon) {
    PlainPlayer* body = createZeroed<PlainPlayer>(nullptr);
    hero->animation = body;
    Character target;
    // Weapon 1 raises the flag, 0 and 5 lower it and drop the lock. Animation 161 drops the lock
    // too, though the flag stays up.
    const struct {
        uint8_t weapon;
        int16_t animation;
        uint8_t flag;
        bool keeps;
    } cases[] = {{1, 5, 1, true}, {1, 161, 1, false}, {0, 5, 0, false}, {5, 5, 0, false}};
    for (const auto& c : cases) {
        hero->weapon = c.weapon;
        body->animationId = c.animation;
        // Set anew for each case, because the one before may have dropped it.
        level().lockedTarget = &target;
        level().updateAimState();
        EXPECT_EQ(level().aimFlag, c.flag) << int(c.weapon);
        EXPECT_EQ(level().lockedTarget == &target, c.keeps) << int(c.weapon) << " " << c.animation;
    }
    // The target lives on this function's stack, so the level must let go of it before the test
    // returns.
    level().lockedTarget = nullptr;
}

TEST_F(LevelDrawTest, SegmentHitsTheBodiesAlongIt) {
    // Three bodies along +y at 2 m, 4 m and 6 m; one 0.3 m to the side.
    RecordingNpc* first = npcAt(0, 200);
    RecordingNpc* second = npcAt(0, 400);
    RecordingNpc* third = npcAt(0, 600);
    RecordingNpc* aside = npcAt(30, 300);
    RecordingNpc* gone = npcAt(0, 100);
    gone->flags &= ~kEntityLive;
    setList(kListNpcs, {third, second, first, gone});
    // The line runs one metre above the ground, at body height.
    const Vec3 p0{0, 0, 0x10000};
    Vec3 p1{0, 10 * 65536, 0x10000};
    Vec3 clip{};
    EXPECT_EQ(level().segmentHitsCharacter(p0, p1, kListNpcs, clip, 0), first) << "the last hit in list order";
    // The body's near face lies 0x4000, or 0.25 m, before its centre: 131072 - 16384 = 114688,
    // which is 1.75 m.
    EXPECT_NEAR(clip.y, toFixedY(200) - 0x4000, 16) << "its entry face";
    // Clipping the end itself keeps the hit nearest the start.
    Entity** list = level().lists[kListNpcs];
    list[0] = first;
    list[1] = third;
    list[2] = second;
    EXPECT_EQ(level().segmentHitsCharacter(p0, p1, kListNpcs, p1, 0), first);
    EXPECT_NEAR(p1.y, toFixedY(200) - 0x4000, 16);

    // setList destroys the bodies it replaces, so first, second, third and gone must not be used
    // from here on.
    setList(kListNpcs, {aside});
    // A fresh end is needed: p1 was clipped to 1.75 m and would stop short of the body at 3 m.
    Vec3 end{0, 10 * 65536, 0x10000};
    // The body is 0.3 m off the line, beyond its 0.25 m half width, so it is missed unless the
    // last argument widens the reach.
    EXPECT_EQ(level().segmentHitsCharacter(p0, end, kListNpcs, clip, 0), nullptr);
    EXPECT_EQ(level().segmentHitsCharacter(p0, end, kListNpcs, clip, 1), aside) << "0.35 m reaches it";
    // Above the head: 1.8 m.
    const Vec3 high0{0, 0, 0x1D000}, high1{0, 10 * 65536, 0x1D000};
    EXPECT_EQ(level().segmentHitsCharacter(high0, high1, kListNpcs, clip, 1), nullptr);
    // The indexes just outside either end of the range, and a list that holds no characters, must
    // all answer null.
    for (int32_t list : {-1, kEntityListCount, static_cast<int>(kListRopes)})
        EXPECT_EQ(level().segmentHitsCharacter(p0, end, list, clip, 1), nullptr) << list;
}

TEST_F(LevelDrawTest, TakeTrailHandsOutTheFirstIdleOne) {
    EXPECT_EQ(level().takeTrail(0, Vec3{}, 1), nullptr) << "no trails made";
    for (int i = 0; i < kLevelTrailCount; i++) {
        level().trails[i] = createZeroed<TrailEffect>(static_cast<int16_t>(0));
        ASSERT_EQ(level().trails[i]->setup(6, 39, 1, 31, 511), 1);
    }
    // With the first trail busy, the search has to pass it and settle on the second.
    level().trails[0]->active = 1;
    TrailEffect* trail = level().takeTrail(1024, Vec3{100, 200, 300}, 3);
    ASSERT_EQ(trail, level().trails[1]);
    EXPECT_EQ(trail->active, 1);
    EXPECT_EQ(trail->colourStyle, 3);
    EXPECT_EQ(trail->offsetX, 0) << "turned by the heading";
    // Heading 1024 is a quarter of the 4096-step turn, which puts the offset of 5 wholly on y.
    EXPECT_EQ(trail->offsetY, 5);
    // Its first cross-section stands at the point.
    EXPECT_EQ(trail->firstPointPending, 0);
    EXPECT_EQ(trail->liveSegments, 0);
    const Vertex& v = trail->mesh->vertexArray()[0];
    EXPECT_EQ(v.modelX, 100);
    // The point's 200 plus the turned offset of 5.
    EXPECT_EQ(v.modelY, 205);
    EXPECT_EQ(v.modelZ, 300);
    // Each call marks its trail active, so the next one moves on to the following slot.
    for (int i = 2; i < kLevelTrailCount; i++) EXPECT_EQ(level().takeTrail(0, Vec3{}, 0), level().trails[i]);
    EXPECT_EQ(level().takeTrail(0, Vec3{}, 0), nullptr) << "all ten busy";
}

}  // namespace
