// The mini-games over the banks of play with their own small banks: bank
// 22's board and objects of known sizes, bank 21's step places and
// backdrops at known points; "data.bar" and "interrogation_configs.bar"
// are written by each test. Sound is off, so that no sound holds a phase.
#pragma once

#include "actors/npc/Npc.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "level/data/LevelScript.h"
#include "tests/frontend/GameplayFixture.h"
#include "tools/formats/InterrogationConfigWriter.h"
#include "tools/formats/UncoverMapWriter.h"

#include <string>
#include <vector>

// The objects of bank 22 in pixels (their cells: 2 x 2, 2 x 2, 3 x 2, 2 x 3,
// 5 x 5, 4 x 2).
constexpr int kObjectPixels[6][2] = {{8, 8}, {8, 8}, {12, 8}, {8, 12}, {20, 20}, {16, 8}};

// Bank 21: the ninth frame module of layout frame f stands here; frame 3
// has only eight modules. The backdrops' eleventh module stands at
// kMarkPlace; backdrop 25 has only ten.
constexpr int stepPlaceX(int f) { return 10 + 10 * f; }
constexpr int stepPlaceY(int f) { return 20 + 5 * f; }
constexpr int kShortLayoutFrame = 3;
constexpr int kMarkPlaceX = 100, kMarkPlaceY = 110;
constexpr int kShortBackdrop = 25;

// Bank 22 with the left half `leftWidth` wide and both halves `height`
// high, and the target `targetHeight` pixels high.
Bytes uncoverBoardBank(int leftWidth = 200, int height = 240, int targetHeight = 20);
Bytes interrogationGameBank();

class MiniGameFixture : public GameplayFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts again with this bank 22.
    void restartWithBoard(const Bytes& board);

    void putMaps(const std::vector<UncoverMap>& maps) { put("data.bar", uncoverDataFile(maps)); }
    void putConfigs(const std::vector<InterrogationConfigSpec>& configs) {
        put("interrogation_configs.bar", interrogationConfigsFile(configs));
    }
    template <class T, class... Args>
    T* push(Args&&... args) {
        gGame->screenStack.push(gGame, createZeroed<T>(gGame, std::forward<Args>(args)...));
        return top<T>();
    }
    // The line a mini-game that cannot start prints for the current level
    // and mission: `what` the game, `how` "is damaged" or "cannot be opened".
    std::string cannotStartLine(const char* what, const char* file, const char* how);
    // The error screen on top, with that line printed once since `before`
    // lines had been.
    void expectErrorScreen(size_t before, const char* what, const char* file, const char* how);
    static size_t errorLineCount() { return platform::headless::record().errorLines.size(); }
    // A character outside the level's lists, owned by the fixture.
    Npc* makeNpc();
    // Script 0 of the level sets the level's script value to `value`.
    void giveScript(int16_t value);

    std::vector<Npc*> npcs;
    int16_t scriptArgument = 0;
    ScriptCommand scriptCommand{};
    LevelScript script{};
};
