/*
 * Turns a saved pair of little-endian words, list then item, into a pointer to an object of the
 * current level; a short read leaves the result null just as a bad index does.
 */
#include "core/files/EntityRef.h"

#include "core/Game.h"
#include "core/files/ByteOrder.h"
#include "core/files/MemoryStream.h"
#include "level/Level.h"

void readObjectRef(MemoryStream* stream, Entity** result) {
    if (!result) return;
    *result = nullptr;
    if (!stream) return;
    EntityRef ref;
    uint8_t word[4];
    if (stream->read(word, 4) != 0) return;
    ref.list = loadI32(word);
    // The record ends here after four bytes.
    if (ref.list == -1) return;
    if (stream->read(word, 4) != 0) return;
    ref.item = loadI32(word);
    Level* level = gGame ? gGame->level : nullptr;
    if (!level || ref.list < 0 || ref.list >= kEntityListCount) return;
    Entity** list = level->lists[ref.list];
    if (!list || ref.item < 0 || ref.item >= level->listCounts[ref.list]) return;
    *result = list[ref.item];
}
