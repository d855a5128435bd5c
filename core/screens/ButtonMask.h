// The button bits shared by the window procedure, the screens and the hero.
#pragma once

#include <cstdint>

using ButtonMask = uint32_t;

namespace Button {
enum : ButtonMask {
    Digit0 = 0x1,
    Digit1 = 0x2,
    Digit2 = 0x4,
    Digit3 = 0x8,
    Digit4 = 0x10,
    Digit5 = 0x20,
    Digit6 = 0x40,
    Digit7 = 0x80,
    Digit8 = 0x100,
    Digit9 = 0x200,
    Star = 0x400,
    Pound = 0x800,
    Action = 0x1000,
    Left = 0x2000,
    Right = 0x4000,
    Up = 0x8000,
    Down = 0x10000,
    RightSoftKey = 0x20000,
    LeftSoftKey = 0x40000,
    // The item-select events ItemKnives, ItemSword, ItemBombs and
    // ItemFireballs, pressed for one tick by the HUD's item selection.
    PromptAction0 = 0x800000,
    PromptAction2 = 0x2000000,
    PromptAction3 = 0x4000000,
    PromptAction4 = 0x8000000,
    AnyKey = 0x10000000,
    Talk = 0x40000000,
    F11 = 0x80000000,
};
}  // namespace Button

// Menus take any of these as select.
constexpr ButtonMask kMenuSelectButtons = Button::Action | Button::Digit5 | Button::LeftSoftKey;
