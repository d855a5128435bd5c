/*
 * Reads the first bytes of a saved level block and replaces that block with a new one. A record is
 * built in memory owned by LevelRecordScratch; commit then resets both streams through
 * startSaveBody, copies the bytes over and has the buffer commit the block. The trailer pair
 * writes and checks three fixed words at the stream's current position.
 */
#include "level/save/LevelSaveRecord.h"

#include "core/Memory.h"
#include "core/files/ByteOrder.h"
#include "core/files/SaveBuffer.h"

#include <algorithm>
#include <cstring>

int32_t peekLevelSaveHeader(SaveBuffer* buffer, uint8_t head[kLevelSaveHeaderSize]) {
    std::memset(head, 0, kLevelSaveHeaderSize);
    if (!buffer || !buffer->bodyStream) return 0;
    // Only bytes inside the committed block count: a short block holds no
    // level byte, however the buffer behind it happens to look.
    int32_t n = std::clamp<int32_t>(buffer->blockLength(), 0, kLevelSaveHeaderSize);
    MemoryStream* body = buffer->bodyStream;
    body->rewind();
    // A failed read counts as no header bytes at all, so callers must go by the returned count.
    if (body->read(head, n) != 0) n = 0;
    body->rewind();
    return n;
}

bool hasLevelSaveMagic(const uint8_t* head) { return loadU32(head) == kLevelSaveMagic; }

int32_t SaveTrailer::write(MemoryStream& stream) {
    uint8_t words[kSize];
    for (int i = 0; i < 3; i++) storeU32(words + 4 * i, kWords[i]);
    return stream.write(words, kSize);
}

bool SaveTrailer::readMatches(MemoryStream& stream) {
    uint8_t words[kSize];
    if (stream.read(words, kSize) != 0) return false;
    for (int i = 0; i < 3; i++)
        if (loadU32(words + 4 * i) != kWords[i]) return false;
    return true;
}

void startSaveBody(SaveBuffer& buffer) {
    if (!buffer.headerStream || !buffer.bodyStream) return;
    const uint8_t empty[2] = {0, 0};
    buffer.headerStream->rewind();
    buffer.headerStream->write(empty, 2);
    buffer.headerStream->rewind();
    buffer.bodyStream->rewind();
    uint8_t length[2];
    buffer.headerStream->read(length, 2);
    // The length was just written as 0, so this skips nothing.
    buffer.bodyStream->skip(loadU16(length));
    buffer.bodyStream->rewind();
}

LevelRecordScratch::LevelRecordScratch()
    : bytes(static_cast<uint8_t*>(allocZeroed(kSaveBodyRoom))), out(bytes, bytes ? kSaveBodyRoom : 0) {}

LevelRecordScratch::~LevelRecordScratch() { freeBlock(bytes); }

int32_t LevelRecordScratch::commit(SaveBuffer& buffer) {
    // These tests must come before startSaveBody, which already zeroes the saved length.
    if (!bytes || out.failed() || !buffer.headerStream || !buffer.bodyStream) return -1;
    startSaveBody(buffer);
    // The body has the scratch area's room, so the copy always fits.
    if (buffer.bodyStream->write(bytes, out.tell()) != 0) return -1;
    return buffer.commitBlock();
}
