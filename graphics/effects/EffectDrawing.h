// What the effects share when they hand their own triangles to the renderer.
#pragma once

#include "graphics/Renderer.h"

#include <cstdint>

struct Texture;

// Makes the texture held by a library slot the renderer's current one for
// a triangle of the given mode word: false when the slot holds none, and
// then nothing is to be drawn.
bool bindSlotTexture(Renderer& renderer, Texture** slot, uint32_t mode);

// Points the triangle's corners at its vertices and draws it, unless its
// vertices all lie beyond one side of the view or one of them lies outside
// the depth range (its camera position was never written).
void drawIndexedTriangle(Renderer& renderer, Triangle& t, Vertex* vertices);

// The texture held by a slot, or null.
inline Texture* slotTexture(Texture** slot) { return slot ? *slot : nullptr; }
