/*
 * Asks the processor once for AVX2 and keeps that answer apart from the on/off switch, which
 * wideLanes fills on first use unless useWideLanes already has.
 */
#include "core/VectorLanes.h"

namespace {

bool askProcessor() {
#if MORVANE_WIDE_CODE
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// -1 until first asked.
int gWideLanes = -1;

}  // namespace

bool wideLanesAvailable() {
    static const bool available = askProcessor();
    return available;
}

bool wideLanes() {
    if (gWideLanes < 0) gWideLanes = wideLanesAvailable() ? 1 : 0;
    return gWideLanes == 1;
}

void useWideLanes(bool on) { gWideLanes = on && wideLanesAvailable() ? 1 : 0; }
