// The level's queue of translucent objects: drawn after everything else of
// the 3D pass, farthest first, each with the matrix it was queued with.
#pragma once

#include "characters/Entity.h"
#include "graphics/Matrix.h"
#include "graphics/models/AnimationPlayer.h"

#include <cstdint>

class MeshInstance;

constexpr int32_t kTransparentQueueSize = 128;

struct TransparentQueue {
    int32_t count = 0;
    MeshInstance* objects[kTransparentQueueSize] = {};  // not owned
    Matrix matrices[kTransparentQueueSize] = {};
    int32_t order[kTransparentQueueSize] = {};  // drawing order
};

// Ascending quicksort of items[first..last] by key(item): the pivot is the
// middle element, and the tail is sorted by the loop rather than a call.
template <class T, class KeyOf>
void sortAscending(T* items, int32_t first, int32_t last, KeyOf key) {
    while (first < last) {
        const auto pivot = key(items[(first + last) / 2]);
        int32_t i = first, j = last;
        do {
            while (i < last && key(items[i]) < pivot) i++;
            while (j > first && key(items[j]) > pivot) j--;
            if (i <= j) {
                T swap = items[i];
                items[i] = items[j];
                items[j] = swap;
                i++;
                j--;
            }
        } while (i <= j);
        if (first < j) sortAscending(items, first, j, key);
        if (i >= last) return;
        first = i;
    }
}

// Entities in ascending order of their current animation (-1 without a
// player), so that those playing the same one are drawn one after the
// other and share the skeletal pose.
template <class E>
void sortEntitiesByAnimation(E** entities, int32_t first, int32_t last) {
    sortAscending(entities, first, last, [](const Entity* e) -> int32_t {
        return e->animation ? e->animation->animationId : -1;
    });
}
