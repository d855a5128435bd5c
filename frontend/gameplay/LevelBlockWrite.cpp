/*
 * Builds a level block in the save buffer's two streams, two zero bytes in the header and the
 * record with its trailer in the body, and tells whether the level's state allows a save.
 */
#include "frontend/gameplay/LevelBlockWrite.h"

#include "characters/Hero.h"
#include "core/Game.h"
#include "core/files/ByteOrder.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "level/Level.h"

namespace {

// The trailer after every record with the full flag set.
constexpr uint32_t kSaveTrailer[3] = {0x11111111, 0x11223345, 0x22222222};

}  // namespace

bool levelMaySave(const Level* level) {
    if (!level) return false;
    if (level->cutscenePlayer.running) return false;
    const Hero* hero = level->hero;
    // A level without a hero may save.
    return !hero || (hero->state != HeroDying && hero->state != HeroDead && hero->state != HeroFailed);
}

int32_t writeFullLevelBlock(Game* game, bool progressOnly) {
    SaveBuffer* buffer = game->saveBuffer;
    if (!buffer || !buffer->headerStream || !buffer->bodyStream || !game->level) return 0;
    MemoryStream* body = buffer->bodyStream;
    const uint8_t empty[2] = {0, 0};
    buffer->headerStream->rewind();
    buffer->headerStream->write(empty, 2);
    body->rewind();
    // A failed record and a failed commit both fall through to the rewind, so no partial block
    // stays in front of the next write.
    if (game->level->writeSave(body, progressOnly, true)) {
        uint8_t trailer[sizeof kSaveTrailer];
        // Twelve bytes, the words at offsets 0, 4 and 8.
        for (int i = 0; i < 3; i++) storeU32(trailer + 4 * i, kSaveTrailer[i]);
        body->write(trailer, sizeof trailer);
        if (buffer->commitBlock() == 0) return 1;
    }
    body->rewind();
    return 0;
}
