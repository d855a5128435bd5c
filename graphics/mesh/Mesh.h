// The drawable geometry of one model part: a vertex array and, per
// material (sub-mesh), an array of triangles.
#pragma once

#include "graphics/Renderer.h"

#include <cstdint>

// Mesh flags.
enum : uint8_t {
    kMeshOwnVertices = 0x01,
    kMeshReady = 0x02,
};

class Mesh {
public:
    Mesh() = default;
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Fills a fresh mesh: own zeroed vertices (flag 0x01) and one array of
    // fresh triangles per sub-mesh. 1, or 0 when a description array is
    // missing or memory runs out (what was built goes with the destructor).
    int32_t create(uint16_t vertexCount, uint8_t subMeshCount, const uint16_t* triangleCounts,
                   const uint16_t* materialIds, uint8_t flags);
    void destroy();

    Vertex* ownVertices = nullptr;
    Vertex* vertices = nullptr;  // every reader goes through this reference
    uint16_t vertexCount = 0;
    Triangle** subMeshTriangles = nullptr;
    uint16_t* triangleCounts = nullptr;
    uint16_t* materialIds = nullptr;
    uint8_t subMeshCount = 0;
    uint8_t flags = 0;
};
