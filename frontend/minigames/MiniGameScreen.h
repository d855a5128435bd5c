// The base of the two mini-game screens: they play where the gameplay
// screen would, so they answer the mini-game kind, and they share the
// pause, the music, the prompt, the countdown and the result banner.
#pragma once

#include "core/screens/Screen.h"

#include <cstdint>

// The mini-games' music and their win and lose sounds.
constexpr int32_t kMiniGameMusic = 42;
constexpr int32_t kMiniGameLostSound = 43;
constexpr int32_t kMiniGameWonSound = 44;

class MiniGameScreen : public Screen {
public:
    explicit MiniGameScreen(Game* game) : Screen(game) {}
    int32_t isKind(int32_t kind) override;

protected:
    // The left soft key or a pending pause request: the request is taken
    // and the pause menu pushed. True then; nothing else happens this tick.
    bool openPauseMenu();
    // A file the game cannot be played without, as a level's: the standard
    // error names the game, the file and the folder ("cannot be opened"
    // unless `opened`, else "is damaged"), and the error screen covers
    // this one for good, so the game ends neither won nor lost. -1.
    int32_t cannotRead(const char* what, const char* file, bool opened);
    // The combat music and the current mission's music stop.
    void stopLevelMusic();
    // Sounds 42, 43 and 44 stop.
    static void stopMiniGameSounds();
    // Text 49 ("go on") in font bank 64 wrapped across the screen at
    // (W / 2, y), shown while bit 3 of the frame count is clear.
    void drawPrompt(int32_t y, uint32_t align);
    // The opening countdown `ticks` into it: frame ticks / 2 + 2 of bank 23
    // while that is at most 10, then frame 2 of the language's own bank,
    // at the centre.
    void drawCountdown(int32_t ticks);
    // Frame f (0 won, 1 lost) of bank 23 and of the language's own bank.
    void drawBanner(int32_t f, int32_t x, int32_t y);
    // Every draw ends with the pad's ring, frame 18 of bank 66.
    void drawPadRing();
    void fillBlack();
};
