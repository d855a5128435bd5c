// The level's block in the save record (LevelSaveRecord): its header of
// magic, mission, level and the two flags, the trailer after every record
// with the full flag set, and the scratch area a record is built in before
// it replaces the saved one.
#pragma once

#include "core/files/MemoryStream.h"

#include <cstdint>

struct SaveBuffer;

constexpr uint32_t kLevelSaveMagic = 0x11223345;
constexpr int32_t kLevelSaveHeaderSize = 8;
// A body shorter than this holds no level block.
constexpr int32_t kLevelSaveMinimumLength = 4;

// Header bytes of a LevelSaveRecord.
enum LevelSaveHeaderByte : int32_t {
    kLevelSaveMission = 4,
    kLevelSaveLevel = 5,  // 255: none
    kLevelSaveFull = 6,
    kLevelSaveProgressOnly = 7,
};

// Copies the header bytes that the committed level block holds (at most 8;
// the rest of `head` is zeroed) and answers how many that is.
int32_t peekLevelSaveHeader(SaveBuffer* buffer, uint8_t head[kLevelSaveHeaderSize]);
// The magic in the first four bytes of a header.
bool hasLevelSaveMagic(const uint8_t* head);

// The three marker words after every record whose full flag is set.
struct SaveTrailer {
    static constexpr uint32_t kWords[3] = {0x11111111, 0x11223345, 0x22222222};
    static constexpr int32_t kSize = 12;

    // 0, or -1 when the stream has no room.
    static int32_t write(MemoryStream& stream);
    // Reads the three words: whether they are the trailer's. A record of
    // another layout (an earlier build's) ends out of step and fails here.
    static bool readMatches(MemoryStream& stream);
};

// Starts a new body: the committed length becomes 0 and both streams stand
// at the body's start.
void startSaveBody(SaveBuffer& buffer);

// Room for one whole body. A record is written here first, so that one
// that does not fit fails without touching the saved one.
class LevelRecordScratch {
public:
    LevelRecordScratch();
    ~LevelRecordScratch();
    LevelRecordScratch(const LevelRecordScratch&) = delete;
    LevelRecordScratch& operator=(const LevelRecordScratch&) = delete;

    // False when the room could not be allocated.
    bool ready() const { return bytes != nullptr; }
    MemoryStream& stream() { return out; }
    uint8_t* data() { return bytes; }
    // Starts a body in the buffer, copies the record and commits it: 0, or
    // -1 when the record overran its room (the buffer is left as it was).
    int32_t commit(SaveBuffer& buffer);

private:
    uint8_t* bytes;
    MemoryStream out;
};
