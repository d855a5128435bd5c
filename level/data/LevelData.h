// The level data file parsed into one block: the placed items with their
// parameter lists and waypoints, the keyed tables of sections ca and tx,
// the event scripts and the cutscenes. Every pool holds the values of all
// its records back to back, in file order.
#pragma once

#include "level/data/CutsceneRecord.h"
#include "level/data/LevelItem.h"
#include "level/data/LevelScript.h"

#include <cstddef>
#include <cstdint>

struct BoundedReader;
struct Level;

// The file's header: "be", the block size, five unused words and the
// sixteen counts.
constexpr size_t kLevelDataHeaderSize = 58;
constexpr int kLevelDataCountCount = 16;
// Candidates a weighted script choice looks at.
constexpr int kScriptChoiceLimit = 50;

// A ca entry: a key and its values.
struct KeyedValues {
    int32_t key;
    int16_t* values;
};

// One entry of the route search's queue: an item, its depth from the start
// and the first step taken toward it.
struct SearchQueueEntry {
    uint16_t item;
    int16_t depth;
    int16_t firstStep;
};

// A tx entry: a key and its text (no terminator).
struct KeyedText {
    int32_t key;
    char* text;
};

struct LevelData {
    LevelData() = default;
    LevelData(const LevelData&) = delete;
    LevelData& operator=(const LevelData&) = delete;
    virtual ~LevelData();

    uint8_t* blockEnd = nullptr;  // end of the used part of the block
    Level* owner = nullptr;
    LevelItem* items = nullptr;
    int16_t* listAPool = nullptr;
    int16_t* listBPool = nullptr;
    Waypoint* waypointPool = nullptr;
    KeyedValues* valueEntries = nullptr;
    int16_t* valuePool = nullptr;
    KeyedText* textEntries = nullptr;
    char* textPool = nullptr;
    LevelScript* scripts = nullptr;
    ScriptCommand* commandPool = nullptr;
    int16_t* argumentPool = nullptr;
    CutsceneRecord* cutscenes = nullptr;
    CutsceneBinding* bindingPool = nullptr;
    CutsceneEvent* eventPool = nullptr;
    int16_t* eventArgumentPool = nullptr;
    // Scratch of the route search, one entry and one queued mark per item;
    // the marks are all clear between searches.
    SearchQueueEntry* searchQueue = nullptr;
    uint8_t* searchQueued = nullptr;
    int32_t itemCount = 0;           // c0
    int32_t valueEntryCount = 0;     // c4
    int32_t valuesPerEntry = 0;      // c5
    int32_t textEntryCount = 0;      // c7
    int32_t scriptCount = 0;         // c9
    int32_t cutsceneCount = 0;       // c12
    uint8_t* block = nullptr;        // null when nothing is loaded

    // Parses the file from its first byte: 0, or -1 (memory, a wrong tag, a
    // count that does not fit its pool, a file that ends early). After a
    // failure the partly filled block stays until the next read or release.
    int32_t read(BoundedReader& in);
    // Frees the block; the data is empty afterwards.
    void release();
    // index >= 0: that script, or null past the scripts. index < 0: a
    // weighted random choice among the first 50 free scripts of the kind,
    // or null when there is none.
    LevelScript* findScript(int32_t kind, int32_t index);
    // Puts twice the item's first list-A value into the countdown of
    // waypoint `column`, or with a negative column into the item's own
    // countdown and every waypoint's.
    void resetWaypointCounters(int32_t item, int32_t column);
};
