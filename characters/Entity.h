// The base of everything placed in a level: for now its list place, flags
// and class mask, as the front end reads them.
#pragma once

#include <cstdint>

// Entity flags.
constexpr uint32_t kEntityLive = 0x80000000;
constexpr uint32_t kEntityVisible = 0x01000000;

struct Entity {
    Entity() = default;
    virtual ~Entity();

    int32_t listIndex = 0;
    int32_t listSlot = 0;
    uint32_t flags = kEntityLive | kEntityVisible;
    int32_t classMask = 0;

    bool isLive() const { return (flags & kEntityLive) != 0; }
};
