#include "core/Game.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "level/Level.h"
#include "level/save/LevelSaveRecord.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

// Frames played after each restore.
constexpr int32_t kFrames = 2;

}  // namespace

int fuzzLevelSave(const uint8_t* data, size_t size) {
    Level* level = fuzz::sampleLevel();
    Game* game = fuzz::game();
    if (!level || !game->saveBuffer || !game->saveBuffer->bodyStream) return 0;
    // The input is the level's block in the save record, the body the
    // save file carries.
    SaveBuffer& buffer = *game->saveBuffer;
    startSaveBody(buffer);
    if (size > static_cast<size_t>(kSaveBodyRoom) ||
        buffer.bodyStream->write(data, static_cast<int32_t>(size)) != 0 || buffer.commitBlock() != 0)
        return 0;
    // The boot screen's read of the progress, then the restore of the
    // level that load stage 4 makes over the level just loaded.
    level->readSavedProgress();
    const bool accepted = level->readSave() == 1;
    // What was read is written again and played.
    LevelRecordScratch scratch;
    if (scratch.ready()) level->writeSave(&scratch.stream(), false, true);
    fuzz::playFrames(kFrames);
    startSaveBody(buffer);
    return accepted ? 1 : 0;
}
