// The game object's stack of at most ten screens. It owns its screens, except
// the out-of-memory screen, which the game object owns.
#pragma once

#include <cstdint>

struct Game;
class Screen;

constexpr int kScreenStackSize = 10;

struct ScreenStack {
    Screen* screens[kScreenStackSize] = {};
    int32_t topIndex = -1;

    // A screen removed while one of its own calls runs is kept here and
    // deleted once that call is over.
    Screen* busyScreen = nullptr;
    int32_t busyDepth = 0;
    bool busyRetired = false;

    void push(Game* game, Screen* screen);
    void pop(Game* game);
    void popAll(Game* game);
    void replaceTop(Game* game, Screen* screen);
    Screen* top() const { return topIndex >= 0 ? screens[topIndex] : nullptr; }
    bool empty() const { return topIndex < 0; }

    // Puts the out-of-memory screen on top unless it is already there.
    void showOutOfMemory(Game* game);

    // Brackets a call into a screen (pen call, update, draw): a screen that
    // leaves the stack meanwhile is deleted only by the closing endCall.
    void beginCall(Screen* screen);
    void endCall();

private:
    void remove(Game* game, Screen* screen);
    void place(Game* game, Screen* screen);
};

// Scoped beginCall / endCall.
class ScreenCallGuard {
public:
    ScreenCallGuard(ScreenStack& stack, Screen* screen) : stack_(stack) { stack_.beginCall(screen); }
    ~ScreenCallGuard() { stack_.endCall(); }
    ScreenCallGuard(const ScreenCallGuard&) = delete;
    ScreenCallGuard& operator=(const ScreenCallGuard&) = delete;

private:
    ScreenStack& stack_;
};
