// Writer of "data.sav": magic 4E 3D 5A 20, CRC-32 of the record, then the
// record (tag 43, 0, i16 record length, i16 body length, body).
#pragma once

#include "tools/formats/Bytes.h"

#include <cstdint>

// CRC-32 of ISO-HDLC computed bit by bit (no table).
uint32_t bitwiseCrc32(const Bytes& data);
// A record around `body`, its length words consistent.
Bytes saveRecord(const Bytes& body);
// The file around a record: magic, CRC-32 of the record, the record.
Bytes saveFileBytes(const Bytes& record);
