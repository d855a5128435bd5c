// The save record of settings, progress and the last checkpoint, kept in
// memory between saves, with its two streams.
#pragma once

#include <cstdint>

class MemoryStream;

constexpr int32_t kSaveBufferSize = 25600;
// Record head: tag, 0, record length (i16), body length (i16).
constexpr int32_t kSaveRecordHeadSize = 6;
constexpr int32_t kSaveBodyRoom = kSaveBufferSize - kSaveRecordHeadSize;
constexpr uint8_t kSaveRecordTag = 43;

struct SaveBuffer {
    uint8_t* record = nullptr;
    // The save streams: the length stream and the block stream.
    MemoryStream* headerStream = nullptr;  // from the body-length word
    MemoryStream* bodyStream = nullptr;    // from the body
    // A copy of the whole record, held only while a block is written for
    // the file alone; null otherwise.
    uint8_t* scratch = nullptr;

    SaveBuffer() = default;
    virtual ~SaveBuffer();

    // 0; -1 no record memory, -10 no header stream, -11 no body stream.
    int32_t init();
    // Takes the body stream's position as the body length: 0, or -1 (nothing
    // committed) when the block's writing ran out of room.
    int32_t commitBlock();
    // The committed body length.
    int16_t blockLength();
    // Completes the record head and writes "data.sav": 0 or -103.
    int32_t writeFile();
    // The level block becomes empty: a body length of 0.
    void emptyBlock();
    // Copies the whole record aside (the copy is made on first use): 1, or
    // 0 when there is no memory for it.
    int32_t keepCopy();
    // Puts the copy back over the record and frees it.
    void restoreCopy();
};
