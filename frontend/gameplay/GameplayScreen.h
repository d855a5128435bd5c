// The screen on which a level is played: its draw runs the gameplay frame,
// and its eighteen touch zones turn the stylus into the keys' button events.
#pragma once

#include "core/screens/Screen.h"

// Touch zones of the gameplay screen.
namespace GameplayZone {
constexpr int32_t Unlocks = 0x70000004;
constexpr int32_t Shop = 0x70000010;
constexpr int32_t ActionArea = 0x70000045;
constexpr int32_t ActionButton = 0x70000050;
constexpr int32_t WalkCrouch = 0x70000044;
constexpr int32_t Context = 0x7000004d;
constexpr int32_t Unused = 0x7000004e;
constexpr int32_t SoftKey = 0x70000048;
constexpr int32_t Attack = 0x70000047;
constexpr int32_t Item = 0x70000046;
constexpr int32_t PadLeft = 0x70000040;
constexpr int32_t PadRight = 0x70000041;
constexpr int32_t PadUp = 0x70000042;
constexpr int32_t PadDown = 0x70000043;
constexpr int32_t PadUpLeft = 0x70000049;
constexpr int32_t PadUpRight = 0x7000004a;
constexpr int32_t PadDownLeft = 0x7000004b;
constexpr int32_t PadDownRight = 0x7000004c;
}  // namespace GameplayZone

// Which part of the pad is lit: padCode 1..8 the directions, this for an
// action button held.
constexpr int32_t kPadActionHeld = 17;

class GameplayScreen : public Screen {
public:
    explicit GameplayScreen(Game* game) : Screen(game) {}
    int32_t isKind(int32_t kind) override;
    // 0, or -1 (no zone table), -2, -3, -6, -7, -8, -9 by the zone that
    // could not be added.
    int32_t enter() override;
    void update() override;
    void draw() override;
    void onZonePressed(int32_t id, int32_t byPenDown) override;
    void onZoneLeft(int32_t id) override;
    void onZoneClicked(int32_t id, TouchZone* zone) override;

    uint8_t firstDraw = 1;
    // While 0 a draw shows the level without advancing it.
    uint8_t levelUpdate = 1;
    int32_t padCode = 0;
    // The right-hand button lit: 0 none, 1 attack, 2 item.
    int32_t buttonMark = 0;

private:
    void startBombThrow();
    void clickWalkCrouch();
    void clickShop();
    void drawStart();
    void drawControls();
};
