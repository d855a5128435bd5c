#include "core/files/EntityRef.h"
#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "core/files/SaveFile.h"
#include "level/Level.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kFile[] = "data.sav";
// Pieces read from one record at most: a record of zeros never ends on its own.
constexpr int32_t kMaxPieces = 512;
constexpr int32_t kListItems = 4;

uint8_t record[kSaveBufferSize];
// Room for a read of more than a whole record (a read always fills its
// destination, with zeros when it fails).
uint8_t piece[kSaveBufferSize + 16];
// Stand-ins for placed objects: references are only looked up, never followed.
uint8_t objects[kEntityListCount][kListItems];
Entity* items[kEntityListCount][kListItems];

// The level's lists hold a few objects while a record is read.
class ObjectLists {
public:
    explicit ObjectLists(Level* level) : level(level) {
        if (!level) return;
        for (int k = 0; k < kEntityListCount; k++) {
            saved[k] = level->lists[k];
            savedCounts[k] = level->listCounts[k];
            for (int i = 0; i < kListItems; i++) items[k][i] = reinterpret_cast<Entity*>(&objects[k][i]);
            // Some lists short, one missing.
            level->lists[k] = k == 4 ? nullptr : items[k];
            level->listCounts[k] = k % kListItems + 1;
        }
    }
    ~ObjectLists() {
        if (!level) return;
        for (int k = 0; k < kEntityListCount; k++) {
            level->lists[k] = saved[k];
            level->listCounts[k] = savedCounts[k];
        }
    }

private:
    Level* level;
    Entity** saved[kEntityListCount] = {};
    int32_t savedCounts[kEntityListCount] = {};
};

// Reads the body as the restore code would: pieces of every kind until the
// stream fails, each chosen by the byte before it.
void readPieces(MemoryStream& stream) {
    for (int32_t n = 0; n < kMaxPieces && !stream.failed(); n++) {
        uint8_t kind = 0;
        if (stream.read(&kind, 1) != 0) break;
        switch (kind % 5) {
            case 0: {
                Entity* found = nullptr;
                readObjectRef(&stream, &found);
                break;
            }
            case 1: {
                uint8_t length = 0;
                stream.read(&length, 1);
                stream.read(piece, length);
                break;
            }
            case 2: {
                int16_t step = 0;
                stream.read(&step, 2);
                stream.skip(step);
                break;
            }
            case 3: {
                int32_t word = 0;
                stream.read(&word, 4);
                if (word > static_cast<int32_t>(sizeof piece)) word = sizeof piece;
                stream.read(piece, word);
                break;
            }
            default: stream.skip(0); break;
        }
    }
}

void readRecord(Game* game) {
    ObjectLists lists(game->level);
    int16_t bodyLength = 0;
    std::memcpy(&bodyLength, record + 4, 2);
    // The game's body stream has the whole room; the body alone has its length.
    MemoryStream room(record + kSaveRecordHeadSize, kSaveBodyRoom);
    readPieces(room);
    MemoryStream body(record + kSaveRecordHeadSize, bodyLength);
    readPieces(body);
    body.rewind();
    for (int32_t n = 0; n < kMaxPieces && !body.failed(); n++) {
        Entity* found = nullptr;
        readObjectRef(&body, &found);
    }
}

}  // namespace

int fuzzSaveFile(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !fuzz::putFile(kFile, data, size)) return 0;
    const bool accepted = readSaveFile(record) == 0;
    readSaveFile(nullptr);

    // The same bytes with a checksum that matches the length they give, so
    // that the record's contents are reached.
    if (size < kSaveFileHeaderSize + 4) return accepted ? 1 : 0;
    std::vector<uint8_t> fixed(data, data + size);
    int32_t length = static_cast<int16_t>(fixed[10] | fixed[11] << 8);
    const int32_t present = static_cast<int32_t>(size - kSaveFileHeaderSize);
    if (length < 0 || length > present) length = present;
    if (length > kSaveBufferSize) length = kSaveBufferSize;
    const uint32_t crc = crc32(fixed.data() + kSaveFileHeaderSize, length);
    for (int i = 0; i < 4; i++) fixed[4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    if (fuzz::putFile(kFile, fixed.data(), fixed.size()) && readSaveFile(record) == 0) readRecord(game);
    return accepted ? 1 : 0;
}
