// "data.sav": magic number, CRC-32 of the save record, the record.
#pragma once

#include <cstdint>

constexpr uint32_t kSaveFileMagic = 0x205A3D4E;
constexpr int32_t kSaveFileHeaderSize = 8;

// CRC-32 (ISO-HDLC, as zlib and PNG) of n bytes.
uint32_t crc32(const uint8_t* data, int32_t n);

// "data.sav" lives in the save folder the platform answers for the program
// folder (Platform.h: saveFolder).

// Writes the magic, the CRC-32 of `length` record bytes and those bytes:
// 0 or -103. The old file is replaced only once the new one is complete
// and on storage; 0 only once the replacement is durable too.
int32_t writeSaveFile(const uint8_t* record, int32_t length);
// Reads "data.sav" into a 25,600-byte record: 0, -100 (no record), -102
// (missing, short, damaged or not a save file).
int32_t readSaveFile(uint8_t* record);
