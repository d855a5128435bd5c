// The town's people of the sample levels as the hero meets them: the guard
// and the townsman, the patrols, the crowd, the thrower, the guard down the
// beam and the sword that fells him, and the archer on the north wall.
#include "tools/sampledata/SampleCharacters.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleCrowd.h"

#include "actors/controllers/AreaController.h"
#include "actors/controllers/BehaviourController.h"
#include "actors/controllers/CombatGroupController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/Character.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroActionRows.h"
#include "characters/hero/HeroState.h"
#include "core/SharedRuntime.h"
#include "graphics/Renderer.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"
#include "level/collision/CollisionWorld.h"
#include "tests/tools/SamplePlayTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The play fixture under this file's name, which a filter by it finds.
class SampleNpcsTest : public SamplePlayTest {};

// Level 1's guard and townsman stand in the square's east half, set up
// with their looks, bodies and the guard's sword. Far from the hero along
// x they hold still in the state they were made in; when he comes over
// they think: they take up their stand and its animation plays, and when
// he leaves they hold still again. A frame of the two ahead of him is left
// in sample_play_characters.bmp.
TEST_F(SampleNpcsTest, TheGuardAndTheTownsmanThinkWhenTheHeroComesNear) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* guard = npcPlacedAt(kSquareGuardX, kSquareGuardY);
    Npc* civilian = npcPlacedAt(kSquareCivilianX, kSquareCivilianY);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(civilian, nullptr);
    struct Expected {
        Npc* npc;
        int32_t type, kind, look;
    };
    const Expected both[] = {{guard, kSquareGuardType, kNpcSwordGuard, 1}, {civilian, kSquareCivilianType, kNpcCivilian, 3}};
    for (const Expected& e : both) {
        SCOPED_TRACE(e.type);
        EXPECT_TRUE(e.npc->isLive());
        EXPECT_EQ(e.npc->npcType, e.type);
        EXPECT_EQ(e.npc->classMask, e.kind);
        EXPECT_EQ(e.npc->variant, e.look);
        EXPECT_GT(e.npc->meshCount, 0);
        EXPECT_GT(e.npc->health, 0);
        EXPECT_NE(e.npc->controller, nullptr);
        // Far from the hero's start: made, and still.
        EXPECT_EQ(e.npc->nearHero, 0);
        EXPECT_EQ(e.npc->state, kNpcCreated);
    }
    EXPECT_EQ(guard->attachmentCount, kNpcAttachmentSlots);
    EXPECT_EQ(civilian->variant, 3);

    // He comes over, south of both, and faces north along their line.
    teleportHero(3500, 150, 0);
    ASSERT_FALSE(HasFatalFailure());
    // The frame's drawing finds them near; the next tick they think.
    playFrame();
    playFrame();
    std::vector<int32_t> times;
    for (const Expected& e : both) {
        EXPECT_EQ(e.npc->nearHero, 1);
        EXPECT_NE(e.npc->state, kNpcCreated) << e.type;
        EXPECT_FALSE(isDeadOrDyingState(e.npc->state)) << e.type;
        ASSERT_NE(e.npc->animation, nullptr);
        times.push_back(e.npc->animation->time);
    }
    for (int f = 0; f < 20; f++) playFrame();
    saveDisplay("sample_play_characters.bmp");
    for (size_t i = 0; i < 2; i++) EXPECT_NE(both[i].npc->animation->time, times[i]) << both[i].type;

    // He goes back west: they hold still where they are.
    teleportHero(1000, 1300, 0);
    ASSERT_FALSE(HasFatalFailure());
    playFrame();
    times.clear();
    std::vector<int32_t> states;
    for (const Expected& e : both) {
        EXPECT_EQ(e.npc->nearHero, 0);
        times.push_back(e.npc->animation->time);
        states.push_back(e.npc->state);
    }
    for (int f = 0; f < 10; f++) playFrame();
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(both[i].npc->animation->time, times[i]) << both[i].type;
        EXPECT_EQ(both[i].npc->state, states[i]) << both[i].type;
    }
}

