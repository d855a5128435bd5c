/*
 * Reads one mission's block from the level's archive file, at the offset and size kept in the
 * record of an opened level, and returns it unpacked. A missing record, a bad index or a failed
 * read gives an empty result.
 */
#include "tests/support/MissionBlock.h"

#include "core/Game.h"
#include "core/files/Archive.h"
#include "core/files/LevelArchive.h"

Bytes unpackedMissionBlock(Game& game, int32_t level, int32_t mission) {
    if (level < 0 || level >= kLevelCount) return {};
    const LevelArchive* record = game.levelArchives[level];
    if (!record || !record->missionBlockOffsets || !record->missionBlockSizes || mission < 0 ||
        mission >= record->missionCount)
        return {};
    Archive* archive = Archive::open(game.levelFileNames[level], static_cast<int32_t>(record->missionBlockSizes[mission]),
                                     static_cast<int32_t>(record->missionBlockOffsets[mission]));
    if (!archive) return {};
    Bytes bytes;
    if (archive->openEntry(record->missionBlockSizes[mission], 0, nullptr, 1) == 0) {
        bytes.resize(archive->unpackedSize);
        // A failed read drops the buffer, so no partly filled block is returned; the archive is
        // still closed below.
        if (archive->read(bytes.data(), static_cast<int32_t>(bytes.size())) != 0) bytes.clear();
    }
    archive->setRaw();
    Archive::close(&archive);
    return bytes;
}
