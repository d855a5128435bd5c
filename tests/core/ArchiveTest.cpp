/*
 * Checks how an archive reads its directory, unpacks LZMA entries into a shared buffer and serves
 * reads, skips and seeks. Tests build files from known bytes, read the directory to get file
 * positions, then call openEntry; reads come from the unpacked bytes until setRaw returns the
 * archive to the file. A split entry is followed from block to block through the offset table
 * given to openEntry while the shared blockMode flag is set. Decoder state, window and unpack
 * buffer belong to the shared runtime and not to one archive, so a change to them outlasts the
 * archive that made it.
 */
#include "core/files/Archive.h"

#include "core/files/FileStream.h"
#include "core/SharedRuntime.h"
#include "tests/core/FileFixture.h"
#include "tools/formats/BarWriter.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Holds one archive at a time and closes it before the base fixture is torn down, so no file is
// still open when the base class cleans up.
class ArchiveTest : public FileFixture {
protected:
    void TearDown() override {
        Archive::close(&archive);
        FileFixture::TearDown();
    }
    SharedRuntime* rt() { return gGame->sharedRuntime; }
    // Closes the previous archive first, so a test can call this in a loop without leaking a
    // handle. It returns null when the file cannot be opened; start is the file offset where raw
    // reading begins.
    Archive* openFile(const char* name, int32_t start = 0) {
        Archive::close(&archive);
        archive = Archive::open(name, -1, start);
        return archive;
    }
    // The bytes of the open entry as the archive reads them.
    Bytes readAll(int32_t n) {
        // A failed read is reported here but does not stop the test, and the buffer is returned
        // either way.
        Bytes out(static_cast<size_t>(n));
        EXPECT_EQ(archive->read(out.data(), n), 0);
        return out;
    }

    Archive* archive = nullptr;
};

// ---- Directories -----------------------------------------------------------

struct DirectoryCase {
    // The file bytes and the outcome of reading them as a directory. An entryCount of -1 stands
    // for a refused directory, because the test presets the field to that value.
    const char* name;
    Bytes file;
    int32_t result;
    int32_t entryCount;  // when read
};

// A directory of N offsets describes N - 1 entries, the last offset serving as an end mark. Counts
// from 1 to 1023 are accepted, so 1023 offsets give 1022 entries, while 0 and 1024 return -2.
TEST_F(ArchiveTest, DirectoryCountsOutsideTheRangeAreRefused) {
    const DirectoryCase cases[] = {
        {"one offset, no entries", directoryBytes({0}), 0, 0},
        {"no offsets", directoryBytes({}), -2, -1},
        {"1024 offsets", directoryBytes(std::vector<uint32_t>(1024, 0)), -2, -1},
        {"1023 offsets", directoryBytes(std::vector<uint32_t>(1023, 0)), 0, 1022},
        {"offsets cut short read as 0", Bytes{2, 0, 5, 0, 0, 0}, 0, 1},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        put("dir.bar", c.file);
        ASSERT_NE(openFile("dir.bar"), nullptr);
        ArchiveDirectory directory;
        // Preset to values no accepted directory here produces, so a refusal that had already
        // written part of the result would be noticed.
        directory.entryCount = -1;
        directory.offsets[0] = 0xDEADBEEF;
        EXPECT_EQ(readArchiveDirectory(&directory, archive), c.result);
        EXPECT_EQ(directory.entryCount, c.entryCount);
        // Here the file promises two offsets but holds one. The missing one counts as 0, so after
        // adding the table's 10 bytes it becomes 10 and lies below the first, which is 15.
        if (c.entryCount == 1) {
            EXPECT_EQ(directory.offsets[0], 15u);  // 5 + 2 + 4 x 2
            EXPECT_EQ(directory.offsets[1], 10u);
        }
        if (c.result != 0) {
            EXPECT_EQ(directory.offsets[0], 0xDEADBEEFu);  // left as it was
        }
    }
}

TEST_F(ArchiveTest, OffsetsCountFromTheStartOfTheData) {
    // 67 offsets: the table takes 2 + 4 x 67 = 270 bytes.
    std::vector<uint32_t> stored(67);
    // Stored offsets are relative to the end of the table, so reading adds 270: the first becomes
    // 270 and the last 660 + 270 = 930.
    for (uint32_t i = 0; i < 67; i++) stored[i] = i * 10;
    put("s.bar", directoryBytes(stored));
    ASSERT_NE(openFile("s.bar"), nullptr);
    ArchiveDirectory directory;
    ASSERT_EQ(readArchiveDirectory(&directory, archive), 0);
    EXPECT_EQ(directory.entryCount, 66);
    EXPECT_EQ(directory.offsets[0], 270u);
    EXPECT_EQ(directory.offsets[66], 930u);
    EXPECT_EQ(directory.entryLength(0), 10u);
    EXPECT_EQ(directory.entryLength(66), 0u);  // the last offset only ends entry 65

    // From a file stream with a base: every offset also carries the base.
    FileStream* stream = FileStream::create("s.bar", -1, 0);
    ASSERT_NE(stream, nullptr);
    // The base comes on top of the table size: 0 + 270 + 1000 = 1270. The stream stays the
    // caller's to close.
    ASSERT_EQ(readFileDirectory(&directory, stream, 1000), 0);
    EXPECT_EQ(directory.offsets[0], 1270u);
    EXPECT_EQ(directory.offsets[1], 1280u);
    FileStream::close(&stream);

    EXPECT_EQ(readArchiveDirectory(&directory, nullptr), -1);
    EXPECT_EQ(readFileDirectory(&directory, nullptr, 0), -1);
}

