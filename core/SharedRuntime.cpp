#include "core/SharedRuntime.h"

#include <cstring>

// Every member starts at zero; these are the start values that are not.
SharedRuntime::SharedRuntime() {
    static const int32_t kCameraTuning[11] = {300, 2600, 1000, 1200, 100, -100, 100, 150, -400, -400, 200};
    fieldOfView = 30;
    std::memcpy(cameraTuning, kCameraTuning, sizeof cameraTuning);
    drawHalfB = -1;
    timeStep = 1706;
    timeStepTarget = 1706;
    // Glyphs 0 to 79 are wanted until a text marks its own.
    glyphMask[0] = 0xFFFFFFFFu;
    glyphMask[1] = 0xFFFFFFFFu;
    glyphMask[2] = 0x0000FFFFu;
}
