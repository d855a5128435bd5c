// Per-pixel and per-triangle helpers that must become one body with their
// caller whatever the optimiser's size limits.
#pragma once

#if defined(__GNUC__)
#define MORVANE_INLINE inline __attribute__((always_inline))
#else
#define MORVANE_INLINE inline
#endif
