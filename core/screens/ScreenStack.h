// The game object's stack of at most ten screens. It owns its screens, except
// the out-of-memory screen, which the game object owns. Only the top screen
// gets pen calls, so a screen that is covered or leaves lets go of its touch
// (Screen::letGoOfTouch): the keys its zones hold go up. A screen that
// leaves takes the tick's key presses with it, and a pen on a soft-key
// corner until it lifts.
#pragma once

#include <cstdint>

struct Game;
class Screen;

constexpr int kScreenStackSize = 10;

struct ScreenStack {
    Screen* screens[kScreenStackSize] = {};
    int32_t topIndex = -1;

    void push(Game* game, Screen* screen);
    void pop(Game* game);
    void popAll(Game* game);
    void replaceTop(Game* game, Screen* screen);
    // Refreshes the top screen, if any, inside a call bracket.
    void refreshTop();
    Screen* top() const { return topIndex >= 0 ? screens[topIndex] : nullptr; }
    bool empty() const { return topIndex < 0; }

    // Puts the out-of-memory screen on top unless it is already there.
    void showOutOfMemory(Game* game);

    // Brackets a call into a screen: a screen that leaves the stack
    // meanwhile is deleted only by the endCall that closes its last call.
    // The count lives in the screen, so any number of screens can be in
    // calls at once (one that left the stack may still be unwinding one).
    static void beginCall(Screen* screen);
    static void endCall(Screen* screen);

private:
    void remove(Game* game, Screen* screen);
    void place(Game* game, Screen* screen);
    void enterScreen(Screen* screen);
    void refreshScreen(Screen* screen);
};

// Scoped beginCall / endCall.
class ScreenCallGuard {
public:
    ScreenCallGuard(ScreenStack& stack, Screen* screen) : stack_(stack), screen_(screen) { stack_.beginCall(screen); }
    ~ScreenCallGuard() { stack_.endCall(screen_); }
    ScreenCallGuard(const ScreenCallGuard&) = delete;
    ScreenCallGuard& operator=(const ScreenCallGuard&) = delete;

private:
    ScreenStack& stack_;
    Screen* screen_;
};
