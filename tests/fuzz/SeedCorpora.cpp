// Writes the seed corpus of every fuzz target: <folder>/<target>/seed-NN.
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/Seeds.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const FuzzTarget& target : kFuzzTargets) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
        std::error_code error;
        // With an error code this overload reports a failure instead of throwing, and a folder
        // that already exists is no error.
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "cannot make %s\n", folder.c_str());
            return 1;
        }
        // A target that fuzzSeeds() does not know gives an empty list: its folder is made, "0
        // seeds" is printed and the run goes on.
        const std::vector<Bytes> seeds = fuzzSeeds(target.name);
        for (size_t i = 0; i < seeds.size(); i++) {
            char name[32];
            // Two digits at least, as in seed-07; from 100 on the number simply grows longer and
            // still fits the buffer.
            std::snprintf(name, sizeof name, "seed-%02zu", i);
            if (!writeFileBytes((folder / name).string(), seeds[i])) {
                std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
                return 1;
            }
        }
        std::printf("%s: %zu seeds\n", target.name, seeds.size());
    }
    return 0;
}
