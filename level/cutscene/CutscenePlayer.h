// The level's player of in-engine cutscenes.
#pragma once

#include <cstdint>

struct Level;
struct Entity;

constexpr int32_t kCutsceneActorSlots = 32;

// An entity bound to the cutscene, by the tag the cutscene knows it by.
struct CutsceneActorSlot {
    Entity* entity;  // null when unbound
    int32_t tag;     // -1 when unbound
};

struct CutscenePlayer {
    int32_t running = 0;  // 1 while a cutscene plays
    Level* level = nullptr;
    int32_t actorCount = 0;
    CutsceneActorSlot actors[kCutsceneActorSlots] = {};
};
