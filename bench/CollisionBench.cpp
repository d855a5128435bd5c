// Collision queries on a level-sized world and the level data reader.
#include "core/files/BoundedReader.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/LevelDataWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// 50 x 100 cells of 1 m: 10,000 triangles, and `boxes` crates on them.
std::unique_ptr<CollisionWorld> terrainWorld(int boxes) {
    // The block is written to bytes and read back through the loader, so the benchmarks run on a
    // world that load built. A refused block aborts, since timings on an empty world would mean
    // nothing.
    const Bytes bytes = collisionBlockBytes(terrainBlock(50, 100, metres(1), boxes));
    auto world = std::make_unique<CollisionWorld>();
    BoundedReader in(bytes.data(), bytes.size());
    if (world->load(in) != 0) std::abort();
    return world;
}

// The world is built on the first call and shared by later ones. Callers fetch it before their
// timed loop, which keeps the load out of the figures.
CollisionWorld& groundWorld() {
    static std::unique_ptr<CollisionWorld> world = terrainWorld(0);
    return *world;
}

CollisionWorld& crateWorld() {
    static std::unique_ptr<CollisionWorld> world = terrainWorld(500);
    return *world;
}

// A walk of small steps across the terrain, as a running character takes.
std::vector<Vec3> walk() {
    std::vector<Vec3> points;
    int32_t x = metres(2), y = metres(3);
    for (int i = 0; i < 1000; i++) {
        // A step is 1/16 m in x, so 1000 steps cover 62.5 m and the stored x wraps once at 49 m.
        // In y, each hundred steps down by 1/16 m is followed by a hundred up by 1/8 m, a net gain
        // of 6.25 m in 200 steps.
        x += metres(1) / 16;
        y += (i / 100) % 2 ? metres(1) / 8 : -metres(1) / 16;
        points.push_back({x % metres(49), (y % metres(98)) + metres(1), metres(3)});
    }
    return points;
}

void groundWalk(benchmark::State& state, bool withHint) {
    CollisionWorld& world = groundWorld();
    const std::vector<Vec3> points = walk();
    int64_t found = 0;
    for (auto _ : state) {
        // Each pass starts without a hint, as after a level load.
        CollisionHit hit{};
        for (const Vec3& p : points) {
            // The same hit takes the answer and, with the hint on, goes back in as the hint, so
            // each query is handed the result of the point before it. The order of the points
            // therefore matters.
            world.groundHeight(hit, p.x, p.y, p.z, withHint ? &hit : nullptr);
            found += hit.kind;
        }
        benchmark::DoNotOptimize(hit);
    }
    if (found == 0) state.SkipWithError("the walk found no ground");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void BM_GroundHeightWithHint(benchmark::State& state) { groundWalk(state, true); }
void BM_GroundHeightWithoutHint(benchmark::State& state) { groundWalk(state, false); }
BENCHMARK(BM_GroundHeightWithHint);
BENCHMARK(BM_GroundHeightWithoutHint);

// Camera and line-of-sight rays: down onto the ground and across it.
void BM_IntersectSegment(benchmark::State& state) {
    CollisionWorld& world = crateWorld();
    std::vector<std::pair<Vec3, Vec3>> segments;
    for (int i = 0; i < 32; i++) {
        // The starts run along a diagonal, from (1, 2) m to (47.5, 95) m at i = 31. Multiplying
        // before halving keeps the 1.5 m step exact.
        const int32_t x = metres(1) + i * metres(3) / 2, y = metres(2) + i * metres(3);
        // The steep ray drops from 6 m to -1 m while moving 1 m in x. The level one stays at 1 m
        // and is 5 m long, from its sides of 4 and 3.
        segments.push_back({{x, y, metres(6)}, {x + metres(1), y, metres(-1)}});
        segments.push_back({{x, y, metres(1)}, {x + metres(4), y + metres(3), metres(1)}});
    }
    int64_t hits = 0;
    for (auto _ : state) {
        CollisionHit hit{};
        for (const auto& [start, end] : segments) hits += world.intersectSegment(start, end, hit);
        benchmark::DoNotOptimize(hit);
    }
    if (hits == 0) state.SkipWithError("no segment hit anything");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(segments.size()));
}
BENCHMARK(BM_IntersectSegment);

void BM_ReadLevelData4096Items(benchmark::State& state) {
    const Bytes bytes = levelDataBytes(sampleLevelData(4096));
    // The same object is read into on every pass, so later reads meet the contents of the one
    // before. The reader is made anew because each pass must begin at the first byte.
    LevelData data;
    for (auto _ : state) {
        BoundedReader in(bytes.data(), bytes.size());
        if (data.read(in) != 0) state.SkipWithError("the file was refused");
        benchmark::DoNotOptimize(data.items);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadLevelData4096Items)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
