// Helpers that must become one body with their caller whatever the
// optimiser's size limits, and rare paths kept out of a common one.
#pragma once

#if defined(__GNUC__)
#define MORVANE_INLINE inline __attribute__((always_inline))
#define MORVANE_NOINLINE __attribute__((noinline))
#else
#define MORVANE_INLINE inline
#define MORVANE_NOINLINE
#endif
