// The level's message box: a text with up to two speakers' portraits,
// closed by its button, a timer or the scripts.
#pragma once

#include <cstdint>

constexpr int32_t kMessageBufferSize = 256;
// The speaker drawn full width without a portrait.
constexpr int8_t kNarrator = 10;
// Portrait banks are the speaker's number plus this, up to the last one.
constexpr int32_t kSpeakerBankBase = 30;
constexpr int32_t kLastSpeakerBank = 60;

// One text of the box: null when empty; style 0 puts the portrait on the
// right; speaker -1 none.
struct MessageSlot {
    const char* text;
    uint8_t style;
    int8_t speaker;
};

// The text id that chooses the special layouts, and their animation step 0..4.
extern int32_t gMessageTextId;
extern int32_t gMessageAnimStep;
