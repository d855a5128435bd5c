// Deterministic variants of valid inputs: flipped bits, cut ends, inserted
// and removed bytes, and boundary values written over 16- and 32-bit words
// (where counts, sizes and offsets stand).
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>

class Mutator {
public:
    explicit Mutator(uint32_t seed) : state(seed ? seed : 1) {}

    // The seed with one to four changes.
    Bytes mutate(const Bytes& seed);
    uint32_t next();

private:
    // An offset into n bytes, most often near the start where the headers are.
    size_t offset(size_t n);
    uint32_t boundaryValue(size_t size);

    uint32_t state;
};
