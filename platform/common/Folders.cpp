#include "platform/Platform.h"

#include <cstdlib>
#include <string>

namespace platform {

const char* documentsFolder() {
    static std::string folder;
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = (home && *home) ? std::string(home) + "/Documents/" : std::string("./");
    }
    return folder.c_str();
}

}  // namespace platform
