// The level's player of in-engine cutscenes.
#pragma once

#include <cstdint>

struct Level;
struct CutsceneRecord;

struct CutscenePlayer {
    // Starts cutscene n: 0, or 1 when n is not a cutscene of the level.
    int32_t start(int32_t n, int32_t startVariant);
    // One frame; finishes when no event is left or the frame counter is negative.
    void update();
    // Ends the cutscene and resumes the suspended script.
    void finish();

    int32_t variant = 0;
    int32_t running = 0;  // 1 while a cutscene plays
    CutsceneRecord* record = nullptr;
    Level* level = nullptr;
    int32_t frameCounter = 0;  // -1 asks the player to finish
    uint8_t playingEndTable = 0;
};
