// The span fillers on eight lanes (AVX2), for processors that have them.
#pragma once

#include "graphics/Renderer.h"

// Puts the eight-lane fillers in place of the generic ones in entries 2 to
// 21 of a span table. Only for a processor with the eight-lane
// instructions (wideLanesAvailable).
void installWideSpanFunctions(SpanFunction* table);
