// The vertex transform on eight lanes (AVX2), for processors that have them
// (wideLanes): eight vertices a step through the current matrix, each left
// as transformVertex leaves it.
#pragma once

#include "graphics/Renderer.h"

#include <cstdint>

// The first n - n % 8 of the n vertices transformed; gives how many were
// done, the rest being the caller's. The vertices must not lie in the
// matrix stack or the renderer.
int32_t transformVerticesWide(Renderer& renderer, Vertex* v, int32_t n);
