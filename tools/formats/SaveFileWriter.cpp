/*
 * Frames a save body in two layers: saveRecord's result is the input for saveFileBytes, which
 * checksums header and body together.
 */
#include "tools/formats/SaveFileWriter.h"

uint32_t bitwiseCrc32(const Bytes& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        c ^= byte;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

Bytes saveRecord(const Bytes& body) {
    ByteWriter w;
    // The first length includes these six header bytes: a 10-byte body gives 16, then 10.
    w.u8(43).u8(0).u16(static_cast<uint32_t>(body.size() + 6)).u16(static_cast<uint32_t>(body.size())).append(body);
    return w.take();
}

Bytes saveFileBytes(const Bytes& record) {
    ByteWriter w;
    w.u32(0x205A3D4E).u32(bitwiseCrc32(record)).append(record);
    return w.take();
}
