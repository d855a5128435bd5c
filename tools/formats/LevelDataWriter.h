// Writer of the level data file, the last part of a mission block: the
// 58-byte header, then the sections wp, ca, tx, sc and cs. Every count the
// header or a record carries is taken from the content unless set.
#pragma once

#include "tools/formats/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LevelDataFile {
    // x and y as stored: relative to the item.
    struct Waypoint {
        int16_t flags = 0, x = 0, y = 0, z = 0;
    };
    struct Item {
        int16_t id = 0, script = 0, type = 0, x = 0, y = 0, z = 0, flags = 0, shape = 0, size1 = 0, size2 = 0;
        std::vector<int16_t> listA, listB;
        std::vector<Waypoint> waypoints;
        // Counts as written when set; else the list's size.
        std::optional<int32_t> countA{}, countB{}, waypointCount{};
    };
    struct Values {
        int16_t key = 0, unused = 0;
        std::vector<int16_t> values;
    };
    struct Text {
        int16_t key = 0;
        std::string text;
        std::optional<int32_t> length{};
    };
    struct Command {
        int16_t opcode = 0;
        std::vector<int16_t> arguments;
        std::optional<int32_t> argumentCount{};
    };
    struct Script {
        int16_t id = 0, weight = 0, kind = 0, owner = -1;
        std::vector<Command> commands;
        std::optional<int32_t> commandCount{};
    };
    struct Binding {
        int16_t slotTag = 0, list = 0, itemTag = 0, waypointColumn = 0;
    };
    struct Event {
        int16_t kind = 0, category = 0, id = 0, waitsFor = -1, frameLimit = 0;
        std::vector<int16_t> arguments;
        std::optional<int32_t> argumentCount{};
    };
    struct Cutscene {
        int16_t firstWord = 0, secondWord = 0;
        std::vector<Binding> bindings;
        std::vector<Event> mainEvents, endEvents;
    };

    std::vector<Item> items;
    std::vector<Values> valueEntries;
    std::vector<Text> texts;
    std::vector<Script> scripts;
    std::vector<Cutscene> cutscenes;

    // The sixteen header counts; -1 takes the content's count (c5, values
    // per ca entry, from the first entry).
    std::array<int32_t, 16> counts = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // -1 writes the size the counts measure.
    int64_t blockSize = -1;
    // The file's tag and the five section tags, in order.
    std::array<std::string, 6> tags = {"be", "wp", "ca", "tx", "sc", "cs"};
};

// The counts the header will carry.
std::array<uint16_t, 16> levelDataCounts(const LevelDataFile& file);
// The block size those counts measure (records of a 32-bit layout).
uint32_t levelDataBlockSize(const std::array<uint16_t, 16>& counts);
Bytes levelDataBytes(const LevelDataFile& file);
// A file of `items` items, each with two list-A values, one link and two
// waypoints, plus a few scripts and a cutscene.
LevelDataFile sampleLevelData(int items);

// An item of a type at a point with its first list and no script (-1).
LevelDataFile::Item placedItem(int16_t type, int16_t x, int16_t y, int16_t z, std::vector<int16_t> listA = {});
// A prop item (type 8): its first list holds the model, the variant, the
// second value and the two halves of the kind.
LevelDataFile::Item propItem(int16_t x, int16_t y, int16_t z, uint16_t model, int32_t kind, int16_t variant = 0,
                             int16_t second = 0);
// A trigger zone (type 4) that the hero sets off by walking into its
// circle, in a band `band` high: its script, of weight 1, runs the commands
// once and then disables the zone. Both are appended to the file; the
// zone's item index is returned.
int16_t addOneShotZone(LevelDataFile& file, int16_t x, int16_t y, int16_t radius, int16_t band,
                       std::vector<LevelDataFile::Command> commands);
