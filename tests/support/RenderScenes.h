// Scenes that the renderer benchmarks measure and the golden frame test
// pins: built once, seeded, and drawn the way the level draws its objects
// (every vertex transformed, the reject test, then drawPrimitive).
#pragma once

#include "characters/Entity.h"
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "tools/formats/ModelWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Texture;
struct Level;
struct Npc;

struct RenderScene {
    // Corners point into the vertices, so the array is reserved once and
    // never grows after the triangles are made.
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    Texture* texture = nullptr;  // current for the whole scene, not owned
};

// A 64 x 64 texture of bricks in warm greys; format 6 keeps alpha in the
// top five bits. Loaded into the game's pools (a game object must exist).
Texture* makeBrickTexture(uint8_t format);

// The synthetic frame: a ground grid from behind the eye to far ahead and
// two walls leaving the view at its sides and top; textured, lit and
// perspective-correct (setup kind 1, spans 6 and 8), about 1,200 triangles.
void buildGridScene(RenderScene& scene, Texture* texture);

// 2,000 textured, depth-tested triangles of 80 to 150 pixels on a 400 x 240
// view with the 45-degree field of view, about 17% of them crossing a frame
// edge, each with its own three vertices; setup kind 5 with the affine and
// perspective textured spans (7 and 9), half of them flat in depth.
void buildTriangleScene(RenderScene& scene, Texture* texture, uint32_t seed = 20240611u);

// One frame: the frame and the depth buffer cleared, every vertex through
// the current view, every triangle that no plane rejects drawn.
void drawScene(Renderer& renderer, RenderScene& scene, uint16_t* frame, int32_t pixelCount);

// Turns the eight-lane paths of the fillers and the blit off when the
// environment holds MORVANE_LANES=generic, so that a test or benchmark run
// checks or measures the generic paths; call it before the renderer is
// made. Only tests and benchmarks read the variable.
void chooseLanesFromEnvironment();

// FNV-1a over a block of bytes, for pinning whole frames.
uint64_t hashBytes(const void* data, size_t size);

// A bare game object (seed 5000, the shared runtime at the normal animation
// step) with a renderer drawing into a 400 x 240 frame at 45 degrees and an
// empty level: what the level-side benchmarks draw through. Aborts when a
// part cannot be made.
struct BenchGame {
    Renderer* renderer;
    Level* level;
};
BenchGame startBenchGame(uint16_t* frame);
// The same with a progress record of the full health level and the time
// step at normal speed: what a level with the hero in it needs.
BenchGame startPlayBenchGame(uint16_t* frame);
// n objects of `make` as the level's list k, numbered in it, not set up.
// Aborts when memory runs out.
std::vector<Entity*> makeBenchList(Level& level, int32_t k, int32_t n, Entity* (*make)());
template <class T>
std::vector<T*> makeBenchObjects(Level& level, int32_t k, int32_t n) {
    std::vector<T*> objects;
    for (Entity* e : makeBenchList(level, k, n, [] { return static_cast<Entity*>(createZeroed<T>()); }))
        objects.push_back(static_cast<T*>(e));
    return objects;
}
// n characters made as the level's character list.
std::vector<Npc*> makeBenchCrowd(Level& level, int32_t n);
// The object library of these models (written to a folder that lasts the
// run) opened, a floor of 40 x 40 m around the origin, the hero made and
// standing at the origin, and the alarm. Aborts when a part fails.
void openBenchFloor(Level& level, const std::vector<ObjectLibraryItem>& models);
// The body every benchmark character shares: one triangle, eight frames an
// animation with a step of root motion, twelve for the knock-down (52).
Bytes benchBodyModel(int32_t animations);
