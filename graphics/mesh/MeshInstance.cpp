/*
 * Frees the per-material arrays of a mesh use, and by default draws nothing translucent.
 */
#include "graphics/mesh/MeshInstance.h"

#include "core/Memory.h"

MeshInstance::MeshInstance(int16_t part) : partIndex(part) {}

MeshInstance::~MeshInstance() {
    freeBlock(textureSlots);
    freeBlock(materialIds);
    freeBlock(alphaBytes);
}

int32_t MeshInstance::drawTranslucent(Renderer&) { return 0; }
