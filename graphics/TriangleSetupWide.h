// The triangle setups on eight lanes (AVX2), for processors that have them.
#pragma once

#include "graphics/Renderer.h"

// Puts the eight-lane setups in place of the generic ones in a setup
// table's triangle kinds (0 to 2, 5 and 6). Only for a processor with the
// eight-lane instructions (wideLanesAvailable).
void installWideSetupFunctions(SetupFunction* table);