// Once an entry is unpacked, the same directory reader works on its bytes, and the offsets count
// from the start of the entry and not of the file. The inner table takes 14 bytes, followed by
// entries of 3 and 1 bytes, so the end mark is 18.
TEST_F(ArchiveTest, DirectoryInsideAnUnpackedEntry) {
    Bytes inner = barFile({Bytes{1, 2, 3}, Bytes{4}});
    put("p.bar", packEntry(inner));
    ASSERT_NE(openFile("p.bar"), nullptr);
    EXPECT_EQ(archive->openEntry(archive->stream->size, 0, nullptr, 1), 0);
    ArchiveDirectory directory;
    ASSERT_EQ(readArchiveDirectory(&directory, archive), 0);
    EXPECT_EQ(directory.entryCount, 2);
    EXPECT_EQ(directory.offsets[0], 14u);  // 2 + 4 x 3
    EXPECT_EQ(directory.offsets[2], 18u);
    uint8_t b[4];
    // Reading the table leaves the position right behind it, so these four bytes run through both
    // inner entries without a seek.
    ASSERT_EQ(archive->read(b, 4), 0);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[3], 4);
}

// ---- Entry header ------------------------------------------------------------

struct HeaderCase {
    const char* name;
    Bytes header;
    int32_t result;
    int pb, lp, lc;
};