// Level 1's two sword guards walk their route: each comes to the far end,
// waits and plays the route's animation. A guard who sees the hero draw
// his sword calls the combat group, which gathers and draws (the frame is
// left in sample_play_guard_draws.bmp); with the hero out of sight, after
// 121 ticks unseen the guard walks home and patrols again, unaware.
TEST_F(SampleNpcsTest, TheGuardsPatrolFightTheHeroTheySeeAndWalkHomeWhenHeHides) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* guards[] = {npcPlacedAt(kSquareGuardX, kSquareGuardY), npcPlacedAt(kRouteNodeX, kRouteNodeY)};
    for (Npc* guard : guards) {
        ASSERT_NE(guard, nullptr);
        EXPECT_EQ(guard->classMask, kNpcSwordGuard);
        ASSERT_NE(guard->controller, nullptr);
        EXPECT_EQ(guard->controller->kind(), kControllerPatrol);
    }
    // Near enough for them to think, and out of their sight.
    teleportHero(3100, 300, 0);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t startY[] = {guards[0]->y, guards[1]->y};
    bool waited[] = {false, false}, swapped[] = {false, false};
    for (int f = 0; f < 900 && !(waited[0] && waited[1] && swapped[0] && swapped[1]); f++) {
        playFrame();
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(guards[i]->controller->kind(), kControllerPatrol);
            waited[i] = waited[i] || guards[i]->state == kNpcScriptedWait;
            swapped[i] = swapped[i] || std::abs(guards[i]->y - startY[i]) > 300;
        }
    }
    for (int i = 0; i < 2; i++) {
        EXPECT_TRUE(swapped[i]) << i << " walks the route";
        EXPECT_TRUE(waited[i]) << i << " waits at its end";
    }

    // He stands where the first guard looks as the guard walks.
    Npc* guard = guards[0];
    for (int f = 0; f < 600 && guard->state != kNpcWalk; f++) {
        playFrame();
    }
    ASSERT_EQ(guard->state, kNpcWalk);
    bool placed = false;
    for (int32_t a = 0; a < 4096 && !placed; a += 256) {
        const int32_t px = guard->x + static_cast<int32_t>(250 * std::sin(a * 3.14159265 / 2048));
        const int32_t py = guard->y + static_cast<int32_t>(250 * std::cos(a * 3.14159265 / 2048));
        if (guard->perceive(px, py, guard->z, 0) != 1) continue;
        teleportHero(px, py, guard->z);
        placed = true;
    }
    ASSERT_TRUE(placed);
    // He draws his sword in the guard's sight and steps toward him.
    gGame->keyDownEvents |= ActionButtonTable[kRowSword];
    bool grouped = false, drawn = false;
    for (int f = 0; f < 300 && !(grouped && drawn); f++) {
        if (f == 10) keyDown(kRightKey);
        if (f == 14) keyUp(kRightKey);
        playFrame();
        grouped = guard->controller && guard->controller->kind() == kControllerCombatGroup;
        drawn = grouped && guard->weaponDrawn;
    }
    EXPECT_TRUE(grouped) << "the guard who sees him calls the group";
    EXPECT_TRUE(drawn) << "and draws";
    saveDisplay("sample_play_guard_draws.bmp");

    // Up on a roof beyond the north wall he is out of their sight: 121 ticks
    // unseen send the guard home, and there he patrols again, unaware.
    teleportHero(3650, 5175, 560);
    ASSERT_FALSE(HasFatalFailure());
    int32_t unseen = 0;
    for (int f = 0; f < 1500 && guard->controller && guard->controller->kind() == kControllerCombatGroup; f++) {
        auto* group = static_cast<CombatGroupController*>(guard->controller);
        const int32_t i = group->indexOf(guard);
        if (i >= 0) unseen = std::max(unseen, group->slots[i].unseenTicks);
        playFrame();
    }
    ASSERT_NE(guard->controller, nullptr);
    EXPECT_EQ(guard->controller->kind(), kControllerPatrol);
    EXPECT_GT(unseen, 120) << "it gives up only once it has missed him 121 ticks";
    EXPECT_EQ(guard->awareness, 0);
    const int32_t x = guard->x, y = guard->y;
    bool moved = false;
    for (int f = 0; f < 900 && !moved; f++) {
        playFrame();
        moved = std::abs(guard->x - x) + std::abs(guard->y - y) > 100;
    }
    EXPECT_TRUE(moved) << "it patrols again";
    EXPECT_EQ(guard->controller->kind(), kControllerPatrol);
}

