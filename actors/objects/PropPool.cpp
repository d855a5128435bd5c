#include "actors/objects/PropPool.h"

void PropPool::save(MemoryStream&) const {}

void PropPool::load(MemoryStream&) {}
