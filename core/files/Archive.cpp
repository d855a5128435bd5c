/*
 * Reads a file either raw, straight from its FileStream, or as LZMA1 entries that are decoded into
 * memory first. openEntry decodes one entry into the unpack buffer, after which read, skip and
 * seek move within that buffer; in block mode they decode a further block when the position leaves
 * the current one. The unpack buffer, the decoder memory and the block table belong to the
 * SharedRuntime, so all archives share them and unpacking through one archive replaces the data
 * another was reading. The directory readers at the end turn a stored offset table into absolute
 * offsets, from an unpacked entry or from a plain stream.
 */
#include "core/files/Archive.h"

#include "core/files/FileStream.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"

#include <lzma.h>

#include <cstring>

namespace {

// Null while there is no game. Raw reading still works then, while unpacking reports failure.
SharedRuntime* runtime() { return gGame ? gGame->sharedRuntime : nullptr; }

// liblzma's working memory comes from the shared decoder state, handed out
// front to back and given back whole before the next entry, so opening an
// entry allocates nothing.
struct DecoderArena {
    uint8_t* base = nullptr;
    size_t size = 0;
    size_t used = 0;
};

void* arenaAlloc(void* opaque, size_t count, size_t size) {
    DecoderArena* arena = static_cast<DecoderArena*>(opaque);
    // Without this test the product could wrap and a block far too small would be handed out.
    // Sizes are then rounded up to 16, so a request for 20 bytes takes 32 and the next block stays
    // aligned relative to base.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    size_t bytes = (count * size + 15) & ~static_cast<size_t>(15);
    if (bytes > arena->size - arena->used) return nullptr;
    void* p = arena->base + arena->used;
    arena->used += bytes;
    return p;
}

// Single blocks are not returned; each unpack starts a new DecoderArena with used at 0 over the
// same memory.
void arenaFree(void*, void*) {}

// Adds through unsigned because signed overflow is undefined: 2147483647 + 1 becomes -2147483648.
// Positions follow whatever the caller asks for, so they can get that far.
int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Decodes the raw LZMA1 data at the stream's position into the unpack
// buffer. At most `packedLimit` bytes are taken from the stream, and only
// as many as the decoder consumed are removed from it. With `stopWhenFull`
// decoding ends once the buffer is full: the caller knows the packed length
// and moves the stream past the entry itself. Otherwise the part of the
// data beyond the buffer is decoded into the window and dropped, so that
// the stream ends up after the entry.
int32_t unpack(Archive* archive, SharedRuntime* rt, uint64_t packedLimit, bool stopWhenFull, int32_t* produced) {
    FileStream* stream = archive->stream;
    DecoderArena arena{rt->decoderState, static_cast<size_t>(kDecoderStateSize), 0};
    lzma_allocator allocator{arenaAlloc, arenaFree, &arena};

    lzma_options_lzma options{};
    options.dict_size = archive->dictionarySize;
    options.lc = archive->lc;
    options.lp = archive->lp;
    options.pb = archive->pb;
    // The raw data carries no size of its own, so the decoder is told the one from the header and
    // ends there; the flag lets an end marker be present as well.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = archive->unpackedSize;
    options.ext_size_high = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream strm = LZMA_STREAM_INIT;
    strm.allocator = &allocator;
    *produced = 0;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) {
        lzma_end(&strm);
        return 1;
    }