// Level 1's crowd: three townsfolk stand on their patrols until the hero
// steps into the gathering zone; then they run to the area's spots and, on
// them, gesture at him, facing his way (the frame is left in
// sample_play_crowd.bmp). In the second zone the crowd disperses: they are
// back on their patrols at once and walk home to where they stood.
TEST_F(SampleNpcsTest, TheCrowdGathersAtItsSpotsGesturesAtTheHeroAndDispersesAgain) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* people[3];
    for (int i = 0; i < 3; i++) {
        people[i] = npcPlacedAt(kCrowdX[i], kCrowdY[i]);
        ASSERT_NE(people[i], nullptr) << i;
        EXPECT_EQ(people[i]->classMask, kNpcCivilian);
        ASSERT_NE(people[i]->controller, nullptr);
        EXPECT_EQ(people[i]->controller->kind(), kControllerPatrol);
    }
    AreaController* area = nullptr;
    for (int32_t i = 0; i < level().areaControllerCount; i++) {
        const LevelItem* it = level().areaControllers[i]->item();
        if (it && it->x == kCrowdAreaX && it->y == kCrowdAreaY) area = level().areaControllers[i];
    }
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->kind(), kControllerAreaReact);
    EXPECT_EQ(area->slotCount, 3);
    // Near them, in neither zone: they keep to their patrols.
    teleportHero(kGatherZoneX + 500, kGatherZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 20; f++) playFrame();
    EXPECT_EQ(area->mode, kAreaDispersed);
    for (Npc* npc : people) EXPECT_EQ(npc->controller->kind(), kControllerPatrol);

    teleportHero(kGatherZoneX, kGatherZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    const auto onSpot = [&](int i) {
        const int64_t dx = people[i]->x - (kCrowdAreaX + kCrowdSpotDx[i]);
        const int64_t dy = people[i]->y - (kCrowdAreaY + kCrowdSpotDy[i]);
        return dx * dx + dy * dy <= 30 * 30;
    };
    const auto gesturing = [&](const Npc* npc) {
        const int32_t id = npc->currentAnimationId();
        return npc->state == kNpcScriptedAnimation && (id == 56 || id == 57);
    };
    bool ran[3] = {}, all = false;
    for (int f = 0; f < 300 && !all; f++) {
        playFrame();
        all = true;
        for (int i = 0; i < 3; i++) {
            ran[i] = ran[i] || people[i]->state == kNpcRun;
            all = all && onSpot(i) && gesturing(people[i]);
        }
    }
    EXPECT_EQ(area->mode, kAreaGatheredAll);
    EXPECT_EQ(area->memberCount, 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(people[i]->controller, area);
        EXPECT_TRUE(ran[i]) << "it runs to its spot";
        EXPECT_TRUE(onSpot(i));
        EXPECT_TRUE(gesturing(people[i]));
        // It faces the hero's side: he lies ahead of it.
        const int64_t ahead = static_cast<int64_t>(sinFixed(people[i]->heading)) * (hero()->x - people[i]->x) -
                              static_cast<int64_t>(cosFixed(people[i]->heading)) * (hero()->y - people[i]->y);
        EXPECT_GT(ahead, 0);
    }
    for (int f = 0; f < 6; f++) playFrame();
    saveDisplay("sample_play_crowd.bmp");

    // The second zone disperses them: back to their patrols, home again.
    teleportHero(kDisperseZoneX, kDisperseZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    playFrame();
    EXPECT_EQ(area->mode, kAreaDispersed);
    EXPECT_EQ(area->memberCount, 0);
    for (Npc* npc : people) {
        ASSERT_NE(npc->controller, nullptr);
        EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
        EXPECT_FALSE(gesturing(npc));
    }
    bool home = false;
    for (int f = 0; f < 400 && !home; f++) {
        playFrame();
        home = true;
        for (int i = 0; i < 3; i++) {
            const int64_t dx = people[i]->x - kCrowdX[i], dy = people[i]->y - kCrowdY[i];
            home = home && dx * dx + dy * dy <= 50 * 50;
        }
    }
    EXPECT_TRUE(home) << "they walk back to where they stood";
    for (Npc* npc : people) EXPECT_EQ(npc->controller->kind(), kControllerPatrol);
}

// The thrower west of the way: the hero comes from the square's south side
// and runs north at it. While he is 9 m away or more it runs at him; from
// 7 to 9 m it stands, takes a projectile into its hand and throws it at
// him. The throw is left in sample_play_thrower.bmp.
TEST_F(SampleNpcsTest, TheThrowerRunsAtTheHeroFromAfarAndThrowsFromSevenToNineMetres) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* thrower = npcPlacedAt(kThrowerX, kThrowerY);
    ASSERT_NE(thrower, nullptr);
    EXPECT_EQ(thrower->classMask, kNpcThrower);
    EXPECT_GT(thrower->meshCount, 0);
    ASSERT_NE(thrower->controller, nullptr);
    EXPECT_EQ(thrower->controller->kind(), kControllerThrower);
    EXPECT_EQ(thrower->z, 0) << "on the square";
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    auto apart = [&] {
        const double dx = h->x - thrower->x, dy = h->y - thrower->y;
        return std::sqrt(dx * dx + dy * dy);
    };
    teleportHero(kThrowerX, 200, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 3; f++) playFrame();
    // He runs north until he is 11 m away, and stops.
    bool ranAtHim = false;
    const int32_t startY = thrower->y;
    keyDown(kUpKey);
    for (int f = 0; f < 200 && apart() > 1100; f++) {
        playFrame();
        ranAtHim = ranAtHim || (thrower->state == kNpcRun && apart() >= 900 && thrower->moveTarget.y < startY);
    }
    keyUp(kUpKey);
    EXPECT_LE(apart(), 1100);
    EXPECT_TRUE(ranAtHim) << "it runs at him while he is far";
    // It comes on until it stands within throwing range, takes one into
    // its hand and throws it at him.
    bool held = false, thrown = false;
    double heldAt = 0;
    for (int f = 0; f < 300 && !thrown; f++) {
        Entity* inHand = thrower->heldObject;
        playFrame();
        if (thrower->state == kNpcHoldProjectile && thrower->heldObject && !held) {
            held = true;
            heldAt = apart();
        }
        thrown = held && inHand && !thrower->heldObject && inHand->isLive();
        if (thrown) saveDisplay("sample_play_thrower.bmp");
    }
    EXPECT_TRUE(held) << "it takes a projectile";
    EXPECT_GE(heldAt, 698) << "from 7 m on";
    EXPECT_LT(heldAt, 900) << "within 9 m";
    EXPECT_TRUE(thrown) << "and throws it";
    EXPECT_EQ(thrower->controller->kind(), kControllerThrower);
}

