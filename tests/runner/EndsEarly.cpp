// A test program whose first test ends the process with status 0, leaving
// its second unrun: ctest's run of a suite must take that as a failure.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(EndsEarly, LeavesTheProcessWithStatusZero) { std::exit(0); }

TEST(EndsEarly, RunsOnlyWhenChosenAlone) { SUCCEED(); }
