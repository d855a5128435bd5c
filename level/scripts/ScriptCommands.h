// What the groups of script commands share: the arguments of a command,
// counted, and the lookups of the items and entities a command names.
#pragma once

#include "characters/Entity.h"
#include "level/Level.h"
#include "level/data/LevelScript.h"

#include <cstdint>

// The arguments of one command: a missing argument reads as 0.
struct ScriptArgs {
    ScriptCommand* command;

    int32_t operator[](int32_t k) const {
        return command->arguments && k >= 0 && k < command->argumentCount ? command->arguments[k] : 0;
    }
    int32_t count() const { return command->argumentCount; }
    // Writes an argument back into the command, when it has one.
    void set(int32_t k, int32_t v) const {
        if (command->arguments && k >= 0 && k < command->argumentCount) command->arguments[k] = static_cast<int16_t>(v);
    }
};

// Sets or clears bits of a flag word.
inline void setFlag(uint32_t& flags, uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// Level item k, or null when k names none.
inline LevelItem* scriptItem(Level& level, int32_t k) {
    return level.levelData.items && k >= 0 && k < level.levelData.itemCount ? &level.levelData.items[k] : nullptr;
}

// Every entity of a list placed from item `tag` (none for a negative tag),
// spare and dead ones too.
template <class T, class Fn>
void forEachTagged(Level& level, int32_t list, int32_t tag, Fn fn) {
    Entity** entries = level.lists[list];
    for (int32_t i = 0; tag >= 0 && entries && i < level.listCounts[list]; i++)
        if (entries[i] && entries[i]->itemIndex == tag) fn(*static_cast<T*>(entries[i]));
}

// The first entity of a list placed from item `tag`, or null.
template <class T>
T* firstTagged(Level& level, int32_t list, int32_t tag) {
    Entity** entries = level.lists[list];
    for (int32_t i = 0; tag >= 0 && entries && i < level.listCounts[list]; i++)
        if (entries[i] && entries[i]->itemIndex == tag) return static_cast<T*>(entries[i]);
    return nullptr;
}

// Each group runs the commands of its codes and answers whether the code
// was one of them.
bool runHeroCommand(Level& level, int32_t op, const ScriptArgs& a);
bool runCharacterCommand(Level& level, int32_t op, const ScriptArgs& a);
bool runObjectCommand(Level& level, int32_t op, const ScriptArgs& a);
bool runCameraCommand(Level& level, int32_t op, const ScriptArgs& a);
