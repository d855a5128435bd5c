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

    // Screens inside one of their own calls. One that leaves the stack
    // meanwhile is deleted only when its last call is over.
    struct BusyScreen {
        Screen* screen;
        int32_t depth;
        bool retired;
    };
    static constexpr int kMaxBusy = kScreenStackSize + 4;
    BusyScreen busy[kMaxBusy] = {};
    int32_t busyCount = 0;

    void push(Game* game, Screen* screen);
    void pop(Game* game);
    void popAll(Game* game);
    void replaceTop(Game* game, Screen* screen);
    Screen* top() const { return topIndex >= 0 ? screens[topIndex] : nullptr; }
    bool empty() const { return topIndex < 0; }

    // Puts the out-of-memory screen on top unless it is already there.
    void showOutOfMemory(Game* game);

    // Brackets a call into a screen: a screen that leaves the stack
    // meanwhile is deleted only by the closing endCall.
    void beginCall(Screen* screen);
    void endCall(Screen* screen);

private:
    void remove(Game* game, Screen* screen);
    void place(Game* game, Screen* screen);
    void enterScreen(Screen* screen);
    void refreshScreen(Screen* screen);
    BusyScreen* findBusy(Screen* screen);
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
