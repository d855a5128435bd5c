/*
 * Turns raw pen calls into zone events and keeps the table of touch zones they are tested against.
 * Pen down, move and up look up the zone under the pen, remember it in currentZone and call the
 * virtual zone handlers, which do nothing here. Zones that act as keys feed the game's key events,
 * with touchKeys recording what still has to be released. The table must be allocated before zones
 * are added, since its capacity starts at zero.
 */
#include "core/screens/Screen.h"

#include "core/Game.h"
#include "core/screens/Input.h"
#include "core/Memory.h"
#include "core/drawing/SpriteBank.h"
#include "core/drawing/Surface.h"
#include "core/Shell.h"
#include "platform/Platform.h"

Screen::Screen(Game* g) : game(g) { defaultZone.id = -1; }

Screen::~Screen() { freeZoneTable(); }

int32_t Screen::isKind(int32_t) { return 0; }
int32_t Screen::enter() { return 0; }
void Screen::leave() {}
void Screen::refresh() {}
void Screen::unloadLevel() {}
void Screen::onZonePressed(int32_t, int32_t) {}
void Screen::onZoneLeft(int32_t) {}
void Screen::onZoneClicked(int32_t, TouchZone*) {}
void Screen::onDrag(int32_t, int32_t, int32_t, uint32_t) {}

void Screen::draw() {
    Surface& s = game->frameSurface;
    uint32_t oldColour = s.colour;
    uint16_t oldPixel = s.pixelColour;
    s.colour = 0xFFFF0000u;
    s.pixelColour = 0x801F;
    for (uint32_t i = 0; i < zoneCount; i++) {
        const TouchZone* z = zones[i];
        int32_t w = z->right - z->left, h = z->bottom - z->top;
        // The edges are inclusive, so w and h are one less than the zone's size, and a zone of one
        // pixel is skipped.
        if (w != 0 || h != 0) s.drawRect(z->left, z->top, w, h);
    }
    s.colour = oldColour;
    s.pixelColour = oldPixel;
}

int32_t Screen::allocateZoneTable(uint32_t capacity) {
    freeZoneTable();
    // Zero capacity counts as success and leaves no table; addTouchZone then refuses every zone.
    if (capacity == 0) return 1;
    zones = static_cast<TouchZone**>(allocPlain(sizeof(TouchZone*) * capacity));
    if (!zones) return 0;
    zoneCapacity = capacity;
    return 1;
}

void Screen::freeZoneTable() {
    // A pen that pressed a zone keeps it until it lifts, so that its press
    // still gets its click when the table is made anew under it.
    for (uint32_t i = 0; i < zoneCount; i++) {
        if (zones[i] != currentZone) continue;
        penZone = *zones[i];
        currentZone = &penZone;
    }
    for (uint32_t i = 0; i < zoneCount; i++) freeBlock(zones[i]);
    freeBlock(zones);
    zones = nullptr;
    zoneCapacity = 0;
    zoneCount = 0;
}

int32_t Screen::addTouchZone(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    TouchZone* z = static_cast<TouchZone*>(allocZeroed(sizeof(TouchZone)));
    if (!z) return 0;
    z->id = id;
    z->left = x;
    z->top = y;
    // Inclusive edge: x 10 and w 20 give right 29.
    z->right = x + w - 1;
    z->bottom = y + h - 1;
    if (zoneCount < zoneCapacity) {
        zones[zoneCount++] = z;
        // The zone made anew takes back the pen that pressed its old self.
        if (currentZone == &penZone && id == penZone.id) currentZone = z;
        return 1;
    }
    freeBlock(z);
    return 0;
}

int32_t Screen::moveTouchZone(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    for (uint32_t i = 0; i < zoneCount; i++) {
        TouchZone* z = zones[i];
        if (z->id != id) continue;
        z->left = x;
        z->top = y;
        z->right = x + w - 1;
        z->bottom = y + h - 1;
        return 1;
    }
    return 0;
}

// Where zones overlap, the one added first wins. A miss returns defaultZone with id -1, so callers
// need no null test.
TouchZone* Screen::findTouchZone(int32_t x, int32_t y) {
    for (uint32_t i = 0; i < zoneCount; i++) {
        TouchZone* z = zones[i];
        if (z->left <= x && x <= z->right && z->top <= y && y <= z->bottom) return z;
    }
    return &defaultZone;
}

