// Names with a number in them, for test screens, texts and sections.
#pragma once

#include <string>

// prefix, n and suffix joined by appending: GCC 12 warns, wrongly, about
// the inlined copy of `"s" + std::to_string(n)` in optimised builds.
inline std::string numbered(std::string prefix, long long n, const char* suffix = "") {
    prefix += std::to_string(n);
    prefix += suffix;
    return prefix;
}