// The 6 key: it draws the hero's sword, and with the sword drawn it strikes.
constexpr uint32_t kSwordKey = 0x36;
// The arrows: the level's second spare group of props.
constexpr int32_t kArrowGroup = 1;

// The first flying arrow of the level's arrow group, or null.
Prop* flyingArrow(Level& level) {
    const SparePropGroup& arrows = level.spareProps[kArrowGroup];
    Entity** props = level.lists[kListProps];
    for (int32_t k = 0; props && k < arrows.count; k++) {
        Entity* e = props[arrows.first + k];
        if (e && (e->flags & kEntityLive)) return static_cast<Prop*>(e);
    }
    return nullptr;
}

// Once the hero has walked into the watch zone east of the guard down the
// beam, the guard watches him: the hero walks on into his sight, and the
// guard, growing suspicious, looks round and, still seeing him, calls the
// combat group. The hero draws with the sword key and waits; the guard
// draws, comes over and strikes first. Then the hero answers with the
// sword key as a player would, until the guard falls, dies and fades from
// the square. A frame of the fight is left in sample_play_guard_fight.bmp.
TEST_F(SampleNpcsTest, TheBeamGuardNoticesTheHeroWalkingInAndFallsToHisSword) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* guard = sampleGuard();
    ASSERT_NE(guard, nullptr);
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(guard->hearingRule, 0);
    teleportHero(kGuardWatchZoneX, kGuardWatchZoneY, 0);
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < 3; f++) playFrame();
    EXPECT_EQ(guard->hearingRule, kGuardWatchHearingRule);
    EXPECT_EQ(guard->perceive(h->x, h->y, h->z, 0), 0) << "out of his sight yet";

    // North-west, walking, toward him.
    keyDown(kWalkKey);
    keyDown(kLeftKey);
    keyDown(kUpKey);
    bool suspicious = false, walkedInSight = true;
    int f = 0;
    for (; f < 200 && !(guard->controller && guard->controller->kind() == kControllerCombatGroup); f++) {
        playFrame();
        if (f > 5 && h->state != HeroWalk) walkedInSight = false;
        if (guard->awareness == 1 && !suspicious) {
            suspicious = true;
            EXPECT_EQ(guard->perceive(h->x, h->y, h->z, 0), 1) << "he sees him";
            EXPECT_EQ(guard->state, kNpcLookAround);
        }
    }
    keyUp(kLeftKey);
    keyUp(kUpKey);
    keyUp(kWalkKey);
    EXPECT_TRUE(suspicious);
    EXPECT_TRUE(walkedInSight) << "the hero only walked";
    ASSERT_NE(guard->controller, nullptr);
    ASSERT_EQ(guard->controller->kind(), kControllerCombatGroup) << f;
    EXPECT_EQ(guard->awareness, 2);

    // The hero draws and stands; the guard draws and strikes first.
    playFrame();
    tapKey(kSwordKey, 1);
    bool guardDrew = false;
    for (f = 0; f < 300 && guard->state != kNpcPairedMove; f++) {
        playFrame();
        guardDrew = guardDrew || guard->state == kNpcDrawingSword;
    }
    EXPECT_TRUE(h->weaponDrawn);
    EXPECT_TRUE(guardDrew);
    ASSERT_EQ(guard->state, kNpcPairedMove) << "the guard attacks";
    EXPECT_EQ(h->opponent, guard);
    const int32_t before = h->health;
    for (f = 0; f < 30 && guard->state == kNpcPairedMove; f++) playFrame();
    EXPECT_EQ(h->health, before - 10) << "his first move's hit";

    // The hero's strokes, a press every six ticks, until the guard falls.
    int32_t hits = 0, lastHealth = guard->health;
    bool saved = false;
    for (f = 0; f < 600 && guard->health > 0; f++) {
        if (f % 6 == 0) keyDown(kSwordKey);
        if (f % 6 == 1) keyUp(kSwordKey);
        playFrame();
        if (guard->health < lastHealth) hits++;
        lastHealth = guard->health;
        if (!saved && guard->state == kNpcHitReaction && h->state == HeroFightFirstMove && hits > 0) {
            saveDisplay("sample_play_guard_fight.bmp");
            saved = true;
        }
    }
    keyUp(kSwordKey);
    EXPECT_LE(guard->health, 0);
    EXPECT_GT(hits, 2) << "more than a blow or two";
    EXPECT_TRUE(saved);
    EXPECT_TRUE(isDeadOrDyingState(guard->state));
    EXPECT_GT(h->health, 0);
    for (f = 0; f < 200 && guard->isLive(); f++) playFrame();
    EXPECT_FALSE(guard->isLive()) << "dead and faded";
    EXPECT_EQ(guard->state, kNpcCorpse);
}