// The first byte packs three values as (pb x 5 + lp) x 9 + lc: 93 is (2 x 5 + 0) x 9 + 3, and 224
// is (4 x 5 + 4) x 9 + 8, the most that pb 4, lp 4 and lc 8 can give. Four bytes of dictionary
// size and eight of unpacked size follow, low half first. The refusals have separate codes, so a
// file cut in the low half (-1) can be told from one cut in the high half (-3).
TEST_F(ArchiveTest, HeaderFieldsAndCodes) {
    const HeaderCase cases[] = {
        {"224 is the largest", packedEntryHeader(224, 4096, 10), 0, 4, 4, 8},
        {"93 is the usual", packedEntryHeader(93, 4096, 10), 0, 2, 0, 3},
        {"0", packedEntryHeader(0, 4096, 10), 0, 0, 0, 0},
        {"225 refused", packedEntryHeader(225, 4096, 10), -5, -1, -1, -1},
        {"size not given", packedEntryHeader(93, 4096, 0xFFFFFFFF, 0xFFFFFFFF), -2, -1, -1, -1},
        {"high size byte set", packedEntryHeader(93, 4096, 10, 0x100), -4, -1, -1, -1},
        {"nothing at all", Bytes{}, -1, -1, -1, -1},
        {"cut in the low size", Bytes{93, 0, 0x10, 0, 0, 10, 0}, -1, -1, -1, -1},
        {"cut in the high size", Bytes{93, 0, 0x10, 0, 0, 10, 0, 0, 0, 0, 0}, -3, -1, -1, -1},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        w.u8(0).append(c.header);  // a lead byte: an empty file cannot be opened
        put("h.bar", w.bytes());
        ASSERT_NE(openFile("h.bar"), nullptr);
        uint8_t lead;
        // The lead byte is taken from the stream first, because readLzmaHeader parses from
        // wherever the stream stands.
        ASSERT_EQ(archive->stream->read(&lead, 1), 1);
        EXPECT_EQ(archive->readLzmaHeader(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(archive->pb, c.pb);
            EXPECT_EQ(archive->lp, c.lp);
            EXPECT_EQ(archive->lc, c.lc);
            EXPECT_EQ(archive->dictionarySize, 4096u);
            EXPECT_EQ(archive->unpackedSize, 10u);
        }
    }
}

// ---- Unpacking ------------------------------------------------------------------

TEST_F(ArchiveTest, UnpacksAnEntryWithEachParameterSet) {
    // lc + lp stays at 4 or less and the dictionary at 16,384 or less, the limits the refusal test
    // below steps over. The data is longer than the largest dictionary, so the decoder's window
    // has to wrap while unpacking.
    const LzmaParams params[] = {{3, 0, 2, 16384}, {0, 0, 0, 4096}, {4, 0, 4, 8192}, {0, 4, 0, 16384}, {1, 2, 3, 5000}};
    Bytes data = patternBytes(70000, 11);
    for (const LzmaParams& p : params) {
        SCOPED_TRACE(testing::Message() << "lc " << p.lc << " lp " << p.lp << " pb " << p.pb);
        put("e.bar", packEntry(data, p));
        ASSERT_NE(openFile("e.bar"), nullptr);
        ASSERT_EQ(archive->openEntry(archive->stream->size, 0, nullptr, 1), 0);
        EXPECT_EQ(archive->mode, Archive::Unpacked);
        EXPECT_EQ(archive->available, 70000);
        EXPECT_EQ(readAll(70000), data);
    }
}

// Consecutive entries are opened one after the other without any seek,
// with or without their packed lengths.
TEST_F(ArchiveTest, ConsecutiveEntriesWithoutSeeking) {
    // The middle entry is a single byte, which tests that a very short entry also ends exactly
    // where the next one begins.
    Bytes a = patternBytes(30000, 1), b = patternBytes(1, 2), c = patternBytes(20000, 3);
    std::vector<Bytes> entries{packEntry(a), packEntry(b), packEntry(c, {0, 0, 0, 4096})};
    put("c.bar", barFile(entries));
    for (bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with lengths" : "without lengths");
        ASSERT_NE(openFile("c.bar"), nullptr);
        ArchiveDirectory dir;
        ASSERT_EQ(readArchiveDirectory(&dir, archive), 0);
        for (int i = 0; i < 3; i++) {
            const Bytes& expected = i == 0 ? a : i == 1 ? b : c;
            // A packed length of 0 means unknown, and the decoder then has to find the end by
            // itself. In both passes the stream must stop on the next offset, since the next
            // openEntry reads its header from there.
            ASSERT_EQ(archive->openEntry(withLength ? dir.entryLength(i) : 0, 0, nullptr, 1), 0) << i;
            EXPECT_EQ(archive->stream->tell(), static_cast<int32_t>(dir.offsets[i + 1])) << i;
            EXPECT_EQ(readAll(static_cast<int32_t>(expected.size())), expected) << i;
            // Sends reads back to the file; the unpacked bytes of this entry are finished with.
            archive->setRaw();
        }
    }
}

// unpackedSize keeps the size the header gives, while available is capped at the buffer size. Code
// that reads must go by available, or it would run 7000 bytes past the buffer.
TEST_F(ArchiveTest, EntryLargerThanTheBufferKeepsItsFirstPart) {
    Bytes big = patternBytes(kUnpackBufferSize + 7000, 5);
    Bytes next = patternBytes(500, 6);
    std::vector<Bytes> entries{packEntry(big), packEntry(next)};
    put("big.bar", barFile(entries));
    for (bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with lengths" : "without lengths");
        ASSERT_NE(openFile("big.bar"), nullptr);
        ArchiveDirectory dir;
        ASSERT_EQ(readArchiveDirectory(&dir, archive), 0);
        ASSERT_EQ(archive->openEntry(withLength ? dir.entryLength(0) : 0, 0, nullptr, 1), 0);
        EXPECT_EQ(archive->unpackedSize, static_cast<uint32_t>(kUnpackBufferSize + 7000));
        EXPECT_EQ(archive->available, kUnpackBufferSize);
        EXPECT_EQ(0, std::memcmp(rt()->unpackBuffer, big.data(), kUnpackBufferSize));
        // Nothing past the buffer is read.
        ASSERT_EQ(archive->seek(kUnpackBufferSize - 4), 0);
        uint8_t tail[8];
        // Four bytes are left before the end of the buffer. They are delivered, the rest of the
        // request is filled with zeros, and the call still reports -1.
        EXPECT_EQ(archive->read(tail, 8), -1);
        EXPECT_EQ(0, std::memcmp(tail, big.data() + kUnpackBufferSize - 4, 4));
        EXPECT_EQ(tail[4] | tail[5] | tail[6] | tail[7], 0);
        archive->setRaw();
        // The 7000 bytes that did not fit must still have been passed over in the file, or this
        // call would look for a header in the middle of the first entry.
        ASSERT_EQ(archive->openEntry(withLength ? dir.entryLength(1) : 0, 0, nullptr, 1), 0);
        EXPECT_EQ(readAll(500), next);
    }
}

// A header that claims nearly 4 GB in front of a known packed length: the
// buffer is filled, the rest is not decoded, and the stream stands on the
// next entry.
TEST_F(ArchiveTest, ClaimedHugeSizeWithAKnownLengthFillsTheBufferOnly) {
    Bytes data = patternBytes(1000, 12);
    // Zeros stretch the data to three buffers while packing small, so there is enough to fill the
    // buffer completely. The claimed size 0xFFFFFFFE is far larger than even that.
    data.resize(3 * static_cast<size_t>(kUnpackBufferSize), 0);
    ByteWriter huge;
    huge.append(packedEntryHeader(lzmaProperties(3, 0, 2), 16384, 0xFFFFFFFE)).append(lzmaRaw(data));
    Bytes next = patternBytes(400, 13);
    put("huge.bar", barFile({huge.take(), packEntry(next)}));
    ASSERT_NE(openFile("huge.bar"), nullptr);
    ArchiveDirectory dir;
    ASSERT_EQ(readArchiveDirectory(&dir, archive), 0);
    EXPECT_EQ(archive->openEntry(dir.entryLength(0), 0, nullptr, 1), 0);
    EXPECT_EQ(archive->unpackedSize, 0xFFFFFFFEu);
    EXPECT_EQ(archive->available, kUnpackBufferSize);
    EXPECT_EQ(0, std::memcmp(rt()->unpackBuffer, data.data(), kUnpackBufferSize));
    // The stream gets here by the packed length from the directory, as the claimed size is no help
    // in finding the entry's end.
    EXPECT_EQ(archive->stream->tell(), static_cast<int32_t>(dir.offsets[1]));
    archive->setRaw();
    ASSERT_EQ(archive->openEntry(dir.entryLength(1), 0, nullptr, 1), 0);
    EXPECT_EQ(readAll(400), next);
}

// Entries the decoder cannot take are refused as damaged, nothing is
// unpacked, and the entry after them still opens.
TEST_F(ArchiveTest, EntriesBeyondTheDecoderLimitsAreRefused) {
    Bytes good = patternBytes(300, 9);
    // Properly packed data follows every bad header, so the header alone must be the reason for
    // the refusal.
    Bytes body = lzmaRaw(patternBytes(100, 1));
    // readLzmaHeader accepts some of these, such as the property byte 224, and openEntry still
    // refuses them. The format's range and the decoder's own limits are two separate checks: lc +
    // lp up to 4 and a dictionary from 1 to 16,384.
    struct Case {
        const char* name;
        Bytes header;
    } cases[] = {
        {"lc 4 + lp 1", packedEntryHeader(lzmaProperties(4, 1, 2), 4096, 100)},
        {"lc 8 + lp 4", packedEntryHeader(224, 4096, 100)},
        {"dictionary 0", packedEntryHeader(93, 0, 100)},
        {"dictionary 16,385", packedEntryHeader(93, 16385, 100)},
        {"size not given", packedEntryHeader(93, 4096, 0xFFFFFFFF, 0xFFFFFFFF)},
        {"size above 4 GB", packedEntryHeader(93, 4096, 100, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter bad;
        bad.append(c.header).append(body);
        put("l.bar", barFile({bad.take(), packEntry(good)}));
        ASSERT_NE(openFile("l.bar"), nullptr);
        ArchiveDirectory dir;
        ASSERT_EQ(readArchiveDirectory(&dir, archive), 0);
        // A recognisable pattern in the shared buffer, so a decoder that started writing before
        // checking the header would be caught.
        std::memset(rt()->unpackBuffer, 0x5A, 16);
        EXPECT_EQ(archive->openEntry(dir.entryLength(0), 0, nullptr, 1), 1);
        EXPECT_EQ(archive->available, 0);
        EXPECT_EQ(rt()->unpackBuffer[0], 0x5A);  // nothing unpacked
        uint8_t b[4] = {1, 1, 1, 1};
        // After a refusal the archive does not fall back to raw file bytes: the read fails and the
        // caller's buffer is cleared.
        EXPECT_EQ(archive->read(b, 4), -1);
        EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0);
        archive->setRaw();
        ASSERT_EQ(archive->openEntry(dir.entryLength(1), 0, nullptr, 1), 0);
        EXPECT_EQ(readAll(300), good);
    }
}

TEST_F(ArchiveTest, EntryCutShortEndsWithStatusOne) {
    Bytes data = patternBytes(60000, 4);
    Bytes packed = packEntry(data);
    packed.resize(packed.size() / 2);
    put("cut.bar", packed);
    ASSERT_NE(openFile("cut.bar"), nullptr);
    // Status 1 does not mean that nothing was unpacked. Unlike a refused header, a cut entry
    // leaves its good beginning in the buffer, and available tells how much of it there is.
    EXPECT_EQ(archive->openEntry(0, 0, nullptr, 1), 1);
    // What was unpacked stands at the start, and no read goes past it.
    ASSERT_GT(archive->available, 0);
    ASSERT_LT(archive->available, 60000);
    EXPECT_EQ(0, std::memcmp(rt()->unpackBuffer, data.data(), static_cast<size_t>(archive->available)));
    std::vector<uint8_t> all(60000);
    EXPECT_EQ(archive->read(all.data(), 60000), -1);
}

TEST_F(ArchiveTest, DamagedDataEndsWithStatusOne) {
    Bytes data = patternBytes(5000, 4);
    Bytes packed = packEntry(data);
    // Data that cannot be the range coder's start: its first byte is always 0.
    packed[kPackedEntryHeaderSize] = 0xFF;
    put("bad.bar", packed);
    ASSERT_NE(openFile("bad.bar"), nullptr);
    EXPECT_EQ(archive->openEntry(archive->stream->size, 0, nullptr, 1), 1);
}

// An empty entry is a success with 0 bytes available, which sets it apart from a refused one with
// status 1. The entry behind it opens without a length, so the stream must already stand on it.
TEST_F(ArchiveTest, EmptyEntryUnpacksToNothing) {
    put("z.bar", barFile({packEntry({}), packEntry(Bytes{7, 8})}));
    ASSERT_NE(openFile("z.bar"), nullptr);
    ArchiveDirectory dir;
    ASSERT_EQ(readArchiveDirectory(&dir, archive), 0);
    EXPECT_EQ(archive->openEntry(dir.entryLength(0), 0, nullptr, 1), 0);
    EXPECT_EQ(archive->available, 0);
    archive->setRaw();
    ASSERT_EQ(archive->openEntry(0, 0, nullptr, 1), 0);
    EXPECT_EQ(readAll(2), (Bytes{7, 8}));
}

// ---- Reading, skipping and seeking ------------------------------------------------

TEST_F(ArchiveTest, RawReadsAtTheEndOfTheFile) {
    Bytes data = patternBytes(10, 1);
    put("r.bin", data);
    ASSERT_NE(openFile("r.bin"), nullptr);
    uint8_t b[20];
    EXPECT_EQ(archive->read(b, 6), 0);
    // A raw read fails only when it gets no bytes at all, so callers cannot learn from the status
    // that a read came up short. Unpacked reads are stricter and return -1.
    EXPECT_EQ(archive->read(b, 20), 0);  // four of twenty: still a success
    EXPECT_EQ(0, std::memcmp(b, data.data() + 6, 4));
    EXPECT_EQ(archive->read(b, 1), -1);
    // The position advances by the bytes asked for and not by those delivered: 6 + 20 + 1 = 27 in
    // a file of 10.
    EXPECT_EQ(archive->position, 27);
}

// The position counts from the start offset given on opening, 4 + 20000 + 4 = 20008, while the
// data comes from 100 bytes further on in the file. Going backwards by skip is refused in raw
// mode.
TEST_F(ArchiveTest, RawSkipAndSeekMoveTheFile) {
    Bytes data = patternBytes(40000, 2);
    put("r.bin", data);
    ASSERT_NE(openFile("r.bin", 100), nullptr);
    uint8_t b[4];
    ASSERT_EQ(archive->read(b, 4), 0);
    EXPECT_EQ(0, std::memcmp(b, data.data() + 100, 4));
    ASSERT_EQ(archive->skip(20000), 0);  // part buffered, part a file move
    ASSERT_EQ(archive->read(b, 4), 0);
    EXPECT_EQ(0, std::memcmp(b, data.data() + 20104, 4));
    EXPECT_EQ(archive->position, 20008);
    // A raw seek is absolute: the start offset is not added.
    ASSERT_EQ(archive->seek(50), 0);
    ASSERT_EQ(archive->read(b, 4), 0);
    EXPECT_EQ(0, std::memcmp(b, data.data() + 50, 4));
    EXPECT_EQ(archive->skip(-4), -1);
    EXPECT_EQ(archive->seek(-1), -1);
}

TEST_F(ArchiveTest, UnpackedAccessStaysInsideTheEntry) {
    Bytes data = patternBytes(100, 8);
    put("u.bar", packEntry(data));
    ASSERT_NE(openFile("u.bar"), nullptr);
    ASSERT_EQ(archive->openEntry(0, 0, nullptr, 1), 0);
    uint8_t b[200];
    // The fill differs from 0, so the zeros expected after the tenth byte must have been written
    // by the read.
    std::memset(b, 0xEE, sizeof b);
    ASSERT_EQ(archive->skip(90), 0);
    EXPECT_EQ(archive->read(b, 20), -1);  // ten bytes, then zeros
    EXPECT_EQ(0, std::memcmp(b, data.data() + 90, 10));
    for (int i = 10; i < 20; i++) EXPECT_EQ(b[i], 0) << i;

    // A failed read does not spoil the archive; a seek inside the entry makes it usable again.
    ASSERT_EQ(archive->seek(40), 0);
    EXPECT_EQ(archive->skip(-10), 0);  // back within the buffer
    ASSERT_EQ(archive->read(b, 1), 0);
    EXPECT_EQ(b[0], data[30]);
    // The position is 31 here, so going back 100 would land before the entry.
    EXPECT_EQ(archive->skip(-100), -1);
    EXPECT_EQ(archive->seek(100), 0);  // the end itself
    EXPECT_EQ(archive->read(b, 1), -1);
    EXPECT_EQ(archive->seek(101), -1);
    EXPECT_EQ(archive->seek(-1), -1);
    // The position is at the end, 100, and adding the largest int32_t to it would overflow, so the
    // bounds check must not rely on a wrapped sum.
    EXPECT_EQ(archive->skip(0x7FFFFFFF), -1);
    EXPECT_EQ(archive->read(b, -1), -1);
}

// ---- Block mode --------------------------------------------------------------------

class ArchiveBlockModeTest : public ArchiveTest {
protected:
    // Cuts the data into two full blocks and one of 30,000 bytes, each packed as its own entry,
    // and opens the first with the offset table. Three entries have four offsets, hence entryCount
    // + 1 rows. blockMode is then switched on in the shared runtime, which lets reads and seeks
    // pass from one block to the next.
    void SetUp() override {
        ArchiveTest::SetUp();
        data = patternBytes(2 * kSplitBlockBytes + 30000, 21);
        std::vector<Bytes> blocks = splitEntry(data, {3, 0, 2, 8192});
        ASSERT_EQ(blocks.size(), 3u);
        put("split.bar", barFile(blocks));
        ASSERT_NE(openFile("split.bar"), nullptr);
        ASSERT_EQ(readArchiveDirectory(&dir, archive), 0);
        ASSERT_EQ(archive->openEntry(dir.entryLength(0), 0, dir.offsets, 1, dir.entryCount + 1), 0);
        rt()->blockMode = 1;
    }
    void TearDown() override {
        // The flag is shared, so it is cleared for whatever runs next. This happens before the
        // base TearDown while the runtime can still be reached, and the check covers a set-up that
        // failed early.
        if (gGame && rt()) rt()->blockMode = 0;
        ArchiveTest::TearDown();
    }
    Bytes slice(size_t from, size_t n) { return Bytes(data.begin() + from, data.begin() + from + n); }

    Bytes data;
    // A member and not a local of SetUp, so the offsets handed to openEntry stay valid for the
    // whole test.
    ArchiveDirectory dir;
};

// Using up block 0 exactly already unpacks block 1, so blockIndex is 1 with entryPos back at 0.
// entryPos counts inside the current block, while position goes on counting through the whole
// item.
TEST_F(ArchiveBlockModeTest, ReadEndingOnTheBoundaryOpensTheNextBlock) {
    EXPECT_EQ(readAll(kSplitBlockSize), slice(0, kSplitBlockSize));
    EXPECT_EQ(archive->blockIndex, 1);
    EXPECT_EQ(archive->entryPos, 0);
    EXPECT_EQ(readAll(10), slice(kSplitBlockSize, 10));
    EXPECT_EQ(archive->position, kSplitBlockSize + 10);
}

// Of the 20 bytes, ten come from the end of block 0 and ten from the start of block 1. One read
// call has to refill the shared buffer halfway and go on writing where it left off.
TEST_F(ArchiveBlockModeTest, ReadAcrossTheBoundary) {
    ASSERT_EQ(archive->skip(149990), 0);
    EXPECT_EQ(archive->blockIndex, 0);
    EXPECT_EQ(readAll(20), slice(149990, 20));
    EXPECT_EQ(archive->blockIndex, 1);
    EXPECT_EQ(archive->entryPos, 10);
}

TEST_F(ArchiveBlockModeTest, SkipAcrossTheBoundary) {
    ASSERT_EQ(archive->skip(149995), 0);
    // From 149,995 this lands on 150,005, five bytes into block 1, so a skip has to open the next
    // block just as a read does.
    ASSERT_EQ(archive->skip(10), 0);
    EXPECT_EQ(archive->blockIndex, 1);
    EXPECT_EQ(readAll(4), slice(150005, 4));
}

// The block is the target divided by the block size of 150,000: 300,000 gives block 2 at offset 0,
// and 149,999 gives the last byte of block 0. The two bytes read from there cross into block 1
// once more, which shows that reading still works after going back.
TEST_F(ArchiveBlockModeTest, SeekToAnotherBlockUnpacksIt) {
    ASSERT_EQ(archive->seek(300000), 0);
    EXPECT_EQ(archive->blockIndex, 2);
    EXPECT_EQ(archive->available, 30000);
    EXPECT_EQ(readAll(10), slice(300000, 10));
    ASSERT_EQ(archive->seek(149999), 0);  // back to the first block
    EXPECT_EQ(archive->blockIndex, 0);
    EXPECT_EQ(readAll(2), slice(149999, 2));
}

// Two signs show that no unpacking took place: the file position has not moved, and the byte
// altered in the buffer is read back altered.
TEST_F(ArchiveBlockModeTest, SeekWithinTheBlockUnpacksNothing) {
    ASSERT_EQ(archive->seek(300000), 0);
    int32_t filePos = archive->stream->tell();
    rt()->unpackBuffer[5] = static_cast<uint8_t>(data[300005] ^ 0xFF);  // a mark a new unpack would undo
    ASSERT_EQ(archive->seek(300005), 0);
    EXPECT_EQ(archive->stream->tell(), filePos);
    uint8_t b;
    ASSERT_EQ(archive->read(&b, 1), 0);
    EXPECT_EQ(b, static_cast<uint8_t>(data[300005] ^ 0xFF));
}

// Ten bytes remain in the last block. The table's fourth offset only marks where that block ends,
// so the read must not open it as a further block: it gives the ten bytes and fails.
TEST_F(ArchiveBlockModeTest, NothingPastTheLastBlock) {
    ASSERT_EQ(archive->seek(2 * kSplitBlockSize + 29990), 0);
    uint8_t b[20];
    EXPECT_EQ(archive->read(b, 20), -1);
    EXPECT_EQ(0, std::memcmp(b, data.data() + 2 * kSplitBlockSize + 29990, 10));
    EXPECT_EQ(archive->seek(3 * kSplitBlockSize), -1);  // no block 3 in the table
}

TEST_F(ArchiveBlockModeTest, BlocksNeedTheirOffsetTable) {
    // Without a table the archive cannot find the next block.
    archive->setRaw();
    ASSERT_EQ(archive->seek(static_cast<int32_t>(dir.offsets[0])), 0);
    // blockMode is still on from SetUp, but the first block is reopened here without a table. The
    // end of that block is then the end of the data, and the read stops there with zeros behind
    // its ten bytes.
    ASSERT_EQ(archive->openEntry(dir.entryLength(0), 0, nullptr, 1), 0);
    uint8_t b[20];
    ASSERT_EQ(archive->skip(149990), 0);
    EXPECT_EQ(archive->read(b, 20), -1);
    EXPECT_EQ(0, std::memcmp(b, data.data() + 149990, 10));
    for (int i = 10; i < 20; i++) EXPECT_EQ(b[i], 0);
}

// A table handed to openEntry always comes with its row count: the short
// form takes no table at all.
template <class Table>
constexpr bool opensWithoutRowCount = requires(Archive a, Table table) { a.openEntry(0u, 0, table, 1); };
// The call is tested inside a template, where an ill-formed one yields false and does not stop the
// build. Passing a table without its length thus stays a compile error for callers, while nullptr
// is still accepted.
static_assert(!opensWithoutRowCount<const uint32_t*>);
static_assert(opensWithoutRowCount<std::nullptr_t>);

// An item of an object library stored split over rows 1 to 3, between two
// ordinary items. The library reads its row directory (u16 N, then N rows
// of u32 offset counted from the end of the directory and u16 id), skips
// to the item and hands the archive the row index with its offset table.
class ArchiveLibraryBlockModeTest : public ArchiveTest {
protected:
    // Writes a library of five packed entries and six rows, with rows 1 to 3 sharing id 7 because
    // they hold one split item. It then opens that item the way a library would: read the rows,
    // skip to the entry, and pass the row index with the table.
    void SetUp() override {
        ArchiveTest::SetUp();
        data = patternBytes(2 * kSplitBlockBytes + 20000, 41);
        std::vector<Bytes> entries{packEntry(patternBytes(3000, 42))};
        for (Bytes& block : splitEntry(data, {3, 0, 2, 8192})) entries.push_back(block);
        entries.push_back(packEntry(patternBytes(50, 43)));
        ASSERT_EQ(entries.size(), 5u);

        const uint16_t ids[kRows] = {3, 7, 7, 7, 9, 65535};
        ByteWriter w;
        w.u16(kRows);
        uint32_t stored = 0;
        for (int32_t row = 0; row < kRows; row++) {
            w.u32(stored).u16(ids[row]);
            // The last row has no entry of its own. Its offset stays at the total size, which ends
            // the entry of row 4.
            if (row < 5) stored += static_cast<uint32_t>(entries[row].size());
        }
        for (const Bytes& e : entries) w.append(e);
        put("objectslib.bar", w.take());

        ASSERT_NE(openFile("objectslib.bar"), nullptr);
        uint16_t n = 0;
        ASSERT_EQ(archive->read(&n, 2), 0);
        ASSERT_EQ(n, kRows);
        for (int32_t row = 0; row < kRows; row++) {
            uint8_t b[6];
            ASSERT_EQ(archive->read(b, 6), 0);
            // Joins four bytes, low byte first, and adds the 38 bytes of the directory (2 + 6 x 6)
            // to get a position in the file. The top byte is cast before the shift so that a value
            // of 128 or more does not run into the sign bit of an int.
            offsets[row] = (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24) + 2 + 6 * kRows;
        }
        ASSERT_EQ(offsets[1], 2 + 6 * kRows + entries[0].size());
        // skip is relative, so what the directory read has already used up is subtracted.
        ASSERT_EQ(archive->skip(static_cast<int32_t>(offsets[kItemRow]) - archive->position), 0);
        ASSERT_EQ(archive->openEntry(offsets[kItemRow + 1] - offsets[kItemRow], kItemRow, offsets, 1, kRows), 0);
        rt()->blockMode = 1;
    }
    void TearDown() override {
        if (gGame && rt()) rt()->blockMode = 0;
        ArchiveTest::TearDown();
    }
    Bytes slice(size_t from, size_t n) { return Bytes(data.begin() + from, data.begin() + from + n); }

    static constexpr int32_t kRows = 6;
    static constexpr int32_t kItemRow = 1;
    Bytes data;
    uint32_t offsets[kRows] = {};
};

// position starts at 0 on the item's first byte although its block is row 1, while blockIndex
// holds the row in the table. After 150,010 bytes, skipping one whole block leads to 300,010, ten
// bytes into the last block, with 19,990 left.
TEST_F(ArchiveLibraryBlockModeTest, ReadsTheItemAcrossItsBlocks) {
    EXPECT_EQ(archive->position, 0);
    EXPECT_EQ(archive->available, kSplitBlockSize);
    EXPECT_EQ(readAll(149990), slice(0, 149990));
    EXPECT_EQ(readAll(20), slice(149990, 20));  // ten of block 0, ten of block 1
    EXPECT_EQ(archive->blockIndex, kItemRow + 1);
    EXPECT_EQ(archive->entryPos, 10);
    ASSERT_EQ(archive->skip(kSplitBlockSize), 0);  // ends 10 into the last block
    EXPECT_EQ(archive->blockIndex, kItemRow + 2);
    EXPECT_EQ(readAll(19990), slice(2 * kSplitBlockSize + 10, 19990));
    // The last read ends the item, and the stream stands at the start of row 4. Had the archive
    // gone on to unpack that row, which is a different item, the stream would be beyond it.
    EXPECT_EQ(archive->stream->tell(), static_cast<int32_t>(offsets[kItemRow + 3]));
}

// A target is divided by the block size and the item's own first row is added: 300,005 gives row 1
// + 2 = 3, and 7 gives row 1. Without that addition, seeking to 7 would unpack the ordinary item
// in row 0. Five blocks on would be row 6, and the table ends at row 5.
TEST_F(ArchiveLibraryBlockModeTest, SeeksCountFromTheItemsFirstBlock) {
    ASSERT_EQ(archive->seek(2 * kSplitBlockSize + 5), 0);
    EXPECT_EQ(archive->blockIndex, kItemRow + 2);
    EXPECT_EQ(archive->available, 20000);
    EXPECT_EQ(readAll(8), slice(2 * kSplitBlockSize + 5, 8));
    ASSERT_EQ(archive->seek(7), 0);
    EXPECT_EQ(archive->blockIndex, kItemRow);
    EXPECT_EQ(readAll(8), slice(7, 8));
    // No row of the table begins a block past the last one.
    EXPECT_EQ(archive->seek(5 * kSplitBlockSize), -1);
}

// ---- Shared buffers ------------------------------------------------------------------

TEST_F(ArchiveTest, SharedBuffersComeWithTheFirstArchive) {
    put("x.bin", Bytes{1});
    // Earlier tests may have left the buffers allocated, so they are freed first; otherwise the
    // test could not show that opening an archive creates them.
    Archive::freeSharedBuffers();
    EXPECT_EQ(rt()->decoderState, nullptr);
    ASSERT_NE(openFile("x.bin"), nullptr);
    EXPECT_NE(rt()->decoderState, nullptr);
    EXPECT_NE(rt()->unpackBuffer, nullptr);
    EXPECT_NE(rt()->decoderWindow, nullptr);
    Archive::freeSharedBuffers();
    EXPECT_EQ(rt()->unpackBuffer, nullptr);
    Archive::freeSharedBuffers();  // twice is harmless
}

// Running out of memory for the decoder does not prevent raw use of an archive. It shows up in
// openEntry as status 1, the same as damaged data, and reads after that fail. The buffers must be
// freed beforehand, or there would be no allocation left to fail.
TEST_F(ArchiveTest, WithoutSharedBuffersNothingIsUnpacked) {
    put("p.bar", packEntry(patternBytes(50)));
    Archive::freeSharedBuffers();
    // The state allocation fails: the archive still opens, raw.
    setAllocationFailureAfter(1);
    ASSERT_NE(openFile("p.bar"), nullptr);
    EXPECT_EQ(rt()->decoderState, nullptr);
    EXPECT_EQ(archive->openEntry(0, 0, nullptr, 1), 1);
    uint8_t b[4];
    EXPECT_EQ(archive->read(b, 4), -1);
}

TEST_F(ArchiveTest, CloseClearsTheHandle) {
    put("x.bin", Bytes{1});
    ASSERT_NE(openFile("x.bin"), nullptr);
    Archive::close(&archive);
    EXPECT_EQ(archive, nullptr);
    // The handle is already null here, so this checks that closing twice does no harm. The fixture
    // relies on it too, since TearDown closes whatever the test left behind.
    Archive::close(&archive);
    EXPECT_EQ(Archive::open("missing.bar", -1, 0), nullptr);
}

}  // namespace

namespace {

// Damaged packed data ends in 0 or 1, and what is read stays inside what
// was unpacked.
TEST_F(ArchiveTest, DamagedEntriesStayInsideTheBuffer) {
    // Runs 200 rounds of damage drawn from a fixed seed, so a failing round can be repeated
    // exactly.
    Bytes data = patternBytes(20000, 31);
    Bytes good = packEntry(data);
    uint32_t x = 99;
    std::vector<uint8_t> out(30000);
    for (int round = 0; round < 200; round++) {
        Bytes bad = good;
        x = x * 1103515245u + 12345u;
        // The spot lies behind the header, so the header stays intact and the entry still claims
        // 20,000 bytes. That makes 20,000 the upper limit for available in every round.
        size_t at = kPackedEntryHeaderSize + (x >> 8) % (bad.size() - kPackedEntryHeaderSize);
        // Flipping one bit guarantees that the byte really changes, which writing a random value
        // would not.
        bad[at] = static_cast<uint8_t>(bad[at] ^ (1u << ((x >> 4) % 8)));
        // Every third round also cuts the file off right after the damaged byte, mixing short
        // input with wrong input.
        if (round % 3 == 0) bad.resize(at + 1);
        put("d.bar", bad);
        ASSERT_NE(openFile("d.bar"), nullptr);
        // Odd rounds give the packed length and even ones leave it unknown, so both ways of
        // finding the end meet damaged data.
        int32_t status = archive->openEntry(round % 2 ? static_cast<uint32_t>(bad.size()) : 0, 0, nullptr, 1);
        // Status 0 is allowed, because the packed data carries no checksum and a flipped bit may
        // decode to wrong bytes without any error.
        EXPECT_TRUE(status == 0 || status == 1);
        EXPECT_LE(archive->available, 20000);
        int32_t r = archive->read(out.data(), 30000);
        // 30,000 bytes are more than the entry can hold, so the read fails whatever was unpacked.
        EXPECT_EQ(r, -1);
    }
}

}  // namespace
