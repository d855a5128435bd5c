/*
 * Checks which names and start offsets a file stream accepts, and how many bytes its reads return.
 * Each test writes its own files into the fixture's fresh folder, then opens them by bare name
 * through the started shell. A refused open yields null, so tests assert a stream before reading,
 * and each opened one is closed through its pointer's address.
 */
#include "core/files/FileStream.h"

#include "tests/core/FileFixture.h"

#include <cstring>
#include <string>

namespace {

using FileStreamTest = FileFixture;

TEST_F(FileStreamTest, RefusesEmptyMissingAndStartAtEnd) {
    put("empty.bin", {});
    put("ten.bin", patternBytes(10));
    EXPECT_EQ(FileStream::create("missing.bin", -1, 0), nullptr);
    EXPECT_EQ(FileStream::create("empty.bin", -1, 0), nullptr);
    EXPECT_EQ(FileStream::create("ten.bin", -1, 10), nullptr);
    // Offset 9 is the last byte of ten, the highest start that still leaves something to read.
    FileStream* last = FileStream::create("ten.bin", -1, 9);
    ASSERT_NE(last, nullptr);
    FileStream::close(&last);
    EXPECT_EQ(last, nullptr);
}

TEST_F(FileStreamTest, ReadsAcrossBufferRefillsUpToTheEnd) {
    Bytes data = patternBytes(40000, 7);
    put("big.bin", data);
    FileStream* s = FileStream::create("big.bin", 123, -5);  // negative start reads from 0
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 40000);
    Bytes got(40010, 0xCC);
    EXPECT_EQ(s->read(got.data(), 3), 3);
    EXPECT_EQ(s->read(got.data() + 3, 20000), 20000);  // crosses the 16 KB buffer
    // After 3 + 20000 bytes, 19997 of the 40000 remain, so a request for the array's last 20007
    // comes back 10 short.
    EXPECT_EQ(s->read(got.data() + 20003, 20007), 19997);
    EXPECT_EQ(0, std::memcmp(got.data(), data.data(), data.size()));
    EXPECT_EQ(s->read(got.data(), 1), 0);
    FileStream::close(&s);
}

TEST_F(FileStreamTest, StartsAtTheGivenOffset) {
    Bytes data = patternBytes(100, 3);
    put("f.bin", data);
    FileStream* s = FileStream::create("f.bin", -1, 60);
    ASSERT_NE(s, nullptr);
    uint8_t b[50] = {};
    // 100 - 60 leaves 40 bytes, fewer than the 50 asked for.
    EXPECT_EQ(s->read(b, 50), 40);
    EXPECT_EQ(0, std::memcmp(b, data.data() + 60, 40));
    FileStream::close(&s);
}

TEST_F(FileStreamTest, NameThatWouldNotFitThePathIsRefused) {
    size_t folderLength = folder.path().size();
    // A name that fills the path to 255 bytes opens; one byte more does not,
    // even though its first 255 bytes name an existing file.
    std::string name(255 - folderLength, 'a');
    put(name, patternBytes(8));
    FileStream* s = FileStream::create(name.c_str(), -1, 0);
    ASSERT_NE(s, nullptr);
    FileStream::close(&s);
    std::string longer = name + "b";
    EXPECT_EQ(FileStream::create(longer.c_str(), -1, 0), nullptr);
}

TEST_F(FileStreamTest, CloseOfNothingDoesNothing) {
    FileStream* none = nullptr;
    FileStream::close(&none);
    // Both a null stream and a null address must be accepted.
    FileStream::close(nullptr);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
