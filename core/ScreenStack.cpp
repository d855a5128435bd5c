#include "core/ScreenStack.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/OutOfMemoryScreen.h"
#include "core/Screen.h"

void ScreenStack::remove(Game* game, Screen* screen) {
    screen->leave();
    if (screen == static_cast<Screen*>(game->outOfMemoryScreen)) return;
    if (busyDepth > 0 && screen == busyScreen) {
        busyRetired = true;  // its call is still on the way out
        return;
    }
    destroyZeroed(screen);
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
    screen->enter();
}

void ScreenStack::push(Game* game, Screen* screen) { place(game, screen); }

void ScreenStack::pop(Game* game) {
    if (topIndex < 0) return;
    Screen* old = screens[topIndex];
    screens[topIndex] = nullptr;
    topIndex--;
    remove(game, old);
    if (topIndex >= 0) screens[topIndex]->refresh();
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
    if (topIndex + 1 >= kScreenStackSize) {
        // No room on a full stack: the out-of-memory screen takes the top.
        Screen* old = screens[topIndex];
        screens[topIndex] = nullptr;
        topIndex--;
        remove(game, old);
    }
    topIndex++;
    screens[topIndex] = oom;
    oom->enter();
}

void ScreenStack::beginCall(Screen* screen) {
    if (busyDepth++ == 0) {
        busyScreen = screen;
        busyRetired = false;
    }
}

void ScreenStack::endCall() {
    if (busyDepth <= 0) return;
    if (--busyDepth == 0) {
        if (busyRetired && busyScreen) destroyZeroed(busyScreen);
        busyScreen = nullptr;
        busyRetired = false;
    }
}
