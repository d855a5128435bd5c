#include "level/Level.h"

#include "characters/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/files/LevelArchive.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "frontend/Progress.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/meshes/VertexArray.h"
#include "level/AlarmState.h"
#include "level/camera/CameraController.h"

#include <algorithm>
#include <cstring>

Level::Level() {}

Level::~Level() {
    freeContents();
    freeMissionTables();
    freeVertexArray(vertexPool);
    destroyZeroed(weather);
    for (BillboardSet*& set : screenQuads) {
        destroyZeroed(set);
        set = nullptr;
    }
}

void Level::freeContents() {
    for (int k = 0; k < kEntityListCount; k++) {
        if (lists[k])
            for (int32_t i = 0; i < listCounts[k]; i++) destroyZeroed(lists[k][i]);
        freeBlock(lists[k]);
        lists[k] = nullptr;
        listCounts[k] = 0;
    }
    hero = nullptr;
    destroyZeroed(cameraController);
    cameraController = nullptr;
    destroyZeroed(alarm);
    alarm = nullptr;
    levelData.release();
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

// The level runtime fills in the rest of the teardown.
void Level::clear(bool) {
    tutorialEvent = 0;
    newUnlockPending = 0;
    messageBoxState = 0;
    freeContents();
    savedCountdown = -1;
    if (gGame && gGame->progress) gGame->progress->levelSpawnCount = 0;
    if (gGame && gGame->sharedRuntime) gGame->sharedRuntime->loadingStep = 0;
}

int32_t Level::loadStep(int32_t mission, int32_t) {
    const int32_t index = gGame ? gGame->levelIndex() : -1;
    const LevelArchive* archive = index >= 0 ? gGame->levelArchives[index] : nullptr;
    if (!archive) return -1;
    if (mission < 0 || mission >= archive->missionCount) return -100;
    // The blocks' contents come with the level runtime.
    return 0;
}

int32_t Level::loadStage(int32_t stage) {
    switch (stage) {
        case 1: {
            const int32_t code = createHero();
            if (code < 0) return code;
            cameraController = createZeroed<CameraController>(this);
            if (!cameraController) return -1;
            cameraController->reset();
            return 0;
        }
        case 4:
            if (gGame && gGame->progress) gGame->progress->beginLevel();
            return 0;
        default: return 0;
    }
}

int32_t Level::createHero() {
    lists[0] = static_cast<Entity**>(allocZeroed(sizeof(Entity*)));
    if (!lists[0]) return -9;
    listCounts[0] = 1;
    hero = createZeroed<Hero>();
    if (!hero) return -1;
    lists[0][0] = hero;
    hero->health = hero->maxHealth();
    if (gGame) {
        gGame->updateHealthGauge();
        gGame->hud.hudDamageFlash = 0;
        gGame->hud.hudHealFlash = 0;
    }
    // Whether he owns a sword is decided by the level's scripts.
    hero->itemCounts[2] = -1;
    return 0;
}

// The scripts and cutscenes come with the level runtime.
int32_t Level::markSpeakerBanks() { return 0; }

int32_t Level::update() {
    frameCounter++;
    if (heroGauge < heroGaugeLimit) heroGauge++;
    return 0;
}

// The level's own drawing comes with the level runtime; its overlays end
// with the heads-up display's pulse and gauge.
void Level::draw() {
    if (gGame) gGame->animateHud();
}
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
// The box itself comes with the level runtime; the gameplay screen needs
// to know that it showed.
void Level::drawMessageBox() {
    if (gGame) gGame->messageBoxDrawn = 1;
}
void Level::resetCollisionStatistics() {}
