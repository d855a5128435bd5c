// Archive calls scripted by the front of a fuzz input. Byte 0: bits 0-3 the
// number of calls, bit 6 set when a split item starts at the directory's
// second entry, bit 7 set when the entry is opened without its length;
// then five bytes per call (kind, little-endian 32-bit argument). The rest
// of the input is the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Archive;

constexpr int32_t kMaxArchiveCalls = 15;

namespace ArchiveCallKind {
constexpr uint8_t Read = 0;       // argument: byte count (negative as it stands)
constexpr uint8_t Skip = 1;       // argument: byte count
constexpr uint8_t Seek = 2;       // argument: position
constexpr uint8_t Directory = 3;  // a directory at the position
constexpr uint8_t NextEntry = 4;  // the entry at the stream's position; argument: its length or 0
constexpr uint8_t Raw = 5;        // back to raw reads
constexpr uint8_t KindCount = 6;
}  // namespace ArchiveCallKind

struct ArchiveCall {
    uint8_t kind;
    int32_t argument;
};

struct ArchiveScript {
    ArchiveCall calls[kMaxArchiveCalls] = {};
    int32_t count = 0;
    bool lengthUnknown = false;
    bool laterFirstEntry = false;
    const uint8_t* file = nullptr;
    size_t fileSize = 0;
};

// Splits an input into its calls and the file; calls cut short are dropped
// and leave no file.
ArchiveScript parseArchiveScript(const uint8_t* data, size_t size);
// The input that parses into these calls and that file.
std::vector<uint8_t> encodeArchiveScript(const std::vector<ArchiveCall>& calls, bool lengthUnknown,
                                         const std::vector<uint8_t>& file, bool laterFirstEntry = false);
// Makes the calls on the archive, one after the other, whatever they return.
void runArchiveCalls(Archive* archive, const ArchiveScript& script);
