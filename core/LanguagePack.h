// The texts of one language, in 45 sections.
#pragma once

#include <cstdint>

constexpr int kLanguageSections = 45;

struct LanguagePack {
    int32_t language = 0;
    uint8_t sectionFlags[kLanguageSections] = {};

    LanguagePack() = default;
    virtual ~LanguagePack();
    // Loads the flagged sections of the current language: 0 or negative.
    int32_t load();
};
