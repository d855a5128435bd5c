// Writer of "interrogation_configs.bar": one packed entry that holds a
// directory and the configurations back to back. A configuration is its
// time allowance, its step count and four bytes a step.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <vector>

// The kind byte of a section break.
constexpr uint8_t kInterrogationBreak = 255;
// The lead byte of a step that calls no successor.
constexpr int8_t kInterrogationNoLead = -1;

struct InterrogationStepSpec {
    uint8_t kind = 0;  // the symbol, or kInterrogationBreak
    uint8_t layoutFrame = 0;  // the frame of bank 21 that places it
    int8_t duration = 0;  // the circle's starting radius
    int8_t lead = kInterrogationNoLead;  // the radius at which the next step enters
};

struct InterrogationConfigSpec {
    uint32_t time = 0;  // tenths of the round's ticks
    std::vector<InterrogationStepSpec> steps;
    // The count byte as written; -1 writes steps.size().
    int32_t count = -1;
};

// One configuration entry.
Bytes interrogationConfigBytes(const InterrogationConfigSpec& config);
// The unpacked content: the directory of the entries and the entries.
Bytes interrogationConfigsContent(const std::vector<Bytes>& entries);
// The whole "interrogation_configs.bar".
Bytes interrogationConfigsFile(const std::vector<InterrogationConfigSpec>& configs);
