// Writer of the characters' saved state (CharacterSaveRecord): the weapon,
// the attachment bones, the health and the state timer, little-endian.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

struct CharacterRecord {
    uint8_t weapon = 5;
    std::vector<int32_t> bones;
    // The count as written when set; else the bones' number.
    std::optional<uint8_t> count{};
    uint16_t maxHealth = 0;
    uint16_t health = 0;
    int32_t stateTimer = 0;
};

Bytes characterSaveRecord(const CharacterRecord& record);
