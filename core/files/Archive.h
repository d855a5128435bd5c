// Reader of ".bar" archives: plain reads from the file (raw mode) or reads
// from one LZMA-packed entry unpacked whole into the buffer that all
// archives share (unpacked mode).
#pragma once

#include "core/files/ArchiveDirectory.h"

#include <cstddef>
#include <cstdint>

struct FileStream;

constexpr int32_t kDecoderStateSize = 0x3c000;
constexpr int32_t kUnpackBufferSize = 0x78000;
constexpr int32_t kDecoderWindowSize = 0x4000;
// Unpacked bytes of every block of a split entry but its last.
constexpr int32_t kSplitBlockSize = 150000;
// Properties byte, dictionary size and the 64-bit unpacked size.
constexpr int32_t kPackedEntryHeaderSize = 13;
// Largest properties byte: pb 4, lp 4, lc 8.
constexpr int32_t kMaxLzmaProperties = 224;
// What the decoder can take: lc + lp up to 4, a window of up to 16 KB.
constexpr int32_t kMaxLiteralBits = 4;
constexpr uint32_t kMaxDictionarySize = 0x4000;

struct Archive {
    enum Mode : uint8_t { Raw = 0, Unpacked = 1 };

    int32_t blockIndex = 0;  // directory index of the entry in the unpack buffer
    // Directory index of the entry that starts the open item; block mode
    // counts the logical position from its first byte.
    int32_t firstBlock = 0;
    uint32_t unpackedSize = 0;  // from the last entry header
    int32_t position = 0;  // logical read position
    FileStream* stream = nullptr;
    uint8_t mode = 0;
    int32_t entryPos = 0;  // read offset inside the unpack buffer
    uint8_t lc = 0, lp = 0, pb = 0;
    uint32_t dictionarySize = 0;
    // Bytes of the open entry that stand in the unpack buffer; unpacked
    // reads, skips and seeks stay inside them.
    int32_t available = 0;

    // A raw-mode archive over the program folder's file `name` at byte
    // `start`; null when the file cannot be opened.
    static Archive* open(const char* name, int32_t length, int32_t start);
    // Closes *handle and clears it; nothing when it is null.
    static void close(Archive** handle);
    // Frees the decoder buffers that every archive shares.
    static void freeSharedBuffers();

    // Unpacks the entry at the stream's position: 0, or 1 when the entry is
    // damaged, ends early or breaks the decoder's limits. `length` is the
    // packed length when known (0 when not); afterwards the stream stands on
    // the first byte after the entry either way. `offsetTable` and its
    // `offsetCount` rows (absolute offsets of directory entries) serve block
    // mode; the table never comes without its count.
    int32_t openEntry(uint32_t length, int32_t block, const uint32_t* offsetTable, int32_t resetPosition,
                      int32_t offsetCount);
    // An entry read on its own: no offset table, so no next block.
    int32_t openEntry(uint32_t length, int32_t block, std::nullptr_t, int32_t resetPosition) {
        return openEntry(length, block, nullptr, resetPosition, 0);
    }
    // 0, or -1 to -5 for a missing or unusable header.
    int32_t readLzmaHeader();
    // 0; -1 when a raw read got nothing or an unpacked read left the entry
    // (the missing bytes read as zeros).
    int32_t read(void* destination, int32_t n);
    // 0; -1 when an unpacked skip leaves the entry or a raw skip goes back.
    int32_t skip(int32_t n);
    // 0; -1 when the position lies outside the file or the entry.
    int32_t seek(int32_t p);
    // The unread bytes of the unpacked entry, in place in the shared unpack
    // buffer: 0, or -1 (null and 0) outside an unpacked entry.
    int32_t unreadBytes(const uint8_t** data, size_t* size) const;
    // Back to plain file reading after an entry.
    void setRaw() {
        mode = Raw;
        entryPos = 0;
    }

private:
    int32_t unpackEntry(uint32_t length);
    bool copyOut(uint8_t* destination, int32_t n);
    bool openBlock(int32_t block);
    // Logical position at which block `block` of the open item begins.
    int64_t blockStartPosition(int64_t block) const;
    bool entryPosValid() const { return entryPos >= 0 && entryPos <= available; }
};

// A file whose whole content is one packed entry that begins with a
// directory (the mini-games' data files), unpacked and its directory read;
// the file is closed when this goes.
struct PackedDirectoryFile {
    PackedDirectoryFile() = default;
    PackedDirectoryFile(const PackedDirectoryFile&) = delete;
    PackedDirectoryFile& operator=(const PackedDirectoryFile&) = delete;
    ~PackedDirectoryFile();

    // 0, or -1 when the file cannot be opened, its entry is damaged or its
    // directory cannot be read.
    int32_t open(const char* name);

    Archive* archive = nullptr;
    // The unpacked bytes, the directory among them; its offsets count from data.
    const uint8_t* data = nullptr;
    size_t size = 0;
    ArchiveDirectory directory;
};

// Reads a table from the archive's position, raw or unpacked: 0, -1 (no
// archive) or -2 (count outside 1..1023, the directory keeps its contents).
int32_t readArchiveDirectory(ArchiveDirectory* directory, Archive* archive);
// The same from a file stream, each offset raised by `base`.
int32_t readFileDirectory(ArchiveDirectory* directory, FileStream* stream, uint32_t base);
