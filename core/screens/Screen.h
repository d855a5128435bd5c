// The base of everything on the screen stack, with its touch zones and the
// translation of pen calls into zone events.
#pragma once

#include "core/screens/ButtonMask.h"

#include <cstdint>

struct Game;

// Screen kinds, as the screens answer Screen::isKind.
enum ScreenKind : int32_t {
    KindGameplay = 1,
    KindMainMenu = 2,
    KindTitle = 3,
    KindSave = 5,
    KindOptions = 7,
    KindInGameOptions = 8,
    KindMiniGame = 9,
};

// The zone of the right soft key (back); the ids from here up name soft keys
// and on-screen buttons.
constexpr int32_t kBackZone = 0x70000000;

// Inclusive rectangle in logical pixels.
struct TouchZone {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t id = 0;
};

class Screen {
public:
    explicit Screen(Game* game);
    virtual ~Screen();

    virtual int32_t isKind(int32_t kind);
    virtual int32_t enter();
    virtual void leave();
    virtual void update() = 0;
    virtual void draw();
    virtual void refresh();
    virtual void unloadLevel();
    virtual void onPenDown();
    virtual void onPenUp();
    virtual void onPenMove();
    virtual void onZonePressed(int32_t id, int32_t byPenDown);
    virtual void onZoneLeft(int32_t id);
    virtual void onZoneClicked(int32_t id, TouchZone* zone);
    virtual void onDrag(int32_t id, int32_t dx, int32_t dy, uint32_t ms);

    int32_t addTouchZone(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
    int32_t moveTouchZone(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
    TouchZone* findTouchZone(int32_t x, int32_t y);
    // Sets an empty zone table of the given capacity: 1, or 0 without memory.
    int32_t allocateZoneTable(uint32_t capacity);
    void freeZoneTable();

    // Zones that work as keys put them down while the pen presses them and
    // up when it leaves or lifts. A screen that is covered or leaves the
    // stack never sees that lift, so the stack lets go of its touch then
    // (letGoOfTouch): every press gets its release.
    void pressZoneKeys(ButtonMask keys);
    void releaseZoneKeys(ButtonMask keys);
    // The keys the touch holds go up, and the touch is forgotten: a pen
    // still down when the screen is on top again presses anew as it moves.
    void letGoOfTouch();

    void drawSoftKeyIcon(int32_t a, int32_t show);
    void drawScrollArrows(int32_t upY, int32_t downY);

    Game* game;
    TouchZone** zones = nullptr;
    uint32_t zoneCapacity = 0;
    uint32_t zoneCount = 0;
    TouchZone defaultZone;
    TouchZone* currentZone = nullptr;
    // The zone under the pen when its table went, kept until the pen lifts
    // or a zone of its id is added again.
    TouchZone penZone;
    uint8_t dragging = 0;
    int32_t dragId = 0;
    int32_t lastPenX = 0, lastPenY = 0;
    uint32_t lastPenTick = 0;
    // The keys the zones put down that have not gone up yet.
    ButtonMask touchKeys = 0;
    // Scroll-arrow highlights, set by the list menus.
    int32_t upHighlight = 0;
    int32_t downHighlight = 0;
    // The stack's bookkeeping: calls into this screen under way, and set
    // once it has left the stack while one of them still runs.
    int32_t callDepth = 0;
    uint8_t retired = 0;
};
