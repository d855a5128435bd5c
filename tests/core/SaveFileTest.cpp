/*
 * Checks saving from the bottom up: the checksum, bounded memory streams, the in-memory record,
 * the file on disk and where it lands, and object references read from a stream. A file is four
 * magic bytes, a four-byte checksum and a record; the record holds tag 43, a zero byte, its own
 * length, the body length and the body. The file tests mostly share the game's one buffer:
 * writeBlock fills it, writeFile stores it, and readSaveFile loads it back into the same record,
 * which is overwritten in between so that old bytes can't pass for loaded ones. Switches for
 * read-only folders, failing syncs and failing allocations outlive a statement, so the tests that
 * set them turn them back.
 */
#include "core/files/SaveFile.h"

#include "core/files/EntityRef.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "level/Level.h"
#include "platform/Headless.h"
#include "tests/core/FileFixture.h"
#include "tools/formats/SaveFileWriter.h"

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- CRC-32 --------------------------------------------------------------------

TEST(SaveFileCrc32Test, StandardCheckValues) {
    // The nine digits are the customary CRC-32 check input. The six-byte record has no published
    // value, so it is compared with a separate bit-by-bit calculation.
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32(digits, 9), 0xCBF43926u);
    EXPECT_EQ(crc32(digits, 0), 0u);
    const uint8_t emptyRecord[] = {0x2B, 0x00, 0x06, 0x00, 0x00, 0x00};
    EXPECT_EQ(crc32(emptyRecord, 6), bitwiseCrc32(Bytes(emptyRecord, emptyRecord + 6)));
}

// ---- Memory streams ----------------------------------------------------------------

TEST(SaveFileMemoryStreamTest, AccessesStayInsideTheRoom) {
    uint8_t room[8] = {};
    // The stream is told of 6 bytes in an array of 8, so the last two act as a guard that shows a
    // write past the limit.
    MemoryStream s(room, 6);
    const uint8_t four[4] = {1, 2, 3, 4};
    EXPECT_EQ(s.write(four, 4), 0);
    EXPECT_FALSE(s.failed());
    EXPECT_EQ(s.write(four, 4), -1);  // would end at 8 of 6
    EXPECT_TRUE(s.failed());
    // A refused write is all or nothing: the position stays at 4 and no part of the data lands in
    // bytes 4 and 5.
    EXPECT_EQ(s.tell(), 4);
    EXPECT_EQ(room[4], 0);
    EXPECT_EQ(room[6], 0);

    s.rewind();
    EXPECT_FALSE(s.failed());
    uint8_t got[8];
    // The filler makes the next check meaningful: a refused read must zero the whole destination,
    // so callers that miss the error see zeros and not stale bytes.
    std::memset(got, 0xEE, sizeof got);
    EXPECT_EQ(s.read(got, 8), -1);
    for (uint8_t b : got) EXPECT_EQ(b, 0);
    EXPECT_EQ(s.tell(), 0);
    EXPECT_EQ(s.read(got, 6), 0);
    EXPECT_EQ(got[3], 4);
    EXPECT_EQ(s.skip(1), -1);
    // Skipping back from 6 to exactly 0 is allowed; one step further would leave the room.
    // Negative counts for read and write are refused as well.
    EXPECT_EQ(s.skip(-6), 0);
    EXPECT_EQ(s.skip(-1), -1);
    EXPECT_EQ(s.read(got, -1), -1);
    EXPECT_EQ(s.write(four, -2), -1);
}

// ---- Save buffer ---------------------------------------------------------------------

class SaveFileTest : public FileFixture {
protected:
    SaveBuffer* buffer() { return gGame->saveBuffer; }
    // Writes a block through the protocol the save code follows.
    void writeBlock(const Bytes& body) {
        // The zero length goes in first, so a block that is never committed reads as empty. It
        // also leaves the header stream at 2, just where the body begins.
        int16_t zero = 0;
        buffer()->headerStream->rewind();
        buffer()->headerStream->write(&zero, 2);
        buffer()->bodyStream->rewind();
        // commitBlock takes the length from how far the body stream has moved, so the body is
        // written from its start. When the body doesn't fit, nothing is committed, and the rewind
        // clears the stream's failed state for the next block.
        if (buffer()->bodyStream->write(body.data(), static_cast<int32_t>(body.size())) == 0)
            ASSERT_EQ(buffer()->commitBlock(), 0);
        else
            buffer()->bodyStream->rewind();
    }
};

