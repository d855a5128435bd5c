/*
 * Reads the input's archive bytes back through the archive layer, with the entries of its
 * directory opened as one continuous stream, and plays the input's scripted calls on that stream.
 * The block state lives in the shared runtime, so it is reset before the archive closes.
 */
#include "core/files/Archive.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "tests/fuzz/ArchiveScript.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

constexpr char kFile[] = "split.bar";

ArchiveDirectory blocks;

}  // namespace

int fuzzSplitEntry(const uint8_t* data, size_t size) {
    const ArchiveScript script = parseArchiveScript(data, size);
    Game* game = fuzz::game();
    if (!script.file || !game || !game->sharedRuntime || !fuzz::putFile(kFile, script.file, script.fileSize))
        return 0;
    SharedRuntime* rt = game->sharedRuntime;

    Archive* archive = Archive::open(kFile, -1, 0);
    if (!archive) return 0;
    bool accepted = false;
    if (readArchiveDirectory(&blocks, archive) == 0) {
        // The blocks' entries read as one stream, as the level loader reads
        // them; an item may start at any row of the table.
        const int32_t first = script.laterFirstEntry ? 1 : 0;
        // seek takes a signed 32-bit position, so a larger offset skips the seek and the open goes
        // ahead from the current position.
        if (first > 0 && blocks.offsets[first] <= 0x7FFFFFFFu)
            archive->seek(static_cast<int32_t>(blocks.offsets[first]));
        const uint32_t length = script.lengthUnknown ? 0 : blocks.entryLength(first);
        accepted = archive->openEntry(length, first, blocks.offsets, 1, blocks.entryCount + 1) == 0;
        rt->blockMode = 1;
        runArchiveCalls(archive, script);
        rt->blockMode = 0;
    }
    // Done even when the directory is rejected, so that no block table carries over to the next
    // input.
    rt->blockOffsets = nullptr;
    rt->blockOffsetCount = 0;
    archive->setRaw();
    Archive::close(&archive);
    return accepted ? 1 : 0;
}