    uint32_t capacity = archive->unpackedSize < static_cast<uint32_t>(kUnpackBufferSize) ? archive->unpackedSize
                                                                                          : kUnpackBufferSize;
    // With nothing to keep and no packed length known, the decoder still has to run so that the
    // stream moves past the entry, hence the window as its output from the start.
    bool discarding = capacity == 0 && !stopWhenFull;
    strm.next_out = discarding ? rt->decoderWindow : rt->unpackBuffer;
    strm.avail_out = discarding ? kDecoderWindowSize : capacity;
    uint64_t left = packedLimit;
    // Stays 1 unless the decoder reports the end of the data or the buffer fills up with
    // stopWhenFull set. Bytes decoded before an error are still counted in *produced.
    int32_t status = 1;
    for (;;) {
        if (strm.avail_out == 0) {
            // A header may claim gigabytes; what cannot be kept is not
            // decoded when the skip over the packed length finds the next
            // entry anyway.
            if (stopWhenFull) {
                status = 0;
                break;
            }
            discarding = true;
            strm.next_out = rt->decoderWindow;
            strm.avail_out = kDecoderWindowSize;
        }
        lzma_action action = LZMA_RUN;
        size_t offered = 0;
        if (left > 0 && stream->fill() > 0) {
            offered = static_cast<size_t>(stream->buffered);
            // With 512 bytes buffered and 100 left of the entry only 100 are offered, so the
            // decoder cannot run into what follows.
            if (offered > left) offered = static_cast<size_t>(left);
            strm.next_in = stream->buffer + stream->bufferPos;
        } else {
            action = LZMA_FINISH;
            strm.next_in = nullptr;
        }
        strm.avail_in = offered;
        size_t outBefore = strm.avail_out;
        lzma_ret ret = lzma_code(&strm, action);
        // The decoder may leave part of the offer unused. Only what it took is removed from the
        // stream's buffer, so the rest is there for the next reader.
        int32_t consumed = static_cast<int32_t>(offered - strm.avail_in);
        stream->bufferPos += consumed;
        stream->buffered -= consumed;
        left -= static_cast<uint64_t>(consumed);
        strm.avail_in = 0;
        if (ret == LZMA_STREAM_END) {
            status = 0;
            break;
        }
        if (ret != LZMA_OK) break;
        // Out of input: the data ended before the entry did.
        if (action == LZMA_FINISH && strm.avail_out == outBefore) break;
    }
    // While discarding, next_out points into the window and says nothing about the unpack buffer,
    // which was filled to capacity before the switch.
    if (discarding)
        *produced = static_cast<int32_t>(capacity);
    else
        *produced = static_cast<int32_t>(strm.next_out - rt->unpackBuffer);
    lzma_end(&strm);
    return status;
}

}  // namespace

Archive* Archive::open(const char* name, int32_t length, int32_t start) {
    Archive* archive = createZeroed<Archive>();
    if (!archive) return nullptr;
    archive->mode = Raw;
    archive->stream = nullptr;
    archive->entryPos = 0;
    archive->position = 0;
    SharedRuntime* rt = runtime();
    // The first open allocates the shared buffers and they outlive the archive. If that fails the
    // archive still opens and can be read raw, but unpackEntry will return 1.
    if (rt && !rt->decoderState) {
        rt->decoderState = static_cast<uint8_t*>(allocZeroed(kDecoderStateSize));
        rt->unpackBuffer = static_cast<uint8_t*>(allocZeroed(kUnpackBufferSize));
        rt->decoderWindow = static_cast<uint8_t*>(allocZeroed(kDecoderWindowSize));
        // All three or none, so that the next open tries again.
        if (!rt->decoderState || !rt->unpackBuffer || !rt->decoderWindow) freeSharedBuffers();
    }
    archive->stream = FileStream::create(name, length, start);
    if (!archive->stream) {
        close(&archive);
        return nullptr;
    }
    archive->position = 0;
    return archive;
}

// Clears the caller's pointer, so a second close does nothing. The shared buffers stay until
// freeSharedBuffers.
void Archive::close(Archive** handle) {
    if (!handle || !*handle) return;
    Archive* archive = *handle;
    FileStream::close(&archive->stream);
    archive->setRaw();
    freeBlock(archive);
    *handle = nullptr;
}

// Pointers obtained from unreadBytes are dead after this. An archive still in unpacked mode reads
// zeros and gets -1, because copyOut checks the buffer on each call.
void Archive::freeSharedBuffers() {
    SharedRuntime* rt = runtime();
    if (!rt) return;
    freeBlock(rt->decoderState);
    freeBlock(rt->unpackBuffer);
    freeBlock(rt->decoderWindow);
    rt->decoderState = nullptr;
    rt->unpackBuffer = nullptr;
    rt->decoderWindow = nullptr;
}

// Reads one properties byte, four bytes of dictionary size and eight of unpacked size, low byte
// first. The negative result tells which step failed; the stream then stands wherever reading
// stopped.
int32_t Archive::readLzmaHeader() {
    if (!stream) return -1;
    uint8_t head[5] = {};
    if (stream->read(head, 5) == 0) return -1;
    uint32_t size = 0;
    for (int i = 0; i < 4; i++) {
        uint8_t b = 0;
        if (stream->read(&b, 1) == 0) return -1;
        size |= static_cast<uint32_t>(b) << (8 * i);
    }
    unpackedSize = size;
    // All ones marks an unknown size, which is refused because the decoder setup needs the real
    // one. The upper four bytes must be zero, so sizes stay within 32 bits.
    if (size == 0xFFFFFFFFu) return -2;
    for (int i = 0; i < 4; i++) {
        uint8_t b = 0;
        if (stream->read(&b, 1) == 0) return -3;
        if (b != 0) return -4;
    }
    // The byte packs (pb * 5 + lp) * 9 + lc. For 93, 93 / 45 gives pb = 2, and the remainder 3
    // gives lp = 0 and lc = 3.
    uint32_t p = head[0];
    if (p > static_cast<uint32_t>(kMaxLzmaProperties)) return -5;
    pb = static_cast<uint8_t>(p / 45);
    p %= 45;
    lp = static_cast<uint8_t>(p / 9);
    lc = static_cast<uint8_t>(p % 9);
    dictionarySize = static_cast<uint32_t>(head[1]) | static_cast<uint32_t>(head[2]) << 8 |
                     static_cast<uint32_t>(head[3]) << 16 | static_cast<uint32_t>(head[4]) << 24;
    return 0;
}

