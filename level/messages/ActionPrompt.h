// The prompts over the level: the counter icon over an enemy whose attack
// can be countered, and the action button the hero asks for each frame.
#pragma once

#include <cstdint>

struct CounterPrompt {
    int16_t x, y;  // screen pixels
    uint8_t visible;  // cleared at the start of every level update
    uint8_t icon;     // 14 or 16
    uint8_t blink;
};

// Counts up once per prompt drawing; bit 2 bobs the counter icon.
extern uint8_t gPromptBlink;
