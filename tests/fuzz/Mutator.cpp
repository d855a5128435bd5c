/*
 * Derives variants of an input from one 32-bit state that each draw advances. A variant takes one
 * to four changes, each made to the result of the one before, so every change checks the current
 * size first. The order of draws is part of the result: adding or removing one alters the variants
 * that follow.
 */
#include "tests/fuzz/Mutator.h"

// A zero state would stay zero for ever, which is why the constructor turns seed 0 into 1.
uint32_t Mutator::next() {
    // xorshift32: the same sequence on every machine.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Half the draws stay within the first 64 bytes. For n of 0 the result is 0, which is no valid
// index, so callers check for empty data before indexing.
size_t Mutator::offset(size_t n) {
    if (n == 0) return 0;
    if (next() % 2 == 0) return next() % (n < 64 ? n : 64);
    return next() % n;
}

uint32_t Mutator::boundaryValue(size_t size) {
    static const uint32_t kValues[] = {0,      1,      2,          3,          4,          0x7F,       0x80,
                                       0xFF,   0x100,  1023,       1024,       0x7FFF,     0x8000,     0xFFFF,
                                       0x10000, 150000, 0x78000,    0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    switch (next() % 4) {
        // Gives size - 4 to size + 3: 96 to 103 for 100 bytes. Sizes below 4 can wrap, so 2 may
        // give 0xFFFFFFFE.
        case 0: return static_cast<uint32_t>(size + next() % 8 - 4);
        case 1: return next();
        default: return kValues[next() % (sizeof kValues / sizeof kValues[0])];
    }
}

Bytes Mutator::mutate(const Bytes& seed) {
    Bytes out = seed;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; c++) {
        switch (next() % 6) {
            case 0:  // flip one bit
                if (!out.empty()) out[offset(out.size())] ^= static_cast<uint8_t>(1u << (next() % 8));
                break;
            case 1:  // cut the end
                // The remainder is below the size, so at least one byte goes and possibly all.
                if (!out.empty()) out.resize(next() % out.size());
                break;
            case 2: {  // insert a few bytes
                const size_t at = out.empty() ? 0 : offset(out.size() + 1) % (out.size() + 1);
                const size_t n = 1 + next() % 8;
                Bytes more(n);
                for (uint8_t& b : more) b = static_cast<uint8_t>(next());
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
                break;
            }
            case 3: {  // remove a range
                if (out.empty()) break;
                const size_t at = offset(out.size());
                const size_t n = 1 + next() % 16;
                // The end is clamped: with 10 bytes, at 8 and n 5, only the last two go.
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                          out.begin() + static_cast<std::ptrdiff_t>(at + n < out.size() ? at + n : out.size()));
                break;
            }
            case 4: {  // a boundary value over a 16-bit word
                if (out.size() < 2) break;
                // The last start is size - 2, which keeps at + 1 inside; the word need not be
                // aligned.
                const size_t at = offset(out.size() - 1);
                const uint32_t v = boundaryValue(out.size());
                // Only the low 16 bits are stored, low byte first: 150000 (0x249F0) becomes F0 49.
                out[at] = static_cast<uint8_t>(v);
                out[at + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            default: {  // a boundary value over a 32-bit word
                if (out.size() < 4) break;
                const size_t at = offset(out.size() - 3);
                const uint32_t v = boundaryValue(out.size());
                for (int k = 0; k < 4; k++) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
                break;
            }
        }
    }
    return out;
}
