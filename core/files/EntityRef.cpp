#include "core/files/EntityRef.h"

#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "level/Level.h"

void readObjectRef(MemoryStream* stream, Entity** result) {
    if (!result) return;
    *result = nullptr;
    if (!stream) return;
    EntityRef ref;
    if (stream->read(&ref.list, 4) != 0 || ref.list == -1) return;
    if (stream->read(&ref.item, 4) != 0) return;
    Level* level = gGame ? gGame->level : nullptr;
    if (!level || ref.list < 0 || ref.list >= kEntityListCount) return;
    Entity** list = level->lists[ref.list];
    if (!list || ref.item < 0 || ref.item >= level->listCounts[ref.list]) return;
    *result = list[ref.item];
}
