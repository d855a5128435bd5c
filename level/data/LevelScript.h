// The event scripts of the level data file.
#pragma once

#include <cstdint>

struct ScriptCommand {
    int16_t opcode;  // ScriptOp
    int16_t argumentCount;
    int16_t* arguments;
};

// A free script (owner -1) can be chosen at random by its kind.
constexpr int16_t kScriptFree = -1;

struct LevelScript {
    int16_t id;
    int16_t kind;
    int16_t owner;
    int16_t weight;
    int16_t commandCount;
    ScriptCommand* commands;
};
