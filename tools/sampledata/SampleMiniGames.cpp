// The mini-games' files: the uncover game's puzzle maps ("data.bar"), the
// interrogation's configurations ("interrogation_configs.bar"), and the
// two levels that are nothing but rounds of them, 14 and 15.
#include "tools/sampledata/SampleData.h"

#include "tools/formats/InterrogationConfigWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/UncoverMapWriter.h"

#include <vector>

namespace {

// The objects' sizes in cells, as bank 22's modules 0 to 5 measure.
struct Size {
    int32_t w, h;
};
constexpr Size kStall = {10, 8};
constexpr Size kBarrel = {6, 6};
constexpr Size kCrate = {8, 5};
constexpr Size kSack = {5, 7};
constexpr Size kPurse = {7, 7};
constexpr Size kBench = {7, 4};

// The cells a round object of w x h covers: all but the corners.
std::vector<uint8_t> round(Size s) {
    std::vector<uint8_t> cells(static_cast<size_t>(s.w * s.h), 1);
    for (int32_t j = 0; j < s.h; j++)
        for (int32_t i = 0; i < s.w; i++)
            if ((i == 0 || i == s.w - 1) && (j == 0 || j == s.h - 1)) cells[static_cast<size_t>(j * s.w + i)] = 0;
    return cells;
}

// Wandering rules: 0 a random way, 1 down, 2 right, 3 up, 4 left, 5 none.
enum Wander : int32_t { Random = 0, Down = 1, Rightward = 2, Up = 3, Leftward = 4 };

// The objects, by their module of bank 22: the fixed stall, the purse and
// the blocks that wander by their rule; a turned block lies with its sides
// swapped, and the barrel and the purse are round.
enum Object : int32_t { Stall = 0, Barrel = 1, Crate = 2, Sack = 3, Purse = 4, Bench = 5 };
constexpr Size kObjectSizes[] = {kStall, kBarrel, kCrate, kSack, kPurse, kBench};
struct Placed {
    Object object;
    int32_t x, y;
    Wander rule = Random;
    bool turned = false;
};

void placeObjects(UncoverMap& map, std::initializer_list<Placed> objects) {
    for (const Placed& p : objects) {
        const Size s = kObjectSizes[p.object];
        const int8_t code = p.object == Stall ? UncoverCode::FixedBlock : UncoverCode::block(p.object, p.rule, p.turned);
        const bool isRound = p.object == Barrel || p.object == Purse;
        map.placeBlock(code, p.x, p.y, p.turned ? s.h : s.w, p.turned ? s.w : s.h,
                       isRound ? round(s) : std::vector<uint8_t>{});
    }
}

// Puzzle 0, the tutorial of level 1: the purse and two objects.
UncoverMap tutorialMap() {
    UncoverMap map;
    placeObjects(map, {{Purse, 20, 18}, {Barrel, 50, 12, Down}, {Crate, 66, 36, Rightward}});
    return map;
}

// Puzzle 1: the purse hides in the corner among all six objects.
UncoverMap marketMap() {
    UncoverMap map;
    placeObjects(map, {{Purse, 20, 18}, {Stall, 60, 30}, {Barrel, 38, 8, Down}, {Crate, 62, 12, Rightward},
                       {Sack, 45, 36, Random}, {Bench, 85, 40, Leftward, true}});
    return map;
}

// Puzzle 2: the purse lies far from the corner and stays put; an exit at
// the bottom left takes it too.
UncoverMap hallMap() {
    UncoverMap map;
    placeObjects(map, {{Purse, 70, 40}, {Stall, 30, 10}, {Barrel, 55, 22, Random}, {Crate, 84, 30, Up},
                       {Sack, 45, 44, Leftward}, {Bench, 80, 12, Random}});
    std::vector<uint8_t> mask(static_cast<size_t>(kUncoverExitWidth * kUncoverExitHeight), 0);
    for (int32_t j = 10; j < kUncoverExitHeight; j++)
        for (int32_t i = 0; i < 12; i++) mask[static_cast<size_t>(j * kUncoverExitWidth + i)] = 1;
    map.placeExit(0, 37, mask);
    return map;
}

InterrogationStepSpec step(uint8_t kind, uint8_t place, int8_t duration, int8_t lead) { return {kind, place, duration, lead}; }
InterrogationStepSpec sectionBreak() { return {kInterrogationBreak, 0, 0, kInterrogationNoLead}; }

// A row of marks, each `duration` wide, the next coming in when the one
// before has shrunk to `lead`; the last calls the break (or ends the round
// when `last`).
void addRow(std::vector<InterrogationStepSpec>& steps, std::initializer_list<uint8_t> places, int8_t duration,
            int8_t lead, bool last) {
    uint8_t kind = 1;
    size_t k = 0;
    for (uint8_t place : places) {
        const bool final = ++k == places.size();
        steps.push_back(step(kind, place, duration, final ? (last ? kInterrogationNoLead : int8_t{6}) : lead));
        kind = static_cast<uint8_t>(kind % 3 + 1);
    }
    if (!last) steps.push_back(sectionBreak());
}

std::vector<InterrogationConfigSpec> configs() {
    std::vector<InterrogationConfigSpec> list;
    // Entry 0, the tutorial: the gauge, two marks of practice, then the
    // breaks that end the practice, start the hold and end it.
    list.push_back({100,
                    {step(1, 2, 60, kInterrogationNoLead), step(2, 0, 50, 24), step(3, 1, 50, 10), sectionBreak(),
                     sectionBreak(), sectionBreak()}});
    // Entries 1 to 5: short rounds, each a little faster than the one
    // before. A press judges the oldest open mark only, and a judged mark
    // takes 7 ticks to go: the next comes in 16 of radius (8 ticks) after
    // it, so that each can be pressed at the same small circle, and the
    // time leaves room for a few mistakes.
    struct Round {
        uint32_t time;
        int8_t duration, lead;
    };
    const Round rounds[5] = {{40, 50, 30}, {38, 48, 30}, {36, 46, 30}, {34, 44, 28}, {32, 42, 26}};
    for (int r = 0; r < 5; r++) {
        InterrogationConfigSpec c;
        c.time = rounds[r].time;
        addRow(c.steps, {static_cast<uint8_t>(r), 2, 4, static_cast<uint8_t>(6 + r)}, rounds[r].duration, rounds[r].lead,
               false);
        addRow(c.steps, {3, static_cast<uint8_t>(10 + r % 4), 5}, rounds[r].duration, rounds[r].lead, true);
        list.push_back(c);
    }
    return list;
}

// A level of one mission that holds an interrogation or an uncover
// search; the loading screen starts its mini-game without reading more.
Bytes miniGameLevel(bool interrogation) {
    LevelFileLayout layout;
    layout.setups = {MissionSetup{}};
    layout.values = missionValues(0x000000, {0, 0, 0, 0}, interrogation ? 1 : 0, {-1, 0, 0, 0, 0}, interrogation ? 0 : 1);
    layout.rawBlocks = {Bytes{'m', 'i', 'n', 'i'}};
    layout.missionBlocks = {missionBlockBytes(MissionContent{})};
    return levelArchiveFile(layout);
}

}  // namespace

Bytes sampleUncoverMaps() { return uncoverDataFile({tutorialMap(), marketMap(), hallMap()}); }

Bytes sampleInterrogationConfigs() { return interrogationConfigsFile(configs()); }

Bytes sampleLevel14() { return miniGameLevel(true); }

Bytes sampleLevel15() { return miniGameLevel(false); }
