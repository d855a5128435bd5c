#include "core/files/SaveFile.h"

#include "core/Game.h"
#include "core/files/ByteOrder.h"
#include "core/files/SaveBuffer.h"
#include "platform/Platform.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char kSaveFileName[] = "data.sav";
// Written beside the save, synced, and renamed over it when complete.
constexpr const char kSaveTempName[] = "data.sav.new";
constexpr int32_t kSavePathSize = 512;

// The save's folder as the platform answers it for the program folder:
// the reader and the writer ask the same question, so a save written to
// the player's folder is found there again. False, with out cleared, when
// there is none or the path would not fit.
bool buildSavePath(char* out, size_t size, const char* name) {
    out[0] = 0;
    if (!gGame || !platform::saveFolder(gGame->programFolder, out, size)) return false;
    const size_t folder = std::strlen(out), length = std::strlen(name);
    if (folder + length + 1 > size) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out + folder, name, length + 1);
    return true;
}

constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

uint32_t crc32(const uint8_t* data, int32_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (int32_t i = 0; i < n; i++) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

int32_t writeSaveFile(const uint8_t* record, int32_t length) {
    if (!record || length <= 0 || length > kSaveBufferSize) return -103;
    char path[kSavePathSize];
    char temp[kSavePathSize];
    if (!buildSavePath(path, sizeof path, kSaveFileName) || !buildSavePath(temp, sizeof temp, kSaveTempName)) return -103;
    std::FILE* file = std::fopen(temp, "wb");
    if (!file) return -103;
    uint8_t header[kSaveFileHeaderSize];
    storeU32(header, kSaveFileMagic);
    storeU32(header + 4, crc32(record, length));
    bool ok = std::fwrite(header, 1, 4, file) == 4 && std::fwrite(header + 4, 1, 4, file) == 4 &&
              std::fwrite(record, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    // The new save reaches storage before it takes the old one's name, and
    // the rename itself is made durable after: a power cut at any point
    // leaves either the old save or the new one, never an empty file.
    if (ok) ok = platform::syncFile(temp);
    if (ok) ok = platform::renameFile(temp, path);
    if (!ok) {
        std::remove(temp);
        return -103;
    }
    // Until the folder is synced the rename may still be lost.
    char folder[kSavePathSize];
    if (!buildSavePath(folder, sizeof folder, "") || !platform::syncFolder(folder)) return -103;
    return 0;
}

int32_t readSaveFile(uint8_t* record) {
    if (!record) return -100;
    char path[kSavePathSize];
    if (!buildSavePath(path, sizeof path, kSaveFileName)) return -102;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -102;
    int32_t result = -102;
    uint8_t header[kSaveFileHeaderSize];
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0 && std::fread(header, 1, 4, file) == 4 &&
        loadU32(header) == kSaveFileMagic && std::fread(header + 4, 1, 4, file) == 4 &&
        std::fread(record, 1, 4, file) == 4 && record[0] == kSaveRecordTag) {
        int32_t length = loadI16(record + 2);
        // The head itself is six bytes, and the body fills the rest exactly.
        if (length >= kSaveRecordHeadSize && length <= kSaveBufferSize &&
            std::fread(record + 4, 1, static_cast<size_t>(length - 4), file) == static_cast<size_t>(length - 4) &&
            loadI16(record + 4) == length - kSaveRecordHeadSize && crc32(record, length) == loadU32(header + 4))
            result = 0;
    }
    std::fclose(file);
    return result;
}
