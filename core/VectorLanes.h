// Whether the eight-lane vector paths (AVX2) of the span fillers and the
// frame blit run. The processor is asked once; the generic x86-64 paths
// stay for processors without them.
#pragma once

// MORVANE_WIDE_CODE is 1 where the compiler builds eight-lane code; the
// functions between MORVANE_WIDE_BEGIN and MORVANE_WIDE_END are built for
// AVX2 and run only where wideLanes says so. Headers included before the
// begin keep the generic build of what they define.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_WIDE_CODE 1
#if defined(__clang__)
#define MORVANE_WIDE_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define MORVANE_WIDE_END _Pragma("clang attribute pop")
#else
#define MORVANE_WIDE_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define MORVANE_WIDE_END _Pragma("GCC pop_options")
#endif
#else
#define MORVANE_WIDE_CODE 0
#endif

// The processor offers the eight-lane instructions (and the system saves
// their registers).
bool wideLanesAvailable();
// They are in use: available, and not turned off.
bool wideLanes();
// Turns the eight-lane paths off, or back on where the processor has them,
// so that tests and benchmarks can check and measure the generic paths. A
// renderer keeps the span table it installed until it installs it again.
void useWideLanes(bool on);
