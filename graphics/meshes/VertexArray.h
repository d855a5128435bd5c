// The count-prefixed Vertex and Triangle arrays of meshes and of the level's
// shared vertex pool, kept in the game's counts of live records.
#pragma once

#include "graphics/Renderer.h"

#include <cstdint>

// `count` cleared vertices, or null; the live-vertex count rises by count.
Vertex* allocVertexArray(int32_t count);
// Frees an array from allocVertexArray and lowers the live count by its
// count, never below 0; null is ignored.
void freeVertexArray(Vertex* array);
int32_t vertexArrayCount(const Vertex* array);

// `count` fresh triangles (colours 255, everything else 0), or null; each
// one raises the live-triangle count.
Triangle* allocTriangleArray(int32_t count);
void freeTriangleArray(Triangle* array);
int32_t triangleArrayCount(const Triangle* array);
