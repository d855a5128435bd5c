// The boot screen: two logos and the legal text while the language pack,
// the sprite banks and the library directories load; then the language menu,
// the sound question or the title.
#pragma once

#include "core/screens/Screen.h"

class BootScreen : public Screen {
public:
    explicit BootScreen(Game* game) : Screen(game) {}

    // 0; -1 when the language pack, -2 when the sprite banks fail.
    int32_t enter() override;
    void update() override;
    void draw() override;
    // One step of the boot: 0 or a negative code of what failed.
    int32_t stepSequence();
    // A step failed: without memory the out-of-memory screen is up already;
    // else a file the boot needs cannot be read and the game ends with a
    // message naming it.
    void fail();

    int32_t phase = -1;
    uint32_t enterTime = 0;
    uint32_t loadedTime = 0;
    uint32_t textTime = 0;
};
