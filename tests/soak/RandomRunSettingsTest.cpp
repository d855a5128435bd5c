// The seed and the frames a stop that the run of the missions under random
// input takes from its environment: every number in range as itself, and
// anything else refused; and the program itself, given a value it refuses,
// ends before any test with a failing status and a line that names the
// variable and what it holds.
#include "tests/soak/RandomRunSettings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct NumberCase {
    const char* text;
    std::optional<uint64_t> taken;  // none: refused
};

TEST(RandomRunSettingsTest, ASeedIsAnyNumberASixtyFourBitWordHoldsWrittenInDigitsAlone) {
    const NumberCase cases[] = {
        {"0", 0},
        {"1", 1},
        {"987654321", 987654321},
        {"18446744073709551615", UINT64_MAX},
        {"0012", 12},  // digits alone, the leading zeros too
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"+5", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(wholeNumber(c.text, 0, RandomRunSettings::kMostSeed), c.taken);
    }
}

TEST(RandomRunSettingsTest, TheFramesAStopArePositiveAndFitTheRunsFrameCounters) {
    const NumberCase cases[] = {
        {"1", 1},
        {"300", 300},
        {"20000", 20000},
        {"2147483647", 2147483647},
        {"0", std::nullopt},
        {"2147483648", std::nullopt},
        {"4294967297", std::nullopt},  // 1 in a 32-bit word
        {"-5", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"+5", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(wholeNumber(c.text, 1, RandomRunSettings::kMostFrames), c.taken);
    }
}

// The two variables read together: unset, each keeps its default; set,
// each is taken as itself; one refused leaves the settings as they were
// and says which it was and what it held.
TEST(RandomRunSettingsTest, UnsetVariablesKeepTheDefaultsAndARefusedOneIsNamedWithWhatItHolds) {
    struct Case {
        std::map<std::string, std::string> set;
        bool taken;
        uint64_t seed;
        int32_t frames;
        const char* said;  // in the refusal
    };
    const Case cases[] = {
        {{}, true, 1, 20000, ""},
        {{{"MORVANE_RANDOM_SEED", "18446744073709551615"}}, true, UINT64_MAX, 20000, ""},
        {{{"MORVANE_RANDOM_FRAMES", "300"}}, true, 1, 300, ""},
        {{{"MORVANE_RANDOM_SEED", "987654321"}, {"MORVANE_RANDOM_FRAMES", "2147483647"}}, true, 987654321, 2147483647, ""},
        {{{"MORVANE_RANDOM_SEED", "12abc"}}, false, 1, 20000, "MORVANE_RANDOM_SEED holds \"12abc\""},
        {{{"MORVANE_RANDOM_SEED", ""}}, false, 1, 20000, "MORVANE_RANDOM_SEED holds \"\""},
        {{{"MORVANE_RANDOM_SEED", "7"}, {"MORVANE_RANDOM_FRAMES", "0"}}, false, 1, 20000, "MORVANE_RANDOM_FRAMES holds \"0\""},
        {{{"MORVANE_RANDOM_FRAMES", "-300"}}, false, 1, 20000, "MORVANE_RANDOM_FRAMES holds \"-300\""},
    };
    for (const Case& c : cases) {
        std::string set;
        for (const auto& [name, value] : c.set) set += name + "=\"" + value + "\" ";
        SCOPED_TRACE(set);
        RandomRunSettings settings;
        std::string error;
        const auto lookup = [&c](const char* name) -> const char* {
            const auto at = c.set.find(name);
            return at == c.set.end() ? nullptr : at->second.c_str();
        };
        EXPECT_EQ(readRandomRunSettings(lookup, settings, error), c.taken);
        EXPECT_EQ(settings.seed, c.seed);
        EXPECT_EQ(settings.frames, c.frames);
        if (c.taken) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
}

// This program run anew with these variables set (the run's others and
// GoogleTest's own left out) and these arguments: all it wrote on its
// standard output and error, and how it ended. When `stopAtTests`, once
// it writes that GoogleTest is running tests, it has gone past its
// settings, and is stopped there.
struct ChildRun {
    std::string said;
    int status = 0;
    bool stopped = false;
};
ChildRun runThisProgram(const std::map<std::string, std::string>& set, const std::vector<std::string>& arguments, bool stopAtTests) {
    ChildRun run;
    std::vector<std::string> environment;
    for (char** e = environ; *e; e++) {
        const std::string entry = *e;
        if (entry.rfind("MORVANE_RANDOM_", 0) == 0 || entry.rfind("GTEST_", 0) == 0 || entry.rfind("TEST_PREMATURE_EXIT_FILE=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    for (const auto& [name, value] : set) environment.push_back(name + "=" + value);
    std::vector<char*> envp, argv{const_cast<char*>("random_playthrough")};
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        ADD_FAILURE() << "the program did not start: " << std::strerror(spawned);
        return run;
    }
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
        run.said.append(buffer, static_cast<size_t>(n));
        if (stopAtTests && run.said.find("[==========] Running") != std::string::npos) {
            run.stopped = true;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(ends[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

// Given a value it refuses, the program ends before any test runs, with a
// failing status and the line that names the variable and what it holds;
// the other variable is given a value it takes.
TEST(RandomRunSettingsTest, TheProgramGivenAValueItRefusesEndsAtOnceSayingWhichAndWhatItHolds) {
    const std::pair<const char*, const char*> refused[] = {
        {"MORVANE_RANDOM_SEED", "12abc"},
        {"MORVANE_RANDOM_SEED", "-1"},
        {"MORVANE_RANDOM_SEED", "18446744073709551616"},
        {"MORVANE_RANDOM_SEED", ""},
        {"MORVANE_RANDOM_FRAMES", "0"},
        {"MORVANE_RANDOM_FRAMES", "2147483648"},
        {"MORVANE_RANDOM_FRAMES", "abc"},
    };
    for (const auto& [name, value] : refused) {
        SCOPED_TRACE(std::string(name) + "=\"" + value + "\"");
        std::map<std::string, std::string> set = {{"MORVANE_RANDOM_SEED", "1"}, {"MORVANE_RANDOM_FRAMES", "1"}};
        set[name] = value;
        const ChildRun run = runThisProgram(set, {"--gtest_filter=RandomPlaythroughTest.EveryMissionTakesRandomInput"}, true);
        EXPECT_FALSE(run.stopped) << "it went on into its tests: " << run.said;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0) << "status " << run.status;
        EXPECT_NE(run.said.find(std::string(name) + " holds \"" + value + "\""), std::string::npos) << run.said;
    }
}

// Given values it takes, or none, the program says the seed and the frames
// it plays, each as it was given.
TEST(RandomRunSettingsTest, TheProgramPlaysTheSeedAndTheFramesAsGiven) {
    struct Case {
        std::map<std::string, std::string> set;
        const char* said;
    };
    const Case cases[] = {
        {{}, "seed 1, 20000 frames a stop\n"},
        {{{"MORVANE_RANDOM_SEED", "987654321"}}, "seed 987654321, 20000 frames a stop\n"},
        {{{"MORVANE_RANDOM_SEED", "18446744073709551615"}, {"MORVANE_RANDOM_FRAMES", "300"}},
         "seed 18446744073709551615, 300 frames a stop\n"},
        {{{"MORVANE_RANDOM_SEED", "0"}, {"MORVANE_RANDOM_FRAMES", "2147483647"}}, "seed 0, 2147483647 frames a stop\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // No test chosen: only the settings are read.
        const ChildRun run = runThisProgram(c.set, {"--gtest_filter=-*"}, false);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << ": " << run.said;
        EXPECT_EQ(run.said.rfind(c.said, 0), 0u) << run.said;
    }
}

// A seed is played as itself, all 64 bits of it: one that differs from 1
// only above its low 32 bits plays a run of its own, each stop ending in
// another state (a short run: the first frames of a stop are its load).
TEST(RandomRunSettingsTest, ASeedAboveThirtyTwoBitsPlaysARunOfItsOwn) {
    auto digests = [](const char* seed) {
        const ChildRun run = runThisProgram({{"MORVANE_RANDOM_SEED", seed}, {"MORVANE_RANDOM_FRAMES", "120"}},
                                            {"--gtest_filter=RandomPlaythroughTest.EveryMissionTakesRandomInput"}, false);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "seed " << seed << ": " << run.said;
        std::vector<std::string> lines;
        for (size_t at = run.said.find(" digest "); at != std::string::npos; at = run.said.find(" digest ", at + 1))
            lines.push_back(run.said.substr(at, run.said.find('\n', at) - at));
        return lines;
    };
    const std::vector<std::string> one = digests("1"), above = digests("4294967297");
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.size(), above.size());
    for (size_t i = 0; i < one.size(); i++) EXPECT_NE(one[i], above[i]) << "stop " << i;
}

}  // namespace
