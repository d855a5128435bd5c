// Process entry: `morvane [--data FOLDER]`. The game's files are read from
// FOLDER, or from the executable's folder when none is given.
#include "core/Shell.h"

#include <cstdio>
#include <cstring>

namespace {

void printUsage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--data FOLDER]\n"
                 "  --data FOLDER  read the game's files from FOLDER instead of the executable's folder\n"
                 "  --help         show this help and end\n",
                 program);
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "morvane";
    const char* dataFolder = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--data") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                std::fprintf(stderr, "%s: --data needs a folder\n", program);
                printUsage(stderr, program);
                return 2;
            }
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(stdout, program);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown argument '%s'\n", program, argv[i]);
            printUsage(stderr, program);
            return 2;
        }
    }
    // A folder too long for the game's paths is refused by the shell, with
    // the error message a player sees.
    return runShell(dataFolder);
}