// The 9 key: with the sword drawn it swings.
constexpr uint32_t kSwingKey = 0x39;
// The sword's ends: the hand that holds it and the blade's tip.
constexpr int32_t kBladeBase = 1, kBladeTip = 6;
// How far a corner of the trail may lie from the nearest place the blade's
// ends passed through in the swing, in world units.
constexpr int64_t kTrailReach = 2;

// The triangles of one trail mesh as the renderer is handed them, the frame
// still drawn as it is.
struct TrailCapture {
    const Triangle* first = nullptr;
    const Triangle* end = nullptr;
    PolygonFunction draw = nullptr;
    int32_t triangles = 0;
    std::vector<Vec3> corners;
};
TrailCapture gTrailCapture;

void captureTrailTriangle(Renderer& r, Triangle& t) {
    TrailCapture& c = gTrailCapture;
    if (&t >= c.first && &t < c.end) {
        c.triangles++;
        for (const TriangleCorner& corner : t.corners)
            c.corners.push_back(Vec3{corner.vertex->modelX, corner.vertex->modelY, corner.vertex->modelZ});
    }
    c.draw(r, t);
}

// A blade end as the hero holds it now, in world units.
Vec3 bladeEnd(Hero& h, int32_t tag) {
    h.animation->computePose();
    BoneMatrix b{};
    h.animation->tagLocalMatrix(b, 0, tag, 8);
    return h.heldPoint(Vec3{b.m[9] >> 8, b.m[10] >> 8, b.m[11] >> 8});
}

