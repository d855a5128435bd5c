// Whether the eight-lane vector paths (AVX2) of the span fillers and the
// frame blit run. The processor is asked once; the generic x86-64 paths
// stay for processors without them.
#pragma once

// The processor offers the eight-lane instructions (and the system saves
// their registers).
bool wideLanesAvailable();
// They are in use: available, and not turned off.
bool wideLanes();
// Turns the eight-lane paths off, or back on where the processor has them,
// so that tests and benchmarks can check and measure the generic paths. A
// renderer keeps the span table it installed until it installs it again.
void useWideLanes(bool on);
