#include "FileSync.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform::internal {

namespace {

// fsync of the descriptor; a file system that has nothing to sync for it
// answers EINVAL or ENOTSUP, which is no failure.
bool syncDescriptor(int fd) {
    int result;
    do {
        result = fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool syncPath(const char* path, int flags) {
    if (!path || !*path) return false;
    int fd;
    do {
        fd = open(path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    bool ok = syncDescriptor(fd);
    return close(fd) == 0 && ok;
}

}  // namespace

bool syncFileToStorage(const char* path) { return syncPath(path, O_RDONLY); }

bool renameFileInPlace(const char* from, const char* to) { return from && to && std::rename(from, to) == 0; }

bool syncFolderToStorage(const char* path) { return syncPath(path && *path ? path : ".", O_RDONLY | O_DIRECTORY); }

}  // namespace platform::internal
