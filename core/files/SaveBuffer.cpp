/*
 * Builds one save record in memory through two streams over the same bytes, the header stream from
 * byte 4 and the body stream from byte 6. A body is written first, commitBlock then stores its
 * length, and writeFile completes the head from that length and hands the record on to be saved.
 */
#include "core/files/SaveBuffer.h"

#include "core/Memory.h"
#include "core/files/ByteOrder.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveFile.h"

#include <cstring>

SaveBuffer::~SaveBuffer() {
    freeBlock(record);
    record = nullptr;
    freeBlock(scratch);
    scratch = nullptr;
    destroyZeroed(headerStream);
    destroyZeroed(bodyStream);
    headerStream = nullptr;
    bodyStream = nullptr;
}

int32_t SaveBuffer::init() {
    record = static_cast<uint8_t*>(allocZeroed(kSaveBufferSize));
    if (!record) return -1;
    headerStream = createZeroed<MemoryStream>(record + 4, kSaveBufferSize - 4);
    if (!headerStream) return -10;
    bodyStream = createZeroed<MemoryStream>(record + kSaveRecordHeadSize, kSaveBodyRoom);
    if (!bodyStream) return -11;
    return 0;
}

int32_t SaveBuffer::commitBlock() {
    if (!headerStream || !bodyStream) return -1;
    // The failure and the position must both be read before the rewind, which clears them.
    if (bodyStream->failed()) return -1;
    headerStream->rewind();
    int32_t a = bodyStream->tell();
    bodyStream->rewind();
    uint8_t length[2];
    storeU16(length, static_cast<uint16_t>(a));
    headerStream->write(length, 2);
    // Both streams end just behind the body: for 100 bytes the header stream stands at 102 and the
    // body stream at 100, which are both byte 106 of the record.
    headerStream->skip(a);
    bodyStream->skip(a);
    return 0;
}

int16_t SaveBuffer::blockLength() {
    if (!headerStream) return 0;
    headerStream->rewind();
    uint8_t length[2] = {};
    headerStream->read(length, 2);
    return loadI16(length);
}

int32_t SaveBuffer::writeFile() {
    if (!record || !headerStream) return -103;
    record[0] = kSaveRecordTag;
    record[1] = 0;
    int16_t a = blockLength();
    if (a < 0 || a > kSaveBodyRoom) return -103;
    headerStream->skip(a);
    // A full body of 25594 bytes gives 25600, which still fits the signed 16-bit length.
    int16_t total = static_cast<int16_t>(a + kSaveRecordHeadSize);
    record[2] = static_cast<uint8_t>(total & 0xFF);
    record[3] = static_cast<uint8_t>((total >> 8) & 0xFF);
    return writeSaveFile(record, total);
}

void SaveBuffer::emptyBlock() {
    if (!headerStream) return;
    const uint8_t empty[2] = {0, 0};
    headerStream->rewind();
    headerStream->write(empty, 2);
}

int32_t SaveBuffer::keepCopy() {
    if (!record) return 0;
    if (!scratch) scratch = static_cast<uint8_t*>(allocZeroed(kSaveBufferSize));
    if (!scratch) return 0;
    std::memcpy(scratch, record, kSaveBufferSize);
    return 1;
}

void SaveBuffer::restoreCopy() {
    if (!scratch) return;
    if (record) std::memcpy(record, scratch, kSaveBufferSize);
    freeBlock(scratch);
    scratch = nullptr;
}
