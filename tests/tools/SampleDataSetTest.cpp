// The sample data set as the tool writes it: the bytes pinned here on every
// run of the tool, and the tool's options.
#include "tools/sampledata/SampleData.h"

#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"
#include "tools/formats/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

uint64_t setHash(const std::vector<SampleFile>& files) {
    uint64_t h = 0;
    for (const SampleFile& f : files) {
        h = h * 31 + hashBytes(f.name.data(), f.name.size());
        h = h * 31 + hashBytes(f.bytes.data(), f.bytes.size());
    }
    return h;
}

// The hash of the set as make_sample_data writes it, its files taken by
// name. Any change of the sample data changes it: pin the new value when
// the change is meant.
constexpr uint64_t kPinnedSampleDataHash = 0x851ca2a2cbe2542dull;

// The tool run as a program of its own writes the pinned bytes, and the set
// made in this process is the same, file for file.
TEST(SampleDataSetTest, TheToolWritesThePinnedSet) {
    TempDir folder;
    const std::string command = std::string("\"") + MORVANE_SAMPLE_DATA_TOOL + "\" \"" + folder.path() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<SampleFile> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        written.push_back({entry.path().filename().string(), readFileBytes(entry.path().string())});
    std::sort(written.begin(), written.end(), [](const SampleFile& a, const SampleFile& b) { return a.name < b.name; });
    EXPECT_EQ(setHash(written), kPinnedSampleDataHash) << std::hex << "0x" << setHash(written);

    std::map<std::string, Bytes> made;
    for (SampleFile& f : sampleDataSet()) EXPECT_TRUE(made.emplace(f.name, std::move(f.bytes)).second) << f.name;
    ASSERT_EQ(made.size(), written.size());
    for (const SampleFile& f : written) EXPECT_TRUE(made.count(f.name) && made[f.name] == f.bytes) << f.name;
}

// The tool's options: --help prints its usage and writes nothing; anything
// else that starts with '-' is refused rather than taken for a folder.
TEST(SampleDataSetTest, TheToolTakesNoOptionForAFolder) {
    struct Case {
        const char* arguments;
        int status;
        const char* output;  // where the usage goes
    } cases[] = {
        {"--help", 0, "out"},
        {"-h", 2, "err"},
        {"--data", 2, "err"},
        {"", 2, "err"},
        {"a b", 2, "err"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir folder;
        const std::string command = "cd \"" + folder.path() + "\" && \"" + MORVANE_SAMPLE_DATA_TOOL + "\" " +
                                    c.arguments + " >out 2>err";
        const int result = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(result));
        EXPECT_EQ(WEXITSTATUS(result), c.status);
        const Bytes usage = readFileBytes(folder.file(c.output));
        EXPECT_NE(std::string(usage.begin(), usage.end()).find("usage: "), std::string::npos);
        // Nothing but the two captured outputs: no set written anywhere.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) entries += entry.is_regular_file() ? 1 : 100;
        EXPECT_EQ(entries, 2);
    }
}

}  // namespace
