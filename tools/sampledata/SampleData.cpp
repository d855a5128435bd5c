/*
 * Builds the whole set in memory as one ordered list, then writes each file under its own name.
 */
#include "tools/sampledata/SampleData.h"

#include <filesystem>
#include <system_error>

std::vector<SampleFile> sampleDataSet() {
    std::vector<SampleFile> files = {
        {"sprites.bar", sampleSpritesBar()},
        {"textureslib.bar", sampleTextureLibrary()},
        {"objectslib.bar", sampleObjectLibrary()},
        {"level01.bar", sampleLevel01()},
        {"level02.bar", sampleLevel02()},
        {"level14.bar", sampleLevel14()},
        {"level15.bar", sampleLevel15()},
        {"data.bar", sampleUncoverMaps()},
        {"interrogation_configs.bar", sampleInterrogationConfigs()},
    };
    // The list's elements are const, so `more` is a copy, which lets its files be moved out.
    for (std::vector<SampleFile> more : {sampleLanguagePacks(), sampleSounds()})
        for (SampleFile& f : more) files.push_back(std::move(f));
    return files;
}

int32_t writeSampleDataSet(const std::string& folder) {
    std::error_code error;
    // Passing an error code keeps this from throwing; a folder that cannot be made shows as a
    // failed write below.
    std::filesystem::create_directories(folder, error);
    // The first failure stops the loop, and files already written stay.
    for (const SampleFile& f : sampleDataSet())
        if (!writeFileBytes((std::filesystem::path(folder) / f.name).string(), f.bytes)) return -1;
    return 0;
}
