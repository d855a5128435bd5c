/*
 * Binds a slot's texture for the next triangle and filters out triangles that can't be seen before
 * they reach the renderer.
 */
#include "graphics/effects/EffectDrawing.h"

#include "graphics/Texture.h"

bool bindSlotTexture(Renderer& renderer, Texture** slot, uint32_t mode) {
    Texture* texture = slotTexture(slot);
    Texture* sampled = texture ? texture->frame(mode, mode & 0xFFFF0000u) : nullptr;
    renderer.currentTexture = sampled;
    renderer.currentSprite = texture ? texture->spriteInfo() : nullptr;
    return sampled != nullptr;
}

void drawIndexedTriangle(Renderer& renderer, Triangle& t, Vertex* vertices) {
    for (int k = 0; k < 3; k++) t.corners[k].vertex = &vertices[t.vertexIndices[k]];
    const uint32_t a = t.corners[0].vertex->clipFlags, b = t.corners[1].vertex->clipFlags,
                   c = t.corners[2].vertex->clipFlags;
    // The AND keeps a side that the three corners share; the OR finds kClipDropped on a single
    // corner.
    if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) return;
    renderer.drawPrimitive(t);
}
