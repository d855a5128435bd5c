// Valid inputs for each fuzz target, built with the format writers: the
// replay's starting points and the libFuzzer corpora.
#pragma once

#include "tools/formats/Bytes.h"

#include <vector>

// The seeds of the target of that name (see FuzzTargets.h); none for an unknown name.
std::vector<Bytes> fuzzSeeds(const char* target);
