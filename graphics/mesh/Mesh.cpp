/*
 * Builds and releases the vertex and triangle arrays of a mesh and keeps the global live counts in
 * step with them. create may stop halfway and return 0; destroy checks what exists, so it can
 * release a partly built mesh as well as a full one.
 */
#include "graphics/mesh/Mesh.h"

#include "core/Memory.h"

#include <cstring>
#include <new>

Mesh::~Mesh() { destroy(); }

int32_t Mesh::create(uint16_t count, uint8_t subMeshes, const uint16_t* counts, const uint16_t* ids, uint8_t newFlags) {
    if (!counts || !ids) return 0;
    // Stored before any allocation, because destroy uses it to walk the triangle arrays.
    subMeshCount = subMeshes;
    triangleCounts = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * subMeshes));
    materialIds = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * subMeshes));
    if (!triangleCounts || !materialIds) return 0;
    std::memcpy(triangleCounts, counts, sizeof(uint16_t) * subMeshes);
    std::memcpy(materialIds, ids, sizeof(uint16_t) * subMeshes);
    vertexCount = count;
    flags = newFlags;
    if (flags & kMeshOwnVertices) {
        ownVertices = static_cast<Vertex*>(allocZeroed(sizeof(Vertex) * count));
        if (!ownVertices) return 0;
        adjustLiveVertices(count);
    }
    vertices = ownVertices;
    flags |= kMeshReady;
    // Zeroed, so sub-meshes not reached after a failure stay null and destroy passes over them.
    subMeshTriangles = static_cast<Triangle**>(allocZeroed(sizeof(Triangle*) * subMeshes));
    if (!subMeshTriangles) return 0;
    for (int s = 0; s < subMeshes; s++) {
        Triangle* triangles = static_cast<Triangle*>(allocZeroed(sizeof(Triangle) * counts[s]));
        if (!triangles) return 0;
        // Each fresh triangle counts itself live.
        for (int i = 0; i < counts[s]; i++) new (&triangles[i]) Triangle();
        subMeshTriangles[s] = triangles;
    }
    return 1;
}

void Mesh::destroy() {
    if (ownVertices) {
        freeBlock(ownVertices);
        adjustLiveVertices(-vertexCount);
    }
    ownVertices = vertices = nullptr;
    if (subMeshTriangles) {
        for (int s = 0; s < subMeshCount; s++) {
            if (!subMeshTriangles[s]) continue;
            freeBlock(subMeshTriangles[s]);
            // Needs the triangle counts, so these are freed only after this loop.
            adjustLiveTriangles(-triangleCounts[s]);
        }
        freeBlock(subMeshTriangles);
    }
    subMeshTriangles = nullptr;
    freeBlock(triangleCounts);
    freeBlock(materialIds);
    triangleCounts = materialIds = nullptr;
    // With the pointers null and the counts cleared, a second destroy, such as the destructor's,
    // releases nothing twice.
    subMeshCount = 0;
    flags = 0;
}