TEST_F(SaveFileTest, FreshBufferHoldsNoBlock) {
    ASSERT_NE(buffer(), nullptr);
    EXPECT_EQ(buffer()->blockLength(), 0);
    EXPECT_EQ(buffer()->headerStream->tell(), 2);
    // The header stream begins at the body length word and the body stream two bytes later, so
    // both look into the same record.
    EXPECT_EQ(buffer()->headerStream->base, buffer()->record + 4);
    EXPECT_EQ(buffer()->bodyStream->base, buffer()->record + 6);
}

TEST_F(SaveFileTest, CommitRecordsTheBodyLength) {
    writeBlock(Bytes{9, 8, 7});
    EXPECT_EQ(buffer()->bodyStream->tell(), 3);
    // Committing moves the header stream past the body too: 2 for the length word plus 3 body
    // bytes gives 5.
    EXPECT_EQ(buffer()->headerStream->tell(), 5);
    EXPECT_EQ(buffer()->blockLength(), 3);
    EXPECT_EQ(buffer()->record[4], 3);
    EXPECT_EQ(buffer()->record[6], 9);

    // The length word is little-endian, whatever the host's order.
    writeBlock(Bytes(0x0123, 1));
    // 0x0123 is 291 body bytes, stored low byte first as 0x23, 0x01. Patching the bytes by hand
    // then shows that blockLength reads the record itself and keeps no separate count.
    EXPECT_EQ(buffer()->record[4], 0x23);
    EXPECT_EQ(buffer()->record[5], 0x01);
    buffer()->record[4] = 0x34;
    buffer()->record[5] = 0x02;
    EXPECT_EQ(buffer()->blockLength(), 0x0234);
}

TEST_F(SaveFileTest, BlockThatOverflowsTheRoomIsNotCommitted) {
    // A body of exactly kSaveBodyRoom bytes fits. One byte more is refused whole, and the length
    // stays at the zero that writeBlock put there, not at the previous block's length.
    writeBlock(Bytes(kSaveBodyRoom, 1));
    EXPECT_EQ(buffer()->blockLength(), kSaveBodyRoom);
    writeBlock(Bytes(kSaveBodyRoom + 1, 2));
    EXPECT_EQ(buffer()->blockLength(), 0);
    // A writer that runs out of room mid-block leaves the commit refused.
    buffer()->bodyStream->rewind();
    // One byte of room is left, so the two-byte write fails without moving the position. The
    // position alone still looks valid; commitBlock must refuse all the same.
    buffer()->bodyStream->skip(kSaveBodyRoom - 1);
    uint8_t two[2] = {};
    EXPECT_EQ(buffer()->bodyStream->write(two, 2), -1);
    EXPECT_EQ(buffer()->commitBlock(), -1);
}

