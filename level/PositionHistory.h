// The hero's recent positions, newest first: where he moved to and where
// he entered the states 7, 9 and 11.
#pragma once

#include <cstdint>

struct Hero;

constexpr int32_t kPositionHistoryLength = 5;

// Kinds of a recorded position.
enum PositionKind : int32_t {
    kPositionMoved = 0,
    kPositionState11 = 1,
    kPositionState9 = 2,
    kPositionState7 = 3,
};

struct PositionRecord {
    int32_t x, y, z;  // world units
    int32_t heading;
    int32_t sequence;
    int32_t kind;
};

struct PositionHistory {
    PositionRecord entries[kPositionHistoryLength] = {};
    int32_t pushCount = 0;  // 0 to 4
    int32_t lastState = -1;  // the hero state seen at the last update
    int32_t sequence = 0;

    // Once a frame: records the hero's move or state entry.
    void update(const Hero* hero);
    void push(int32_t x, int32_t y, int32_t z, int32_t heading, int32_t kind);
};
