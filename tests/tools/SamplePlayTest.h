// The fixture of the sample game's play checks: level 1 played with the
// pad and the jump key, and what the display shows of it.
#pragma once

#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleIds.h"

#include "core/screens/Input.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "level/data/LevelData.h"
#include "level/data/LevelItem.h"
#include "platform/Headless.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace hl = platform::headless;

// The jump key goes down for this many frames in every period.
constexpr int kJumpPeriod = 40;
constexpr int kJumpHeld = 12;

class SamplePlayTest : public SamplePlayFixture {
protected:
    // The first item of `type` in the level's data.
    const LevelItem* firstItem(int16_t type) {
        for (int32_t i = 0; i < level().levelData.itemCount; i++)
            if (level().levelData.items[i].type == type) return &level().levelData.items[i];
        return nullptr;
    }
    // Frames of play with the pad's up held throughout and the jump key
    // pressed for a part of every period.
    // Plays with the pad held up and a jump now and then; `each` looks at
    // the game after every frame.
    void playFrames(int frames, const std::function<void()>& each = {}) {
        GameplayScreen* play = dynamic_cast<GameplayScreen*>(top());
        ASSERT_NE(play, nullptr);
        keyDown(kUpKey);
        for (int f = 0; f < frames; f++) {
            if (f % kJumpPeriod == 0) keyDown(kJumpKey);
            if (f % kJumpPeriod == kJumpHeld) keyUp(kJumpKey);
            playFrame();
            if (each) each();
            ASSERT_EQ(top(), play) << f;
            ASSERT_NE(gGame->heldButtons & Button::Up, 0u) << f;
        }
    }
    // Pixels of the display other than black in the rectangle.
    static int litPixels(int x, int y, int w, int h) {
        int lit = 0;
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) lit += hl::displayPixels()[j * hl::displayWidth() + i] != 0;
        return lit;
    }
    // Pixels of the display left black: nothing was drawn there.
    static int blackPixels() {
        int black = 0;
        for (int i = 0; i < hl::displayWidth() * hl::displayHeight(); i++) black += hl::displayPixels()[i] == 0;
        return black;
    }
    // Level 1's sword guard beyond the beam's pillar.
    Npc* sampleGuard() { return npcPlacedAt(kSampleGuardX, kSampleGuardY); }
    int64_t distanceFrom(const LevelItem& item) {
        const int64_t dx = hero()->x - item.x, dy = hero()->y - item.y;
        return static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    }
};