int32_t Archive::openEntry(uint32_t length, int32_t block, const uint32_t* offsetTable, int32_t resetPosition,
                           int32_t offsetCount) {
    SharedRuntime* rt = runtime();
    if (rt) {
        // The table is kept by pointer, so it must live as long as blocks are read through it.
        // Without a table the count is 0 and openBlock refuses every block.
        rt->blockOffsets = offsetTable;
        rt->blockOffsetCount = offsetTable && offsetCount > 0 ? offsetCount : 0;
    }
    if (resetPosition) position = 0;
    blockIndex = block;
    // Position 0 stands for the start of this block, whatever its number in the table.
    firstBlock = block;
    return unpackEntry(length);
}

// Unpacks the entry at the stream's position as block `blockIndex`.
int32_t Archive::unpackEntry(uint32_t length) {
    SharedRuntime* rt = runtime();
    // The state is reset before anything can fail, so after an error the entry counts as unpacked
    // but empty.
    mode = Unpacked;
    entryPos = 0;
    available = 0;
    if (!stream) return 1;

    int32_t entryStart = stream->tell();
    int32_t status = 1;
    bool headerRead = readLzmaHeader() == 0;
    // headerRead comes first because the fields tested after it are set by a complete header. A
    // length shorter than the header is refused, since the subtraction below would wrap to a huge
    // limit; 0 means that the length is unknown.
    bool usable = headerRead && rt && rt->decoderState && rt->unpackBuffer && rt->decoderWindow &&
                  lc + lp <= kMaxLiteralBits && dictionarySize > 0 && dictionarySize <= kMaxDictionarySize &&
                  (length == 0 || length >= static_cast<uint32_t>(kPackedEntryHeaderSize));
    if (usable) {
        uint64_t packedLimit = length ? length - kPackedEntryHeaderSize : UINT64_MAX;
        status = unpack(this, rt, packedLimit, length != 0, &available);
    }
    // A known length places the stream after the entry whatever the
    // decoder took.
    if (length) {
        // An entry at 100 with length 50 whose decoder stopped at 120 is followed by a skip of 30
        // to 150. This also happens after a failed header, so the next entry can still be found.
        int64_t end = static_cast<int64_t>(entryStart) + length;
        int64_t here = stream->tell();
        if (end > here && end <= 0x7FFFFFFF) stream->skipForward(static_cast<int32_t>(end - here));
    }
    return status;
}

// Hands out a pointer into the shared buffer, not a copy: it holds until the next entry or block
// is unpacked, by whichever archive.
int32_t Archive::unreadBytes(const uint8_t** data, size_t* size) const {
    const SharedRuntime* rt = runtime();
    *data = nullptr;
    *size = 0;
    if (mode != Unpacked || !rt || !rt->unpackBuffer || !entryPosValid()) return -1;
    *data = rt->unpackBuffer + entryPos;
    *size = static_cast<size_t>(available - entryPos);
    return 0;
}

bool Archive::copyOut(uint8_t* destination, int32_t n) {
    if (n <= 0) return n == 0;
    SharedRuntime* rt = runtime();
    int64_t from = entryPos;
    int64_t to = from + n;
    if (from >= 0 && to <= available && rt && rt->unpackBuffer) {
        std::memcpy(destination, rt->unpackBuffer + from, static_cast<size_t>(n));
        entryPos = static_cast<int32_t>(to);
        return true;
    }
    // Past the unpacked data: what lies inside is copied, the rest is zeros.
    std::memset(destination, 0, static_cast<size_t>(n));
    // With 100 bytes available and entryPos 90, a request for 20 gets 10 bytes and 10 zeros,
    // leaves entryPos at 100 and returns false.
    int64_t lo = from < 0 ? 0 : from;
    int64_t hi = to < available ? to : available;
    if (hi > lo && rt && rt->unpackBuffer)
        std::memcpy(destination + (lo - from), rt->unpackBuffer + lo, static_cast<size_t>(hi - lo));
    entryPos = available;
    return false;
}

