// Writes the sample data set into the folder given: `make_sample_data FOLDER`.
#include "tools/sampledata/SampleData.h"

#include <cstdio>
#include <cstring>

namespace {

void printUsage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s FOLDER\n"
                 "  writes the game's sample data set (archives and sounds) into FOLDER, made when missing\n"
                 "  --help  show this help and end\n",
                 program);
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "make_sample_data";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage(stdout, program);
        return 0;
    }
    // A folder that looks like an option is taken for a mistyped one.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == 0) {
        if (argc == 2 && argv[1][0] == '-') std::fprintf(stderr, "%s: unknown option '%s'\n", program, argv[1]);
        printUsage(stderr, program);
        return 2;
    }
    if (writeSampleDataSet(argv[1]) != 0) {
        std::fprintf(stderr, "%s: cannot write the sample data into %s\n", program, argv[1]);
        return 1;
    }
    return 0;
}
