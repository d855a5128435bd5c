// Seeds taken from the sample data set: the parts of its level 1 mission
// block, and the records the game's own writers make of that level as it
// loads and after its hero has run.
#pragma once

#include "tools/formats/Bytes.h"

#include <vector>

struct SampleSeeds {
    Bytes missionBlock;  // unpacked
    Bytes collisionBlock, levelData;
    // As loaded, then after some frames of play.
    std::vector<Bytes> heroRecords;
    std::vector<Bytes> levelRecords;  // the level's block with its trailer
    std::vector<Bytes> cameraRecords; // controller record, then camera record
    // Where the hero's record starts in a level record, and how long the
    // first one is.
    size_t heroRecordAt = 0;
};

// Made once per process; empty when the sample level cannot be loaded.
const SampleSeeds& sampleSeeds();
