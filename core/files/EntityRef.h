// A placed object inside a save record: list index and item index, or -1.
#pragma once

#include <cstdint>

class MemoryStream;
struct Entity;

struct EntityRef {
    int32_t list = -1;  // -1: no object, and no item index follows
    int32_t item = 0;
};

// Reads an EntityRef and gives the object it names in the current level,
// or null for -1 and for a list or item that does not exist.
void readObjectRef(MemoryStream* stream, Entity** result);
