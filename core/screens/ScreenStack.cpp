#include "core/screens/ScreenStack.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/screens/OutOfMemoryScreen.h"
#include "core/screens/Screen.h"

void ScreenStack::beginCall(Screen* screen) {
    if (screen) screen->callDepth++;
}

void ScreenStack::endCall(Screen* screen) {
    if (!screen || screen->callDepth <= 0) return;
    if (--screen->callDepth == 0 && screen->retired) destroyZeroed(screen);
}

void ScreenStack::remove(Game* game, Screen* screen) {
    screen->letGoOfTouch();
    // This tick's presses were the leaving screen's: what the tick still
    // runs below it (a repaint of the level under the pause menu) does not
    // take them again. Held keys stay held, so letting go of them later
    // presses nothing either.
    game->pressedButtons = 0;
    if (game->penOnCorner) game->penTaken = 1;
    {
        ScreenCallGuard guard(*this, screen);
        screen->leave();
    }
    if (screen == static_cast<Screen*>(game->outOfMemoryScreen)) return;
    if (screen->callDepth > 0) {
        screen->retired = 1;  // its call is still on the way out
        return;
    }
    destroyZeroed(screen);
}

void ScreenStack::enterScreen(Screen* screen) {
    ScreenCallGuard guard(*this, screen);
    screen->enter();
}

void ScreenStack::refreshScreen(Screen* screen) {
    ScreenCallGuard guard(*this, screen);
    screen->refresh();
}

void ScreenStack::place(Game* game, Screen* screen) {
    if (!screen) {
        popAll(game);
        screen = static_cast<Screen*>(game->outOfMemoryScreen);
        if (!screen) return;
    }
    if (topIndex + 1 >= kScreenStackSize) {
        // A full stack has no room: the new screen is dropped like one that
        // could not be made, and the out-of-memory screen takes the top.
        if (screen != static_cast<Screen*>(game->outOfMemoryScreen)) destroyZeroed(screen);
        showOutOfMemory(game);
        return;
    }
    topIndex++;
    screens[topIndex] = screen;
    enterScreen(screen);
}

void ScreenStack::push(Game* game, Screen* screen) {
    // The covered screen gets no more pen calls: its touch ends here.
    if (Screen* covered = top()) covered->letGoOfTouch();
    place(game, screen);
}

void ScreenStack::pop(Game* game) {
    if (topIndex < 0) return;
    Screen* old = screens[topIndex];
    screens[topIndex] = nullptr;
    topIndex--;
    remove(game, old);
    refreshTop();
}

void ScreenStack::refreshTop() {
    if (topIndex >= 0) refreshScreen(screens[topIndex]);
}

void ScreenStack::popAll(Game* game) {
    while (topIndex >= 0) pop(game);
}

void ScreenStack::replaceTop(Game* game, Screen* screen) {
    if (topIndex >= 0) {
        Screen* old = screens[topIndex];
        screens[topIndex] = nullptr;
        topIndex--;
        remove(game, old);
    }
    place(game, screen);
}

void ScreenStack::showOutOfMemory(Game* game) {
    Screen* oom = static_cast<Screen*>(game->outOfMemoryScreen);
    if (!oom || top() == oom) return;
    if (Screen* covered = top()) covered->letGoOfTouch();
    if (topIndex + 1 >= kScreenStackSize) {
        // No room on a full stack: the out-of-memory screen takes the top.
        Screen* old = screens[topIndex];
        screens[topIndex] = nullptr;
        topIndex--;
        remove(game, old);
    }
    topIndex++;
    screens[topIndex] = oom;
    enterScreen(oom);
}
