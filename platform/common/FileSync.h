// The file calls both backends make on a POSIX system; each backend's
// syncFile, renameFile and syncFolder wrap them.
#pragma once

namespace platform::internal {

bool syncFileToStorage(const char* path);
bool renameFileInPlace(const char* from, const char* to);
bool syncFolderToStorage(const char* path);

}  // namespace platform::internal
