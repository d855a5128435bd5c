// The rows of the action-button table (ActionButtonTable) that the hero's
// input and reactions read, by what each row does for him.
#pragma once

#include <cstdint>

enum HeroActionRow : int32_t {
    kRowLeft = 0,
    kRowRight = 1,
    kRowUp = 2,
    kRowDown = 3,
    kRowHoldLeft = 4,
    kRowHoldRight = 5,
    kRowWalk = 6,
    kRowCrouch = 7,
    kRowHigherJump = 8,
    kRowContext = 9,
    kRowUseItem = 10,
    kRowAttack = 11,
    kRowCounter = 13,
    kRowDrawSword = 22,
    kRowKnives = 34,
    kRowSword = 36,
    kRowBombs = 38,
    kRowFireballs = 39,
};
