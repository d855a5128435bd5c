// One triangle of the renderer's depth-sorted queue: copies of everything
// a setup reads, so the drawer's own records may change before the flush.
#pragma once

#include "graphics/Renderer.h"

#include <cstdint>

struct QueuedTriangle {
    uint32_t depthKey;  // sum of the corners' depth indices; larger is farther
    Texture* texture;
    // Top, middle, bottom; each corner refers to its own vertex copy
    // (screen x, screen y and depth index are all a setup reads).
    TriangleCorner corners[3];
    Vertex vertices[3];
    uint16_t setupKind;
    uint16_t affineSpan;
    uint16_t perspectiveSpan;
    uint8_t paletteRow;

    QueuedTriangle();
};
