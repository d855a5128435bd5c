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
};
