// Buffered read-only reader of one file in the program's folder.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t kFileStreamBufferSize = 16384;

// Joins the program folder and a file name into out (size bytes). False,
// with out cleared, when the whole path would not fit: a cut path could
// name another file.
bool buildProgramPath(char* out, int32_t size, const char* name);

// The last file a stream was asked to open, and whether the system
// opened it: the file a failed load was reading, which the game names to
// the player.
struct LastFileRecord {
    char name[256] = {};
    uint8_t opened = 0;
};
const LastFileRecord& lastFileRecord();

struct FileStream {
    int32_t size = 0;  // length of the whole file
    int32_t bufferPos = 0;  // next unread byte in the buffer
    int32_t bufferSize = 0;  // 16,384
    uint8_t* buffer = nullptr;
    int32_t buffered = 0;  // bytes of the buffer not yet read
    std::FILE* file = nullptr;

    // A stream over the program folder's file `name`, positioned at `start`
    // (negative: 0); null when the file is missing, `start` is at or past its
    // end, or memory runs out. `length` bounds nothing.
    static FileStream* create(const char* name, int32_t length, int32_t start);
    static FileStream* open(FileStream* stream, const char* name, int32_t length, int32_t start);
    static void destroy(FileStream* stream);
    // Destroys *handle and clears it; nothing when it is null.
    static void close(FileStream** handle);

    // Bytes delivered, 0 to n.
    int32_t read(void* destination, int32_t n);
    // Refills the buffer when it is empty; the bytes now buffered.
    int32_t fill();
    // Drops the buffered bytes and moves the file to an absolute offset.
    bool seekTo(int32_t offset);
    // Moves forward n bytes, buffered ones first.
    bool skipForward(int32_t n);
    // Offset in the file of the next byte a read would deliver.
    int32_t tell() const;
};