void Screen::onPenDown() {
    int32_t x = 0, y = 0;
    getPenPosition(&x, &y);
    TouchZone* zone = findTouchZone(x, y);
    // Cleared before the handler runs, so a drag begun in onZonePressed is kept.
    dragging = 0;
    currentZone = zone;
    onZonePressed(zone->id, 1);
}

void Screen::onPenMove() {
    int32_t x = 0, y = 0;
    getPenPosition(&x, &y);
    if (dragging) {
        uint32_t now = platform::tickCount();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32. The minimum of 1 below lets onDrag divide by the time.
        uint32_t ms = now - lastPenTick;
        if (ms < 1) ms = 1;
        onDrag(dragId, x - lastPenX, y - lastPenY, ms);
        lastPenX = x;
        lastPenY = y;
        lastPenTick = now;
    }
    TouchZone* zone = findTouchZone(x, y);
    if (currentZone) {
        if (zone == currentZone) return;
        // During a drag only the dragged zone hears of the pen leaving or coming back; other zones
        // it crosses stay silent.
        if (!(dragging && dragId != currentZone->id)) onZoneLeft(currentZone->id);
        if (!(dragging && dragId != zone->id)) onZonePressed(zone->id, 0);
        currentZone = zone;
    } else {
        currentZone = zone;
        if (!(dragging && dragId != zone->id)) onZonePressed(zone->id, 0);
    }
}

void Screen::onPenUp() {
    bool wasDragging = dragging != 0;
    TouchZone* zone = currentZone;
    // The touch is forgotten before the click goes out, so a handler that rebuilds the zone table
    // finds no pressed zone to carry over. After a drag the click goes to dragId, wherever the pen
    // lifted.
    dragging = 0;
    currentZone = nullptr;
    if (wasDragging)
        onZoneClicked(dragId, zone);
    else if (zone)
        onZoneClicked(zone->id, zone);
}

void Screen::pressZoneKeys(ButtonMask keys) {
    game->keyDownEvents |= keys;
    touchKeys |= keys;
}

void Screen::releaseZoneKeys(ButtonMask keys) {
    game->keyUpEvents |= keys;
    touchKeys &= ~keys;
}

// Releases just the keys still held by zones, without sending a leave or click event.
void Screen::letGoOfTouch() {
    game->keyUpEvents |= touchKeys;
    touchKeys = 0;
    currentZone = nullptr;
    dragging = 0;
}

void Screen::drawSoftKeyIcon(int32_t, int32_t show) {
    bool hasSoftKeyZone = false;
    for (uint32_t i = 0; i < zoneCount; i++) hasSoftKeyZone |= zones[i]->id == kBackZone;
    if (!hasSoftKeyZone && !show) return;
    SpriteBank* bank = loadedSpriteBank(game, 6);
    if (!bank) return;
    int32_t frame = (game->pressedButtons & Button::RightSoftKey) ? 48 : 47;
    bank->drawFrame(frame, gLogicalWidth - 35, gLogicalHeight, 0);
}

void Screen::drawScrollArrows(int32_t upY, int32_t downY) {
    // Runs through 0 to 3, three frames each: frame 7 gives 2. It is added for the up arrow and
    // subtracted for the down arrow, so they bob in opposite directions.
    int32_t bob = (game->frameCounter % 12) / 3;
    uint32_t upFlags = upHighlight ? 0xA00000u : 0x8B0000u;
    uint32_t downFlags = downHighlight ? 0xA00000u : 0x8B0000u;
    // Cleared even when the bank is missing, so a highlight lasts for one call. A y of -1 leaves
    // that arrow out.
    upHighlight = 0;
    downHighlight = 0;
    SpriteBank* bank = loadedSpriteBank(game, 6);
    if (!bank) return;
    if (upY != -1) bank->drawFrame(54, gLogicalWidth / 2, upY + bob, upFlags);
    if (downY != -1) bank->drawFrame(55, gLogicalWidth / 2, downY - bob, downFlags);
}