TEST_F(SaveFileTest, EmptyBodyMakesAFourteenByteFile) {
    writeBlock({});
    ASSERT_EQ(buffer()->writeFile(), 0);
    // Four magic bytes, four checksum bytes left at zero here, then the six-byte record: tag 0x2B,
    // zero, record length 6, body length 0. That makes 4 + 4 + 6 = 14.
    const Bytes expected{0x4E, 0x3D, 0x5A, 0x20, 0, 0, 0, 0, 0x2B, 0x00, 0x06, 0x00, 0x00, 0x00};
    Bytes file = get("data.sav");
    ASSERT_EQ(file.size(), 14u);
    // The checksum covers only the record, from byte 8 on, and is stored low byte first at bytes 4
    // to 7.
    uint32_t crc = bitwiseCrc32(Bytes(expected.begin() + 8, expected.end()));
    Bytes withCrc = expected;
    for (int i = 0; i < 4; i++) withCrc[4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    EXPECT_EQ(file, withCrc);
    EXPECT_FALSE(fileExists(folder.file("data.sav.new")));

    std::memset(buffer()->record, 0xAA, kSaveBufferSize);
    ASSERT_EQ(readSaveFile(buffer()->record), 0);
    EXPECT_EQ(buffer()->record[0], 0x2B);
    EXPECT_EQ(buffer()->blockLength(), 0);
}

TEST_F(SaveFileTest, BlockRoundTripsThroughTheFile) {
    Bytes body = patternBytes(5000, 17);
    writeBlock(body);
    ASSERT_EQ(buffer()->writeFile(), 0);
    EXPECT_EQ(get("data.sav"), saveFileBytes(saveRecord(body)));
    std::memset(buffer()->record, 0, kSaveBufferSize);
    ASSERT_EQ(readSaveFile(buffer()->record), 0);
    ASSERT_EQ(buffer()->blockLength(), 5000);
    // The body stream still stands at 5000 from writing, and readSaveFile fills the record without
    // touching that position here, so reading starts with a rewind.
    buffer()->bodyStream->rewind();
    Bytes back(5000);
    ASSERT_EQ(buffer()->bodyStream->read(back.data(), 5000), 0);
    EXPECT_EQ(back, body);
}

struct BadSave {
    const char* name;
    Bytes file;
};

// Builds a file whose record claims a length that need not match its contents. The length is
// patched before saveFileBytes adds the checksum, so the checksum agrees and the length itself has
// to cause the refusal. For example, 25601 is 0x6401 and is stored as 0x01, 0x64.
Bytes withRecordLength(int32_t length, size_t bodyBytes) {
    Bytes record = saveRecord(Bytes(bodyBytes, 3));
    record[2] = static_cast<uint8_t>(length);
    record[3] = static_cast<uint8_t>(length >> 8);
    return saveFileBytes(record);
}

TEST_F(SaveFileTest, DamagedFilesAreRefused) {
    Bytes good = saveFileBytes(saveRecord(Bytes{1, 2, 3, 4}));
    Bytes wrongMagic = good;
    wrongMagic[3] = 0x21;
    Bytes wrongTag = good;
    wrongTag[8] = 44;
    ByteWriter longBody;
    // Both records are 10 bytes long, a six-byte head and four body bytes, but claim a body of 5
    // or 3. The body length must equal the record length minus 6.
    longBody.u8(43).u8(0).u16(10).u16(5).append(Bytes{1, 2, 3, 4});
    ByteWriter shortBody;
    shortBody.u8(43).u8(0).u16(10).u16(3).append(Bytes{1, 2, 3, 4});
    // The "no checksum" file ends after six bytes, halfway through the checksum field. Lengths 3
    // and 5 are both below the six bytes a record needs even with no body.
    const BadSave cases[] = {
        {"empty", {}},
        {"wrong magic", wrongMagic},
        {"wrong tag", wrongTag},
        {"no checksum", Bytes(good.begin(), good.begin() + 6)},
        {"record cut short", Bytes(good.begin(), good.end() - 1)},
        {"length 25,601", withRecordLength(25601, 100)},
        {"length 3", withRecordLength(3, 0)},
        {"length 5", withRecordLength(5, 0)},
        {"negative length", withRecordLength(-8, 0)},
        {"body length above L - 6", saveFileBytes(longBody.take())},
        {"body length below L - 6", saveFileBytes(shortBody.take())},
    };
    for (const BadSave& c : cases) {
        SCOPED_TRACE(c.name);
        put("data.sav", c.file);
        EXPECT_EQ(readSaveFile(buffer()->record), -102);
    }
    // Refusals leave nothing behind that would stop a good file from loading into the same buffer.
    // A null record has its own code, -100, while an absent file gives the same -102 as a damaged
    // one.
    put("data.sav", good);
    EXPECT_EQ(readSaveFile(buffer()->record), 0);
    EXPECT_EQ(readSaveFile(nullptr), -100);
    std::filesystem::remove(folder.file("data.sav"));
    EXPECT_EQ(readSaveFile(buffer()->record), -102);
}

// A record length outside what the buffer can hold is refused before any
// of the body is read: the buffer keeps its bytes from offset 4 on.
TEST_F(SaveFileTest, RefusedRecordLengthReadsNoBody) {
    const struct {
        const char* name;
        int32_t length;
    } cases[] = {{"25,601", 25601}, {"3", 3}, {"negative", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 64 body bytes give a reader that trusted the length something to copy, which would
        // show up over the 0xC7 filler.
        put("data.sav", withRecordLength(c.length, 64));
        uint8_t* record = buffer()->record;
        std::memset(record, 0xC7, kSaveBufferSize);
        EXPECT_EQ(readSaveFile(record), -102);
        EXPECT_EQ(record[0], 43);  // the head was read
        // The cast to 16 bits restores the sign: -2 is stored as 0xFE, 0xFF, which joins to 0xFFFE
        // and becomes -2 again.
        EXPECT_EQ(static_cast<int16_t>(record[2] | record[3] << 8), c.length);
        for (int32_t i = 4; i < kSaveBufferSize; i++)
            if (record[i] != 0xC7) {
                ADD_FAILURE() << "record byte " << i << " overwritten";
                break;
            }
    }
}

TEST_F(SaveFileTest, AnyFlippedBitIsCaught) {
    Bytes good = saveFileBytes(saveRecord(Bytes{10, 20, 30}));
    // Starts after the magic bytes and covers the checksum, head and body: 13 of the 17 bytes, so
    // 104 damaged files.
    for (size_t byte = 4; byte < good.size(); byte++) {
        for (int bit = 0; bit < 8; bit++) {
            Bytes bad = good;
            bad[byte] ^= static_cast<uint8_t>(1 << bit);
            put("data.sav", bad);
            EXPECT_EQ(readSaveFile(buffer()->record), -102) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST_F(SaveFileTest, FailedWriteKeepsThePreviousSave) {
    Bytes previous = saveFileBytes(saveRecord(Bytes{5, 5}));
    put("data.sav", previous);
    // The new file cannot be made beside the old one.
    std::filesystem::create_directory(folder.file("data.sav.new"));
    writeBlock(Bytes{1, 2, 3});
    // A directory already holds the temporary name, so the write fails before the old save is
    // touched.
    EXPECT_EQ(buffer()->writeFile(), -103);
    EXPECT_EQ(get("data.sav"), previous);
}

// The new save is complete and synced before it takes the old one's name,
// and the folder is synced after the rename.
TEST_F(SaveFileTest, SaveIsMadeDurableInOrder) {
    namespace hl = platform::headless;
    writeBlock(Bytes{1, 2, 3});
    // Forgets calls recorded earlier, so the three counted below belong to this writeFile alone.
    hl::clearFileCalls();
    ASSERT_EQ(buffer()->writeFile(), 0);
    const std::string temp = folder.file("data.sav.new"), path = folder.file("data.sav");
    const std::vector<hl::FileCall> calls = hl::record().fileCalls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, "sync");
    EXPECT_EQ(calls[0].path, temp);
    EXPECT_EQ(calls[0].size, 17);  // all written: 8 + 6 + 3 bytes
    EXPECT_EQ(calls[1].call, "rename");
    EXPECT_EQ(calls[1].path, temp);
    EXPECT_EQ(calls[1].to, path);
    EXPECT_EQ(calls[2].call, "syncFolder");
    EXPECT_EQ(calls[2].path, std::string(gGame->programFolder));
}

// A save that cannot be made durable reports failure; one whose file never
// reached storage leaves the previous save in place.
TEST_F(SaveFileTest, SyncFailuresAreReported) {
    namespace hl = platform::headless;
    const Bytes previous = saveFileBytes(saveRecord(Bytes{5, 5}));
    const Bytes next = saveFileBytes(saveRecord(Bytes{1, 2, 3}));
    // Each row gives the switch that makes one sync fail, the contents expected afterwards and the
    // number of calls made. A failed file sync stops after one call with the old save in place. A
    // failed folder sync comes after the rename, so the new save stands although writeFile reports
    // -103.
    const struct {
        const char* name;
        void (*fail)(bool);
        const Bytes* after;
        size_t calls;
    } cases[] = {
        {"file", hl::setFileSyncFails, &previous, 1},
        {"folder", hl::setFolderSyncFails, &next, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("data.sav", previous);
        writeBlock(Bytes{1, 2, 3});
        hl::clearFileCalls();
        c.fail(true);
        EXPECT_EQ(buffer()->writeFile(), -103);
        // Switched off before the checks so that the failure can't reach the next case.
        c.fail(false);
        EXPECT_EQ(get("data.sav"), *c.after);
        EXPECT_FALSE(fileExists(folder.file("data.sav.new")));
        EXPECT_EQ(hl::record().fileCalls.size(), c.calls);
    }
}

TEST_F(SaveFileTest, WriteRefusesMissingOrEmptyRecords) {
    uint8_t record[8] = {43};
    EXPECT_EQ(writeSaveFile(nullptr, 6), -103);
    EXPECT_EQ(writeSaveFile(record, 0), -103);
    EXPECT_EQ(writeSaveFile(record, -1), -103);
    EXPECT_FALSE(fileExists(folder.file("data.sav")));
}

// failAfter is the number of allocations that still succeed, and -1 lifts the limit. Each of the
// first three allocations in init has its own error code.
TEST_F(SaveFileTest, InitReportsEachMissingPart) {
    const struct {
        int failAfter;
        int32_t result;
    } cases[] = {{0, -1}, {1, -10}, {2, -11}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAfter);
        SaveBuffer* fresh = createZeroed<SaveBuffer>();
        ASSERT_NE(fresh, nullptr);
        // Set only after the object exists, so its own allocation isn't counted, and lifted before
        // destroyZeroed, which must also cope with an init that stopped partway.
        setAllocationFailureAfter(c.failAfter);
        EXPECT_EQ(fresh->init(), c.result);
        setAllocationFailureAfter(-1);
        destroyZeroed(fresh);
    }
}

// ---- Object references -------------------------------------------------------------------

// Sets or clears an environment variable for one test and puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // Copied at once, because the pointer from getenv may no longer be valid after the setenv
        // below.
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // had_ tells a variable that was unset from one that was set to an empty string.
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// The save goes to the data folder while the game may write there, else to
// the player's data folder, and the read finds it where it was written.
TEST_F(SaveFileTest, SaveLivesWhereThePlatformPutsIt) {
    namespace fs = std::filesystem;
    const std::string player = folder.file("player");
    // While the folder is read-only, an absolute XDG_DATA_HOME wins; a missing or relative one
    // falls back to .local/share under HOME. With neither there is nowhere to save.
    const struct {
        const char* name;
        bool readOnly;
        const char* xdg;   // in the test folder, or as it stands when not absolute; null unset
        bool xdgAbsolute;
        const char* home;  // in the test folder; null unset
        const char* where;  // where "data.sav" lands in the test folder; null nowhere
    } cases[] = {
        {"writable data folder", false, "player/xdg", true, "player/home", ""},
        {"read-only, XDG_DATA_HOME", true, "player/xdg", true, "player/home", "player/xdg/morvane/"},
        {"read-only, no XDG_DATA_HOME", true, nullptr, true, "player/home", "player/home/.local/share/morvane/"},
        {"read-only, relative XDG_DATA_HOME", true, "xdg", false, "player/home", "player/home/.local/share/morvane/"},
        {"read-only, no player folder", true, nullptr, true, nullptr, nullptr},
    };
    auto inFolder = [&](const char* relative) { return relative ? std::optional<std::string>(folder.file(relative)) : std::nullopt; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both possible places, so a save found later was made by this case.
        fs::remove_all(player);
        fs::remove(folder.file("data.sav"));
        // Rows with a null xdg keep xdgAbsolute true, because the other branch builds a string
        // from the pointer and can't take null.
        const std::optional<std::string> xdg = c.xdgAbsolute ? inFolder(c.xdg) : std::optional<std::string>(c.xdg);
        ScopedEnv xdgEnv("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
        const std::optional<std::string> home = inFolder(c.home);
        ScopedEnv homeEnv("HOME", home ? home->c_str() : nullptr);
        platform::headless::setDataFolderReadOnly(c.readOnly);
        writeBlock({1, 2, 3});
        if (!c.where) {
            // With no folder to use, writing fails with -103 and reading reports the same -102 as
            // an absent file.
            EXPECT_EQ(buffer()->writeFile(), -103);
            EXPECT_EQ(readSaveFile(buffer()->record), -102);
            continue;
        }
        ASSERT_EQ(buffer()->writeFile(), 0);
        const std::string path = folder.file(std::string(c.where) + "data.sav");
        EXPECT_TRUE(fileExists(path));
        // The save may exist in the data folder only when the row names that folder, which it does
        // with an empty path.
        EXPECT_EQ(fileExists(folder.file("data.sav")), std::string(c.where).empty());
        std::memset(buffer()->record, 0, kSaveBufferSize);
        ASSERT_EQ(readSaveFile(buffer()->record), 0);
        EXPECT_EQ(buffer()->blockLength(), 3);
        EXPECT_EQ(buffer()->record[6], 1);
    }
    platform::headless::setDataFolderReadOnly(false);
}

// A game installed where the player may not write makes its fresh save in
// the player's data folder at its first start.
TEST_F(SaveFileTest, ReadOnlyInstallStartsWithASaveOfThePlayer) {
    ScopedEnv xdg("XDG_DATA_HOME", folder.file("player").c_str());
    platform::headless::setDataFolderReadOnly(true);
    // The save is made by the game's own ticks, with no call to writeFile here; three are enough
    // for it to appear.
    for (int i = 0; i < 3; i++) gGame->tick();
    EXPECT_TRUE(fileExists(folder.file("player/morvane/data.sav")));
    EXPECT_FALSE(fileExists(folder.file("data.sav")));
    EXPECT_EQ(readSaveFile(buffer()->record), 0);
    platform::headless::setDataFolderReadOnly(false);
}

TEST_F(SaveFileTest, ObjectReferences) {
    Level* level = gGame->level;
    ASSERT_NE(level, nullptr);
    Entity* fake[8];
    // Gives eight distinct non-null addresses to compare. They don't point at real entities and
    // must not be dereferenced.
    for (int i = 0; i < 8; i++) fake[i] = reinterpret_cast<Entity*>(&fake[i]);
    level->lists[3] = fake;
    level->listCounts[3] = 8;

    // The words are little-endian i32, whatever the host's order.
    const struct {
        const char* name;
        std::vector<int32_t> words;
        int32_t consumed;
        Entity* result;
    } cases[] = {
        {"no object", {-1, 7}, 4, nullptr},
        {"item 7 of list 3", {3, 7}, 8, fake[7]},
        {"item past the list", {3, 8}, 8, nullptr},
        {"negative item", {3, -2}, 8, nullptr},
        {"empty list", {2, 0}, 8, nullptr},
        {"list 9", {9, 0}, 8, nullptr},
        {"list -2", {-2, 0}, 8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        for (int32_t word : c.words) w.i32(word);
        Bytes bytes = w.take();
        MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
        // Starts as a non-null address, so a null result proves that readObjectRef wrote it.
        Entity* result = reinterpret_cast<Entity*>(&bytes);
        readObjectRef(&s, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.tell(), c.consumed);
    }
    // A reference cut short gives nothing.
    int32_t one = 3;
    // Only the list number fits, so reading the item fails. A failed read leaves zeros, and item 0
    // of list 3 is a real entry, so the failure itself must be noticed to give null.
    MemoryStream cut(reinterpret_cast<uint8_t*>(&one), 4);
    Entity* result = fake[0];
    readObjectRef(&cut, &result);
    EXPECT_EQ(result, nullptr);
    // The list lives on this function's stack, so the level must let go of it before the test
    // returns.
    level->lists[3] = nullptr;
    level->listCounts[3] = 0;
}

}  // namespace
