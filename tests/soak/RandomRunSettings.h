// What the run of the missions under random input takes from its
// environment: the seed of its generator (MORVANE_RANDOM_SEED, any number a
// 64-bit unsigned word holds, 1 when unset) and the frames it plays a stop
// (MORVANE_RANDOM_FRAMES, 1 up to what the run's 32-bit frame counters hold,
// 20000 when unset). A value is taken only when it is wholly a number in
// range, digits and nothing else; any other is refused, so that a seed
// given to replay a failure is never played as another.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

struct RandomRunSettings {
    static constexpr uint64_t kMostSeed = std::numeric_limits<uint64_t>::max();
    static constexpr uint64_t kMostFrames = std::numeric_limits<int32_t>::max();
    uint64_t seed = 1;
    int32_t frames = 20000;
};

// The text as a number from `least` to `most`: only digits, all of it;
// none for anything else (nothing, a sign, a space, a letter, a number out
// of range).
inline std::optional<uint64_t> wholeNumber(std::string_view text, uint64_t least, uint64_t most) {
    // Unsigned, it takes no sign and no space before the digits.
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
    return value;
}

// One variable of the environment (its text, null when unset) into
// `value`, which an unset variable leaves as it is: false, with `error`
// naming the variable and what it holds, when it is refused.
inline bool readWholeNumber(const char* name, const char* text, uint64_t least, uint64_t most, uint64_t& value,
                            std::string& error) {
    if (!text) return true;
    if (const std::optional<uint64_t> number = wholeNumber(text, least, most)) {
        value = *number;
        return true;
    }
    error = std::string(name) + " holds \"" + text + "\", not a whole number from " + std::to_string(least) + " to " +
            std::to_string(most) + " (digits only); unset, it is " + std::to_string(value);
    return false;
}

// Both variables, each looked up by name (as getenv does): false, with
// `error` saying which and why, when either is refused.
template <class Lookup>
bool readRandomRunSettings(Lookup lookup, RandomRunSettings& settings, std::string& error) {
    uint64_t seed = settings.seed, frames = static_cast<uint64_t>(settings.frames);
    if (!readWholeNumber("MORVANE_RANDOM_SEED", lookup("MORVANE_RANDOM_SEED"), 0, RandomRunSettings::kMostSeed, seed, error) ||
        !readWholeNumber("MORVANE_RANDOM_FRAMES", lookup("MORVANE_RANDOM_FRAMES"), 1, RandomRunSettings::kMostFrames, frames,
                         error))
        return false;
    settings.seed = seed;
    settings.frames = static_cast<int32_t>(frames);
    return true;
}
