/*
 * Stores triangles during a pass and draws them later in the order of their depth keys.
 * queueTriangle() copies the corners into the next free record, and flushQueue() sorts the record
 * pointers, sets the renderer's current state for each triangle, calls its setup and empties the
 * queue. The records are reused from pass to pass; only their pointers change places.
 */
#include "graphics/TranslucentQueue.h"

#include "graphics/Texture.h"

// The corners point into this same record, so a plain copy of it would still refer to the first
// record's vertices. Sorting therefore swaps pointers.
QueuedTriangle::QueuedTriangle()
    : depthKey(0), texture(nullptr), corners{}, vertices{}, setupKind(0), affineSpan(0), perspectiveSpan(0), paletteRow(0) {
    for (int i = 0; i < 3; i++) corners[i].vertex = &vertices[i];
}

void Renderer::queueTriangle(const CornerOrder& order, Texture* texture, uint32_t setupKind, uint32_t affineSpan,
                             uint32_t perspectiveSpan, uint8_t paletteRow) {
    // The queue holds 3000 triangles; a pass that submits more loses the rest.
    if (queueCount >= kTranslucentQueueSize) return;
    // Earlier sorts may have shuffled the pointers, so this can be any free record. Its corners
    // keep their vertex pointers from the constructor.
    QueuedTriangle& q = *queue[queueCount];
    q.depthKey = 0;
    q.texture = texture;
    const TriangleCorner* from[3] = {order.top, order.middle, order.bottom};
    for (int i = 0; i < 3; i++) {
        TriangleCorner& c = q.corners[i];
        c.u = from[i]->u;
        c.v = from[i]->v;
        c.r = from[i]->r;
        c.g = from[i]->g;
        c.b = from[i]->b;
        c.anchor = from[i]->anchor;
        Vertex& v = q.vertices[i];
        v.screenX = from[i]->vertex->screenX;
        v.screenY = from[i]->vertex->screenY;
        v.depthIndex = from[i]->vertex->depthIndex;
        q.depthKey += static_cast<uint32_t>(v.depthIndex);
    }
    q.setupKind = static_cast<uint16_t>(setupKind);
    q.affineSpan = static_cast<uint16_t>(affineSpan);
    q.perspectiveSpan = static_cast<uint16_t>(perspectiveSpan);
    q.paletteRow = paletteRow;
    queueCount++;
}

// Quicksort that recurses into the left part and loops on the right. Both scans stop at keys equal
// to the pivot, so triangles with equal keys may change places.
void Renderer::sortQueue(QueuedTriangle** refs, int32_t first, int32_t last) {
    for (;;) {
        const uint32_t pivot = refs[(first + last) / 2]->depthKey;
        int32_t i = first, j = last;
        do {
            while (i < last && refs[i]->depthKey < pivot) i++;
            while (j > first && pivot < refs[j]->depthKey) j--;
            if (i <= j) {
                QueuedTriangle* t = refs[i];
                refs[i] = refs[j];
                refs[j] = t;
                i++;
                j--;
            }
        } while (i <= j);
        if (first < j) sortQueue(refs, first, j);
        if (i < last) first = i;
        else return;
    }
}

void Renderer::flushQueue() {
    if (queueCount != 0) sortQueue(queue, 0, queueCount - 1);
    for (int32_t n = 0; n < queueCount; n++) {
        QueuedTriangle& q = *queue[n];
        // The mask keeps the index inside the table, which needs kSpanTableSize to be a power of
        // two. The setups read the span fillers from the renderer, so both are set before the
        // call.
        currentAffineSpan = spanTable[q.affineSpan & (kSpanTableSize - 1)];
        currentPerspectiveSpan = spanTable[q.perspectiveSpan & (kSpanTableSize - 1)];
        currentTexture = q.texture;
        selectPaletteRow(q.paletteRow);
        if (q.setupKind >= kSetupKindCount) continue;
        setupTable[q.setupKind](*this, q.corners[0], q.corners[1], q.corners[2]);
    }
    queueCount = 0;
}
