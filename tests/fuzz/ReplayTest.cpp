// Every fuzz target over its valid seeds and a fixed set of mutations of
// them, so that each build runs the readers over bad input under the
// sanitizers. Each valid seed must be accepted; a bad input may be refused,
// and must only come back.
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/Mutator.h"
#include "tests/fuzz/Seeds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Test names and listings show a target by its name.
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

// Mutations per target.
constexpr int kMutations = 2000;

class FuzzGameEnvironment : public ::testing::Environment {
public:
    void TearDown() override { fuzz::stopGame(); }
};
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FuzzGameEnvironment);

int run(const FuzzTarget& target, const Bytes& input) { return target.run(input.data(), input.size()); }

class ReplayTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(ReplayTest, ValidSeedsAreAccepted) {
    const FuzzTarget& target = GetParam();
    const std::vector<Bytes> seeds = fuzzSeeds(target.name);
    ASSERT_FALSE(seeds.empty());
    for (size_t i = 0; i < seeds.size(); i++) EXPECT_EQ(run(target, seeds[i]), 1) << "seed " << i;
}

// Nothing is refused by every reader; a few bytes only have to come back
// (a directory of many entries in 13 bytes is a directory all the same).
TEST_P(ReplayTest, EmptyInputIsRefusedAndTinyOnesRunThrough) {
    const FuzzTarget& target = GetParam();
    EXPECT_EQ(target.run(nullptr, 0), 0);
    for (uint8_t b : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        run(target, Bytes{b});
        run(target, Bytes(13, b));
    }
}

TEST_P(ReplayTest, MutatedSeedsRunThrough) {
    const FuzzTarget& target = GetParam();
    const std::vector<Bytes> seeds = fuzzSeeds(target.name);
    ASSERT_FALSE(seeds.empty());
    // A fixed seed per target: the same inputs on every run.
    uint32_t seed = 0x5EED;
    for (const char* p = target.name; *p; p++) seed = seed * 31 + static_cast<uint8_t>(*p);
    Mutator mutator(seed);
    for (int i = 0; i < kMutations; i++) {
        const Bytes input = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
        // Accepted or refused: the sanitizers watch that it reads and writes
        // only what it may.
        run(target, input);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReplayTest, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
