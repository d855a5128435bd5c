// Every fuzz target over its valid seeds and a fixed set of mutations of
// them, so that each build runs the readers over bad input under the
// sanitizers. Each valid seed must be accepted; a bad input may be refused,
// and must only come back.
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "level/Level.h"
#include "level/collision/CollisionWorld.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/Mutator.h"
#include "tests/fuzz/SavedGameSeeds.h"
#include "tests/fuzz/Seeds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Test names and listings show a target by its name.
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

// Mutations per target; a saved game loads a whole level and plays it
// for each input, many times the work of a reader's.
constexpr int kMutations = 2000;
constexpr int kSavedGameMutations = 100;

int mutationsOf(const FuzzTarget& target) {
    return std::string(target.name) == "saved_game" ? kSavedGameMutations : kMutations;
}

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
    const int mutations = mutationsOf(target);
    for (int i = 0; i < mutations; i++) {
        const Bytes input = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
        // Accepted or refused: the sanitizers watch that it reads and writes
        // only what it may.
        run(target, input);
    }
}

// The saved games are taken where the game stands in each situation, each
// in a sample mission of its own.
TEST(ReplaySavedGameSeedsTest, EverySituationIsReachedInItsOwnMission) {
    const std::vector<SavedGameSeed>& seeds = savedGameSeeds();
    ASSERT_EQ(seeds.size(), 6u);
    for (size_t i = 0; i < seeds.size(); i++) {
        SCOPED_TRACE(seeds[i].situation);
        EXPECT_TRUE(seeds[i].reached);
        EXPECT_FALSE(seeds[i].file.empty());
        for (size_t j = 0; j < i; j++)
            EXPECT_FALSE(seeds[j].level == seeds[i].level && seeds[j].mission == seeds[i].mission);
    }
}

// Continued without a frame played, each save puts the hero back where
// the game saved him, in the state he was in: the target reads the level
// state back, not the level as it was built.
TEST(ReplaySavedGameSeedsTest, EachContinuesWithTheHeroWhereHeWasSaved) {
    for (const SavedGameSeed& seed : savedGameSeeds()) {
        SCOPED_TRACE(seed.situation);
        ASSERT_EQ(fuzzSavedGame(seed.file.data(), seed.file.size()), 1);
        const Game* game = fuzz::game();
        EXPECT_EQ(game->currentLevel, seed.level);
        EXPECT_EQ(game->currentMission, seed.mission);
        const Hero& h = *game->level->hero;
        EXPECT_EQ(h.x, seed.hero.x);
        EXPECT_EQ(h.y, seed.hero.y);
        EXPECT_EQ(h.z, seed.hero.z);
        EXPECT_EQ(h.state, seed.hero.state);
    }
}

// Saved at the edge of the world as fast as a script makes him, and held
// east: he runs (or falls) on to the edge and stays on it.
TEST(ReplaySavedGameSeedsTest, AtTheEdgeOfTheWorldTheFastestHeroStopsOnIt) {
    const std::vector<Bytes>& saves = edgeOfTheWorldSaves();
    ASSERT_EQ(saves.size(), 2u);
    for (const Bytes& save : saves) {
        Bytes input = save;
        for (int32_t f = 0; f < 36; f++)
            for (int32_t b = 0; b < 4; b++) input.push_back(static_cast<uint8_t>(Button::Right >> (8 * b)));
        ASSERT_EQ(fuzzSavedGame(input.data(), input.size()), 1);
        const Hero& h = *fuzz::game()->level->hero;
        EXPECT_EQ(h.physPosition.x, static_cast<int32_t>(kSafeExtent));
        for (int32_t w : {h.physPosition.y, h.physPosition.z}) EXPECT_TRUE(LevelBounds::safe(w));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReplayTest, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
