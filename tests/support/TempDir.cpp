/*
 * Makes a uniquely named folder under /tmp and deletes it on destruction.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
    char pattern[] = "/tmp/morvane-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = std::string(made ? made : "/tmp") + "/";
}

TempDir::~TempDir() {
    std::error_code ignored;
    // After a failed mkdtemp the path is the shared /tmp/, which must not be deleted.
    if (path_ != "/tmp/") std::filesystem::remove_all(path_, ignored);
}