// Unpacks block `block` of a split entry from the file position, where the
// previous block ended.
bool Archive::openBlock(int32_t block) {
    SharedRuntime* rt = runtime();
    const uint32_t* table = rt ? rt->blockOffsets : nullptr;
    int32_t count = rt ? rt->blockOffsetCount : 0;
    setRaw();
    blockIndex = block;
    mode = Unpacked;
    available = 0;
    // A block's packed length is the distance to the next offset, so the table needs one entry
    // more than there are blocks: offsets 1000 and 1600 make a block of 600 bytes.
    if (!table || block < 0 || block + 1 >= count || table[block + 1] <= table[block]) return false;
    return unpackEntry(table[block + 1] - table[block]) == 0;
}

int64_t Archive::blockStartPosition(int64_t block) const {
    return (block - firstBlock) * kSplitBlockSize;
}

// Returns 0 or -1, not a byte count. The position advances by n even when the data runs short, and
// the missing bytes are zeros. A raw read that gets at least something counts as success.
int32_t Archive::read(void* destination, int32_t n) {
    if (n < 0 || (n > 0 && !destination)) return -1;
    if (n == 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (mode == Raw) {
        position = wrapAdd(position, n);
        int32_t got = stream ? stream->read(out, n) : 0;
        if (got < n) std::memset(out + got, 0, static_cast<size_t>(n - got));
        return got == 0 ? -1 : 0;
    }
    SharedRuntime* rt = runtime();
    bool ok = true;
    int64_t end = blockStartPosition(static_cast<int64_t>(blockIndex) + 1);
    if (rt && rt->blockMode && static_cast<int64_t>(position) + n >= end) {
        int64_t c = end - position;
        // A negative c means that the position is already past the end of the current block, so
        // nothing in the buffer matches it.
        if (c < 0 || c > n) {
            std::memset(out, 0, static_cast<size_t>(n));
            position = wrapAdd(position, n);
            return -1;
        }
        // The tail of this block must be copied before openBlock, which overwrites the buffer.
        // With 10 bytes left and n = 30, 10 come from here and 20 from the next block. One read
        // crosses a single boundary; anything beyond the next block is zeros and -1.
        ok = copyOut(out, static_cast<int32_t>(c));
        int32_t rest = n - static_cast<int32_t>(c);
        // A read that ends on the boundary already opens the next block;
        // past the last block that only matters when more is wanted.
        bool opened = openBlock(blockIndex + 1);
        if (rest > 0) ok = opened && copyOut(out + c, rest) && ok;
        if (!opened && rest > 0) std::memset(out + c, 0, static_cast<size_t>(rest));
    } else {
        ok = copyOut(out, n);
    }
    position = wrapAdd(position, n);
    return ok ? 0 : -1;
}

int32_t Archive::skip(int32_t n) {
    if (mode == Raw) {
        // The file only moves forward.
        if (n < 0) return -1;
        position = wrapAdd(position, n);
        if (n > 0 && (!stream || !stream->skipForward(n))) return -1;
        return 0;
    }
    SharedRuntime* rt = runtime();
    int64_t target = static_cast<int64_t>(position) + n;
    int64_t end = blockStartPosition(static_cast<int64_t>(blockIndex) + 1);
    if (rt && rt->blockMode && target >= end) {
        int32_t next = blockIndex + 1;
        bool opened = openBlock(next);
        position = wrapAdd(position, n);
        // Taken from the 64-bit target, since position may have wrapped. A target beyond the next
        // block fails the test below, as only one block is opened.
        int64_t inBlock = target - blockStartPosition(next);
        if (!opened || inBlock < 0 || inBlock > available) {
            entryPos = available;
            return -1;
        }
        entryPos = static_cast<int32_t>(inBlock);
        return 0;
    }
    position = wrapAdd(position, n);
    // Moving back works within the current block; going before its start fails and leaves entryPos
    // at the end.
    int64_t at = static_cast<int64_t>(entryPos) + n;
    if (at < 0 || at > available) {
        entryPos = available;
        return -1;
    }
    entryPos = static_cast<int32_t>(at);
    return 0;
}

int32_t Archive::seek(int32_t p) {
    if (mode == Raw) {
        if (p < 0 || !stream) return -1;
        position = p;
        return stream->seekTo(p) ? 0 : -1;
    }
    SharedRuntime* rt = runtime();
    if (!rt || !rt->blockMode) {
        position = p;
        if (p < 0 || p > available) {
            entryPos = available;
            return -1;
        }
        entryPos = p;
        return 0;
    }
    if (p < 0) return -1;
    position = p;
    // With firstBlock 2, p = kSplitBlockSize + 5 falls in block 3 at offset 5. The upper limit
    // keeps b + 1 from overflowing.
    int64_t wide = static_cast<int64_t>(firstBlock) + p / kSplitBlockSize;
    if (wide < 0 || wide >= INT32_MAX) {
        entryPos = available;
        return -1;
    }
    int32_t b = static_cast<int32_t>(wide);
    if (b != blockIndex) {
        const uint32_t* table = rt->blockOffsets;
        int32_t count = rt->blockOffsetCount;
        // openBlock decodes from wherever the stream stands, so the stream is first placed at the
        // block's offset. A seek within the current block skips this and decodes nothing.
        bool placed = stream && table && b + 1 < count && table[b] <= 0x7FFFFFFFu &&
                      static_cast<int32_t>(table[b]) < stream->size && stream->seekTo(static_cast<int32_t>(table[b]));
        if (!placed) {
            blockIndex = b;
            available = 0;
            entryPos = 0;
            return -1;
        }
        if (!openBlock(b)) {
            entryPos = available;
            return -1;
        }
    }
    int64_t at = p - blockStartPosition(b);
    if (at > available) {
        entryPos = available;
        return -1;
    }
    entryPos = static_cast<int32_t>(at);
    return 0;
}

namespace {

template <class ReadFn>
int32_t readDirectory(ArchiveDirectory* directory, ReadFn readBytes, uint32_t base) {
    uint8_t countBytes[2] = {};
    readBytes(countBytes, 2);
    int32_t n = countBytes[0] | countBytes[1] << 8;
    if (n < 1 || n >= kDirectoryMaxOffsets) return -2;
    // Stored offsets count from the end of the table, which is 2 count bytes plus 4 per offset.
    // Three offsets with base 0 give a shift of 14, so a stored 0 becomes 14.
    uint32_t shift = 2 + 4 * static_cast<uint32_t>(n) + base;
    for (int32_t i = 0; i < n; i++) {
        uint8_t b[4] = {};
        readBytes(b, 4);
        uint32_t stored = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                          static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        directory->offsets[i] = stored + shift;
    }
    // Each entry ends where the next begins and the last offset only closes the last entry: three
    // offsets describe two entries.
    directory->entryCount = n - 1;
    return 0;
}

}  // namespace

// Closes the archive but leaves data alone, since that points into the shared unpack buffer.
PackedDirectoryFile::~PackedDirectoryFile() {
    if (!archive) return;
    archive->setRaw();
    Archive::close(&archive);
}

int32_t PackedDirectoryFile::open(const char* name) {
    archive = Archive::open(name, -1, 0);
    if (!archive) return -1;
    const uint32_t length = static_cast<uint32_t>(archive->stream ? archive->stream->size : 0);
    // The whole file is one entry. unreadBytes must come before the directory is read, because
    // reading moves entryPos; this way data starts at the directory and its offsets index data
    // directly. After a failure the archive stays open until the destructor.
    if (archive->openEntry(length, 0, nullptr, 1) != 0 || archive->unreadBytes(&data, &size) != 0 ||
        readArchiveDirectory(&directory, archive) != 0) {
        data = nullptr;
        size = 0;
        return -1;
    }
    return 0;
}

int32_t readArchiveDirectory(ArchiveDirectory* directory, Archive* archive) {
    if (!archive || !directory) return -1;
    // The result of read can be ignored because it fills missing bytes with zeros: an empty entry
    // gives a count of 0 and so -2.
    return readDirectory(directory, [archive](uint8_t* to, int32_t n) { archive->read(to, n); }, 0);
}

int32_t readFileDirectory(ArchiveDirectory* directory, FileStream* stream, uint32_t base) {
    if (!stream || !directory) return -1;
    return readDirectory(
        directory,
        [stream](uint8_t* to, int32_t n) {
            int32_t got = stream->read(to, n);
            // FileStream may deliver fewer bytes than asked, so the rest is cleared here to match
            // what Archive::read does.
            if (got < n) std::memset(to + got, 0, static_cast<size_t>(n - got));
        },
        base);
}
