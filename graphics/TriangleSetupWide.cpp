// The triangle setups built for processors with AVX2: the same setup
// (TriangleSetupKernels.h) with depth, u and v stepped side by side in
// 64-bit lanes. Everything past the target switch below runs only where
// installWideSetupFunctions put it.
#include "graphics/TriangleSetupWide.h"

#include "core/VectorLanes.h"
#include "graphics/Inlining.h"
#include "graphics/Renderer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if MORVANE_WIDE_CODE
#include <immintrin.h>

MORVANE_WIDE_BEGIN

#define MORVANE_SETUP_AVX2 1
#include "graphics/TriangleSetupKernels.h"

MORVANE_WIDE_END
#endif

void installWideSetupFunctions(SetupFunction* table) {
#if MORVANE_WIDE_CODE
    table[0] = Setups::gouraud;
    table[1] = Setups::texturedGouraudPerspective;
    table[2] = Setups::texturedGouraudAffine;
    table[5] = Setups::texturedPerspective;
    table[6] = Setups::texturedAffine;
#else
    (void)table;
#endif
}
