#include "level/Level.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "frontend/Progress.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/meshes/VertexArray.h"

#include <algorithm>
#include <cstring>

Level::Level() {}
Level::~Level() {
    freeMissionTables();
    freeVertexArray(vertexPool);
    destroyZeroed(weather);
    for (BillboardSet*& set : screenQuads) {
        destroyZeroed(set);
        set = nullptr;
    }
}

void Level::freeMissionTables() {
    freeBlock(missionWords);
    freeBlock(missionBankFlags);
    freeBlock(missionProgressFlags);
    missionWords = nullptr;
    missionBankFlags = nullptr;
    missionProgressFlags = nullptr;
    missionTableCount = 0;
}

// The level runtime fills these in; an empty level does nothing.
void Level::clear(bool) {}

int32_t Level::update() {
    frameCounter++;
    if (heroGauge < heroGaugeLimit) heroGauge++;
    return 0;
}

void Level::draw() {}
int32_t peekLevelSaveHeader(SaveBuffer* buffer, uint8_t head[kLevelSaveHeaderSize]) {
    std::memset(head, 0, kLevelSaveHeaderSize);
    if (!buffer || !buffer->bodyStream) return 0;
    // Only bytes inside the committed block count: a short block holds no
    // level byte, however the buffer behind it happens to look.
    int32_t n = std::clamp<int32_t>(buffer->blockLength(), 0, kLevelSaveHeaderSize);
    MemoryStream* body = buffer->bodyStream;
    body->rewind();
    if (body->read(head, n) != 0) n = 0;
    body->rewind();
    return n;
}

bool hasLevelSaveMagic(const uint8_t* head) {
    uint32_t magic = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    return magic == kLevelSaveMagic;
}

int32_t Level::writeSave(MemoryStream* stream, bool progressOnly, bool full) {
    if (!stream || !gGame || !gGame->progress) return 0;
    stream->rewind();
    const uint8_t head[kLevelSaveHeaderSize] = {
        kLevelSaveMagic & 0xFF, (kLevelSaveMagic >> 8) & 0xFF, (kLevelSaveMagic >> 16) & 0xFF, kLevelSaveMagic >> 24,
        static_cast<uint8_t>(gGame->currentMission), static_cast<uint8_t>(gGame->currentLevel),
        static_cast<uint8_t>(full ? 1 : 0), static_cast<uint8_t>(progressOnly ? 1 : 0)};
    stream->write(head, kLevelSaveHeaderSize);
    gGame->progress->write(stream);
    // The level's own state follows here for a full save, once the level keeps one.
    return stream->failed() ? 0 : 1;
}

int32_t Level::saveProgressOnly() {
    SaveBuffer* buffer = gGame ? gGame->saveBuffer : nullptr;
    if (!buffer || !buffer->headerStream || !buffer->bodyStream) return 0;
    // A new body: the committed length is 0 until the block is complete.
    const int16_t empty = 0;
    buffer->headerStream->rewind();
    buffer->headerStream->write(&empty, 2);
    buffer->bodyStream->rewind();
    if (writeSave(buffer->bodyStream, true, false) && buffer->commitBlock() == 0) return 1;
    buffer->bodyStream->rewind();
    return 0;
}

int32_t Level::readSavedProgress() {
    SaveBuffer* buffer = gGame ? gGame->saveBuffer : nullptr;
    uint8_t head[kLevelSaveHeaderSize];
    if (peekLevelSaveHeader(buffer, head) < kLevelSaveHeaderSize || !hasLevelSaveMagic(head)) return 0;
    if (buffer->blockLength() < kLevelSaveHeaderSize + kProgressRecordSize || !gGame->progress) return 0;
    MemoryStream* body = buffer->bodyStream;
    body->skip(kLevelSaveHeaderSize);
    return gGame->progress->read(body, true);
}

int32_t Level::createEmitters() { return 0; }
void Level::drawMessageBox() {}
void Level::resetCollisionStatistics() {}
