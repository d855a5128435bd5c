/*
 * Collects translucent meshes and draws them later in one sorted run. queueTransparent fills
 * parallel arrays, and flushTransparent sorts only the index array by matrix depth, draws in that
 * order and empties the queue.
 */
#include "level/drawing/TransparentQueue.h"

#include "core/Game.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/MeshInstance.h"
#include "level/Level.h"

int32_t Level::queueTransparent(MeshInstance* object, const Matrix* matrix) {
    TransparentQueue& q = transparentQueue;
    if (q.count >= kTransparentQueueSize || q.count < 0) return -1;
    q.objects[q.count] = object;
    if (matrix) q.matrices[q.count] = *matrix;
    q.order[q.count] = q.count;
    return ++q.count;
}

void Level::sortTransparent(int32_t first, int32_t last) {
    const Matrix* matrices = transparentQueue.matrices;
    sortAscending(transparentQueue.order, first, last, [matrices](int32_t j) { return matrices[j].m[11]; });
}

void Level::flushTransparent() {
    TransparentQueue& q = transparentQueue;
    Renderer* renderer = game ? game->renderer : nullptr;
    // Without a renderer the entries are dropped, so old pointers do not reach the next flush.
    if (!renderer || q.count <= 0) {
        q.count = 0;
        return;
    }
    sortTransparent(0, q.count - 1);
    renderer->pushMatrix();
    for (int32_t k = 0; k < q.count; k++) {
        const int32_t j = q.order[k];
        renderer->currentMatrix() = q.matrices[j];
        if (q.objects[j]) q.objects[j]->drawTranslucent(*renderer);
    }
    renderer->popMatrix();
    q.count = 0;
}
