// Helpers that must become one body with their caller whatever the
// optimiser's size limits, and rare paths kept out of a common one. The
// sanitizer builds leave the choice to the optimiser: the instrumented
// fillers, forced into one body, take many minutes to compile and check
// nothing more.
#pragma once

#if defined(__GNUC__) && !defined(MORVANE_CHECKED_BUILD)
#define MORVANE_INLINE inline __attribute__((always_inline))
#define MORVANE_NOINLINE __attribute__((noinline))
#elif defined(__GNUC__)
#define MORVANE_INLINE inline
#define MORVANE_NOINLINE __attribute__((noinline))
#else
#define MORVANE_INLINE inline
#define MORVANE_NOINLINE
#endif
