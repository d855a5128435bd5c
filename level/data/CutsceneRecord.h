// The cutscenes of the level data file, with the working state the
// cutscene player keeps in them (0 after loading).
#pragma once

#include <cstdint>

// An actor binding of a cutscene.
struct CutsceneBinding {
    int16_t slotTag;
    int16_t list;  // EntityList number, 0 the hero
    int16_t itemTag;
    int16_t waypointColumn;
};

struct CutsceneEvent {
    uint8_t state;    // 0 idle or done, 1 started this frame, 2 running
    int8_t category;  // also the track
    int16_t counter;  // frames since the event started
    int16_t kind;
    int16_t argumentCount;
    int16_t id;
    int16_t waitsFor;  // id of the event whose end starts this one; -1 none
    int16_t frameLimit;
    int16_t* arguments;
    // The player's chain work: the end pass that last started the event,
    // and while its end passes the start on, the next event it looks at
    // (-1: its track's next event first) and the end waiting below it.
    uint32_t startPass;
    int16_t endScan;
    int16_t endBelow;
};

struct CutsceneRecord {
    int32_t workingState1[3];
    CutsceneEvent* mainEvents;
    int32_t workingState2[3];
    CutsceneEvent* endEvents;
    int32_t workingState3[3];
    int16_t firstWord;
    int16_t secondWord;
    int16_t mainEventCount;
    int16_t endEventCount;
    int16_t bindingCount;
    CutsceneBinding* bindings;
    int32_t workingState4[3];
};
