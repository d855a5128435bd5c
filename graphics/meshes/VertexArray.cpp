/*
 * Pairs each allocation and release of vertices and triangles with a change to the live-record
 * counts.
 */
#include "graphics/meshes/VertexArray.h"

#include "graphics/meshes/CountedArray.h"

Vertex* allocVertexArray(int32_t count) {
    Vertex* array = allocCounted<Vertex>(count);
    if (array) adjustLiveVertices(count);
    return array;
}

void freeVertexArray(Vertex* array) {
    if (!array) return;
    // The size must be read before the array is freed, since it is stored with the array.
    adjustLiveVertices(-countedSize(array));
    freeCounted(array);
}

int32_t vertexArrayCount(const Vertex* array) { return countedSize(array); }

// Triangle's constructor counts each record in.
Triangle* allocTriangleArray(int32_t count) { return allocCounted<Triangle>(count); }

void freeTriangleArray(Triangle* array) {
    if (!array) return;
    adjustLiveTriangles(-countedSize(array));
    freeCounted(array);
}

int32_t triangleArrayCount(const Triangle* array) { return countedSize(array); }
