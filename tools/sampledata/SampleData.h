// The sample data set: every file the game reads, made by our own format
// writers, so that the game runs on a fresh machine. The same calls always
// give the same bytes.
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

struct SampleFile {
    std::string name;
    Bytes bytes;
};

// Every file of the set, in a fixed order.
std::vector<SampleFile> sampleDataSet();
// Writes the set into `folder` (made when missing): 0, or -1 when a file
// could not be written whole.
int32_t writeSampleDataSet(const std::string& folder);

// "sprites.bar": the 67 sprite banks.
Bytes sampleSpritesBar();
// The six language packs, "UK_Brenvik.bar" first.
std::vector<SampleFile> sampleLanguagePacks();
// "textureslib.bar".
Bytes sampleTextureLibrary();
// "objectslib.bar".
Bytes sampleObjectLibrary();
// "level01.bar" and "level02.bar": three missions of the town each
// (SampleMissions.cpp).
Bytes sampleLevel01();
Bytes sampleLevel02();
// "data.bar": the uncover game's maps, the tutorial's first.
Bytes sampleUncoverMaps();
// "interrogation_configs.bar": entry 0 the tutorial, 1 to 5 short rounds.
Bytes sampleInterrogationConfigs();
// "level14.bar" and "level15.bar": one mission each, an interrogation and
// an uncover search.
Bytes sampleLevel14();
Bytes sampleLevel15();
// One short tone per named sound id.
std::vector<SampleFile> sampleSounds();
