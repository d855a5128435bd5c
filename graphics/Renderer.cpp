#include "graphics/Renderer.h"

#include "core/Memory.h"

Renderer::~Renderer() { freeBlock(depthBuffer); }

int32_t Renderer::init() { return 0; }

int32_t Renderer::allocateDepthBuffer(uint8_t** buffer, int32_t* size) {
    // One reciprocal depth per pixel of the largest frame (400 x 240).
    const int32_t bytes = 400 * 240 * 4;
    depthBuffer = static_cast<uint32_t*>(allocZeroed(bytes));
    if (!depthBuffer) return -1;
    depthBufferSize = bytes;
    *buffer = reinterpret_cast<uint8_t*>(depthBuffer);
    *size = bytes;
    return 0;
}

void Renderer::setViewport(uint16_t* p, int32_t x, int32_t y, int32_t width, int32_t height) {
    pixels = p;
    viewX = x;
    viewY = y;
    viewWidth = width;
    viewHeight = height;
}

void Renderer::setFieldOfView(int32_t degrees) { fieldOfView = degrees; }
