/*
 * Appends an object to the level's translucent queue; a full queue answers -1, a null matrix
 * leaves the slot's old one.
 */
#include "level/TransparentQueue.h"

#include "level/Level.h"

int32_t Level::queueTransparent(MeshInstance* object, const Matrix* matrix) {
    TransparentQueue& q = transparentQueue;
    if (q.count >= kTransparentQueueSize || q.count < 0) return -1;
    q.objects[q.count] = object;
    if (matrix) q.matrices[q.count] = *matrix;
    q.order[q.count] = q.count;
    return ++q.count;
}
