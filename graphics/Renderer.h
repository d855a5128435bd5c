// The software 3D renderer.
#pragma once

#include <cstdint>

class Renderer {
public:
    Renderer() = default;
    ~Renderer();

    int32_t init();
    // Allocates the depth buffer, which the game also borrows as scratch
    // memory: 0 and the buffer and its size, or negative.
    int32_t allocateDepthBuffer(uint8_t** buffer, int32_t* size);
    void setViewport(uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height);
    void setFieldOfView(int32_t degrees);

    uint32_t* depthBuffer = nullptr;
    int32_t depthBufferSize = 0;
    uint16_t* pixels = nullptr;
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    int32_t fieldOfView = 0;
};
