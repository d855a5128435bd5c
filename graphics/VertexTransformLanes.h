// What the vector transforms of the generic lanes (Renderer.cpp) and the
// eight lanes (VertexTransformWide.cpp) share. Everything here has internal
// linkage, so the two builds never meet; the eight-lane file includes this
// inside its target switch.
#pragma once

#include "graphics/Renderer.h"

#include <cstddef>
#include <cstdint>

namespace {

// The runs of fields the transforms load and store whole: model x, y, z
// with the flags, and depth index with camera x, y, z.
static_assert(offsetof(Vertex, modelY) == offsetof(Vertex, modelX) + 4 &&
              offsetof(Vertex, modelZ) == offsetof(Vertex, modelX) + 8 &&
              offsetof(Vertex, clipFlags) == offsetof(Vertex, modelX) + 12);
static_assert(offsetof(Vertex, cameraX) == offsetof(Vertex, depthIndex) + 4 &&
              offsetof(Vertex, cameraY) == offsetof(Vertex, depthIndex) + 8 &&
              offsetof(Vertex, cameraZ) == offsetof(Vertex, depthIndex) + 12);

// 32-bit lanes with the compiler's vector operators.
using FourWords = int32_t __attribute__((vector_size(16)));
using EightWords = int32_t __attribute__((vector_size(32)));

// The clip flags from lane masks of all ones where each is set: minus
// their sum, weighted by the flags' bits.
template <class Words, class V>
inline V clipFlagsFromMasks(V near, V upper, V lower, V right, V left) {
    static_assert(kClipNear == 16 && kClipUpper == 8 && kClipLower == 4 && kClipRight == 2 && kClipLeft == 1);
    Words sum = (Words)near;
    sum = sum + sum + (Words)upper;
    sum = sum + sum + (Words)lower;
    sum = sum + sum + (Words)right;
    sum = sum + sum + (Words)left;
    return (V)-sum;
}

}  // namespace