int64_t distanceBetween(const Vec3& a, const Vec3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return static_cast<int64_t>(std::ceil(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

// Beside the guard on the pillar the hero draws (6) and swings (9): in
// every frame of the swing the trail is drawn as one quad a live segment,
// and every corner lies where the blade's ends passed in this swing. A
// second swing elsewhere draws nothing of the first.
TEST_F(SampleNpcsTest, TheSwordTrailStaysOnTheSwordsPath) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->swordTrail, nullptr);
    ASSERT_NE(level().renderer, nullptr);
    Renderer& r = *level().renderer;
    const Triangle* triangles = h->swordTrail->mesh->subMeshes[0];
    gTrailCapture = TrailCapture{};
    gTrailCapture.first = triangles;
    gTrailCapture.end = triangles + h->swordTrail->mesh->triangleCounts[0];
    gTrailCapture.draw = r.primitiveTable[0];
    r.primitiveTable[0] = captureTrailTriangle;

    const struct {
        const char* where;
        int32_t x, y;
    } swings[] = {
        {"on the pillar beside the guard", kSampleGuardX - 200, kSampleGuardY},
        {"in the watch zone", kGuardWatchZoneX, kGuardWatchZoneY},
    };
    for (const auto& swing : swings) {
        SCOPED_TRACE(swing.where);
        teleportHero(swing.x, swing.y, 0);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 10; f++) playFrame();
        if (!h->weaponDrawn) {
            tapKey(kSwordKey, 1);
            for (int f = 0; f < 40; f++) playFrame();
        }
        ASSERT_TRUE(h->weaponDrawn);
        ASSERT_FALSE(h->isAttackAnimationPlaying());
        std::vector<Vec3> path;
        int32_t swingFrames = 0, drawnFrames = 0;
        keyDown(kSwingKey);
        for (int f = 0; f < 60 && (swingFrames == 0 || h->isAttackAnimationPlaying()); f++) {
            gTrailCapture.triangles = 0;
            gTrailCapture.corners.clear();
            playFrame();
            if (f == 0) keyUp(kSwingKey);
            if (!h->isAttackAnimationPlaying()) continue;
            swingFrames++;
            path.push_back(bladeEnd(*h, kBladeBase));
            path.push_back(bladeEnd(*h, kBladeTip));
            EXPECT_EQ(gTrailCapture.triangles, 2 * h->swordTrail->liveSegments) << "frame " << f;
            drawnFrames += gTrailCapture.triangles > 0;
            int64_t farthest = 0;
            for (const Vec3& corner : gTrailCapture.corners) {
                int64_t nearest = INT64_MAX;
                for (const Vec3& p : path) nearest = std::min(nearest, distanceBetween(corner, p));
                farthest = std::max(farthest, nearest);
            }
            EXPECT_LE(farthest, kTrailReach) << "frame " << f;
        }
        EXPECT_GT(swingFrames, 5);
        EXPECT_EQ(drawnFrames, swingFrames - 1) << "every frame after the first";
    }
    r.primitiveTable[0] = gTrailCapture.draw;
}

