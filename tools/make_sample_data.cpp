// Writes the sample data set into the folder given: `make_sample_data FOLDER`.
#include "tools/sampledata/SampleData.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (writeSampleDataSet(argv[1]) != 0) {
        std::fprintf(stderr, "%s: cannot write the sample data into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
