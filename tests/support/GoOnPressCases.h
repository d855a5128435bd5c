// The presses that end a hint asking only to go on, as the tests of it
// play them: Enter or 5, the hero standing or running, the key down for one
// tick or for a few.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

struct GoOnPress {
    // The virtual keys of Enter and 5.
    static constexpr uint32_t kEnter = 0x0D, kFive = 0x35;
    uint32_t key;
    bool running;
    int held;  // ticks the key stays down
};

inline void PrintTo(const GoOnPress& c, std::ostream* os) {
    *os << (c.key == GoOnPress::kFive ? "5" : "Enter") << (c.running ? " running" : " standing") << " held " << c.held;
}

inline auto everyGoOnPress() {
    return testing::Values(GoOnPress{GoOnPress::kEnter, false, 1}, GoOnPress{GoOnPress::kEnter, false, 4},
                           GoOnPress{GoOnPress::kEnter, true, 1}, GoOnPress{GoOnPress::kEnter, true, 4},
                           GoOnPress{GoOnPress::kFive, false, 1}, GoOnPress{GoOnPress::kFive, false, 4},
                           GoOnPress{GoOnPress::kFive, true, 1}, GoOnPress{GoOnPress::kFive, true, 4});
}

inline std::string goOnPressName(const testing::TestParamInfo<GoOnPress>& info) {
    return std::string(info.param.key == GoOnPress::kFive ? "Five" : "Enter") + (info.param.running ? "_Running" : "_Standing") +
           "_Held" + std::to_string(info.param.held);
}