// The archer on the north wall holds still while the hero is away. Once
// the hero stands on the ground in front of the wall, the archer raises
// his bow from his back to his hand and shoots: the arrow leaves the wall
// above the archer's feet, flies down at the hero and hits him. A frame
// with the arrow in flight is left in sample_play_arrow.bmp.
TEST_F(SampleNpcsTest, TheArcherOnTheNorthWallShootsTheHeroBelow) {
    newGameToLevelOne();
    ASSERT_FALSE(HasFatalFailure());
    Npc* archer = npcPlacedAt(kArcherAreaX, kArcherAreaY);
    ASSERT_NE(archer, nullptr);
    Hero* h = level().hero;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(archer->classMask, kNpcProvokableGuard);
    EXPECT_EQ(archer->y, kArcherY);
    EXPECT_EQ(archer->z, kArcherZ) << "on the wall's top";
    ASSERT_GT(archer->attachmentCount, 0);
    const int32_t onTheBack = archer->attachmentBones[0];
    for (int f = 0; f < 20; f++) playFrame();
    EXPECT_EQ(archer->state, kNpcIdle) << "the hero is far";
    EXPECT_EQ(flyingArrow(level()), nullptr);

    teleportHero(kArcherAreaX, kArcherAreaY, 0);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t before = h->health;
    bool raised = false, inHand = false, saved = false;
    std::vector<Vec3> flight;
    for (int f = 0; f < 150 && h->health == before; f++) {
        playFrame();
        raised = raised || archer->state == kNpcArcherRaise;
        inHand = inHand || archer->attachmentBones[0] != onTheBack;
        if (const Prop* arrow = flyingArrow(level())) {
            flight.push_back(Vec3{arrow->x, arrow->y, arrow->z});
            if (!saved && arrow->y < archer->y) {
                saveDisplay("sample_play_arrow.bmp");
                saved = true;
            }
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(inHand) << "the bow in his hand";
    EXPECT_TRUE(saved);
    ASSERT_FALSE(flight.empty()) << "an arrow flew";
    EXPECT_EQ(flight.front().x, archer->x);
    EXPECT_EQ(flight.front().y, archer->y) << "off the wall";
    EXPECT_GT(flight.front().z, kArcherZ);
    // It leaves on the tick after the shot, then comes down at him.
    for (size_t i = 1; i < flight.size(); i++) {
        EXPECT_LE(flight[i].y, flight[i - 1].y) << "toward the hero";
        EXPECT_LE(flight[i].z, flight[i - 1].z) << "and down";
    }
    ASSERT_GT(flight.size(), 2u);
    EXPECT_LT(flight.back().y, flight.front().y);
    EXPECT_LT(flight.back().z, flight.front().z);
    EXPECT_LT(h->health, before) << "it hit him";
    EXPECT_EQ(flyingArrow(level()), nullptr) << "and is spent";
}

}  // namespace
