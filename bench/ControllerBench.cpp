// The behaviour controllers' pass of one level: 200 characters patrolling a
// ring of 20 nodes, each under its own patrol, and a full combat group of
// sixteen sword guards around the hero, for 200 ticks. Only the pass is
// timed; the characters think between the passes with the clock stopped,
// so that the patrols and the group meet their members in every state they
// walk through. Every run starts from the same placing.
#include "actors/controllers/CombatGroupController.h"
#include "actors/controllers/PatrolController.h"
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/files/BoundedReader.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"
#include "tests/support/RenderScenes.h"
#include "tools/formats/LevelDataWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kPatrollers = 200;
constexpr int32_t kNodes = 20;
constexpr int32_t kGroup = kControllerMemberLimit;
constexpr int32_t kTicks = 200;
constexpr int32_t kRingRadius = 1200;

struct World {
    Level* level = nullptr;
    std::vector<Npc*> patrollers, group;
    std::vector<uint16_t> frame = std::vector<uint16_t>(400 * 240);
};

// A ring of route nodes around the origin, each with ten waypoints and
// linked to both neighbours.
LevelDataFile ringOfNodes() {
    LevelDataFile file;
    file.scripts.push_back({0, 0, 0, -1, {}});
    for (int32_t n = 0; n < kNodes; n++) {
        LevelDataFile::Item node;
        node.type = 0;
        node.x = static_cast<int16_t>(static_cast<int64_t>(kRingRadius) * sinFixed(n * 4096 / kNodes) >> 12);
        node.y = static_cast<int16_t>(-(static_cast<int64_t>(kRingRadius) * cosFixed(n * 4096 / kNodes) >> 12));
        node.listB = {static_cast<int16_t>((n + kNodes - 1) % kNodes), static_cast<int16_t>((n + 1) % kNodes)};
        for (int32_t w = 0; w < 10; w++)
            node.waypoints.push_back({0, static_cast<int16_t>(node.x + w * 12 - 54), node.y, 0});
        file.items.push_back(node);
    }
    return file;
}

// Puts everyone back where the run starts: the patrollers at a node of
// their own, the group in a circle of 3 m around the hero.
void place(World& w) {
    Level& level = *w.level;
    Hero& hero = *level.hero;
    hero.x = hero.y = hero.z = 0;
    hero.physPosition = Vec3{};
    hero.state = 0;
    hero.onGroundByte = 1;
    hero.opponent = nullptr;
    for (int32_t i = 0; i < kPatrollers; i++) {
        Npc& npc = *w.patrollers[i];
        const LevelItem& node = level.levelData.items[i % kNodes];
        npc.flags |= kEntityLive;
        npc.x = node.x;
        npc.y = node.y;
        npc.z = 0;
        npc.heading = i * 409;
        npc.health = npc.maxHealth();
        npc.awareness = 0;
        npc.orderHeld = 0;
        npc.nearHero = 1;
        if (!npc.controller || npc.controller->kind() != kControllerPatrol) npc.setController(kControllerPatrol);
        if (!npc.controller) std::abort();
        static_cast<PatrolController*>(npc.controller)->mode = kPatrolAtNode;
        npc.enterState(kNpcIdle, 1);
    }
    for (int32_t i = 0; i < kGroup; i++) {
        Npc& npc = *w.group[i];
        npc.flags |= kEntityLive;
        npc.x = static_cast<int32_t>(300 * static_cast<int64_t>(sinFixed(i * 256)) >> 12);
        npc.y = static_cast<int32_t>(-(300 * static_cast<int64_t>(cosFixed(i * 256))) >> 12);
        npc.z = 0;
        npc.heading = (i * 256 + 2048) & 4095;  // facing the hero
        npc.health = npc.maxHealth();
        npc.weaponDrawn = 0;
        npc.orderHeld = 0;
        npc.opponent = nullptr;
        npc.nearHero = 1;
        npc.enterState(kNpcIdle, 1);
        if (!npc.controller || npc.controller->kind() != kControllerCombatGroup)
            npc.setController(kControllerCombatGroup);
    }
    CombatGroupController* group = getCombatGroupController();
    if (!group || group->memberCount != kGroup) std::abort();
    for (AlertMemberSlot& slot : group->slots) {
        slot.unseenTicks = slot.giveUpCountdown = 0;
        slot.giveUp = 0;
        slot.engaged = 1;
    }
    gGame->randomSeed = 5000;
}

World* buildWorld() {
    World* w = new World;
    w->level = startPlayBenchGame(w->frame.data()).level;
    std::vector<ObjectLibraryItem> items{{0, benchBodyModel(460)}};
    for (uint16_t id : {17, 42, 79, 146, 147, 148}) items.push_back({id, stillKeyframeModel()});
    openBenchFloor(*w->level, items);
    const Bytes bytes = levelDataBytes(ringOfNodes());
    BoundedReader in(bytes.data(), bytes.size());
    if (w->level->levelData.read(in) != 0) std::abort();

    std::vector<Npc*> crowd = makeBenchCrowd(*w->level, kPatrollers + kGroup);
    for (int32_t i = 0; i < kPatrollers + kGroup; i++) {
        Npc* npc = crowd[i];
        npc->level = w->level;
        npc->navItem = npc->navNextItem = npc->navWaypoint = -1;
        // Sword guards, civilians and provokable guards walk the ring.
        const int32_t type = i >= kPatrollers ? 0 : i % 4 == 0 ? 2 : i % 4 == 1 ? 12 : 0;
        if (npc->setup(type, i % 4) != 0) std::abort();
        if (i < kPatrollers) {
            npc->claimWaypoint(i % kNodes);
            w->patrollers.push_back(npc);
        } else {
            w->group.push_back(npc);
        }
    }
    return w;
}

World& world() {
    static World* w = buildWorld();
    return *w;
}

void BM_ControllerPassOfTwoHundredPatrolsAndAFullCombatGroup(benchmark::State& state) {
    World& w = world();
    int64_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        place(w);
        state.ResumeTiming();
        for (int32_t t = 0; t < kTicks; t++) {
            w.level->updateControllers(false);
            passes++;
            state.PauseTiming();
            w.level->alarm->count = 0;
            for (Npc* npc : w.patrollers)
                if (npc->isLive()) npc->update();
            for (Npc* npc : w.group)
                if (npc->isLive()) npc->update();
            state.ResumeTiming();
        }
    }
    const CombatGroupController* group = getCombatGroupController();
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["group"] = group ? group->memberCount : 0;
}

}  // namespace

BENCHMARK(BM_ControllerPassOfTwoHundredPatrolsAndAFullCombatGroup)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
