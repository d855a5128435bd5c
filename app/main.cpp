// Process entry: `morvane [--data FOLDER]`. The game's files are read from
// FOLDER, or from the executable's folder when none is given.
#include "core/Shell.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* dataFolder = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: %s [--data FOLDER]\n", argv[0]);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown argument '%s'\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (dataFolder && std::strlen(dataFolder) >= 250) {
        std::fprintf(stderr, "%s: data folder path too long\n", argv[0]);
        return 2;
    }
    return runShell(dataFolder);
}
