/*
 * Reads the directory of the object library once, then loads models and their meshes entry by
 * entry on request. open fills the offsets and ids and leaves the model and mesh slots empty; load
 * fills a slot, and the find methods only look and never load. unloadAll empties the slots but
 * keeps the directory, so entries can be loaded again, while clear also frees the directory and
 * needs a new open.
 */
#include "graphics/library/ObjectLibrary.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/files/Archive.h"
#include "core/files/FileStream.h"
#include "core/files/LevelArchive.h"
#include "graphics/library/LibraryDirectory.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/Model.h"
#include "graphics/models/ModelStream.h"
#include "graphics/models/SkeletalPlayer.h"

namespace {

const char kLibraryFile[] = "objectslib.bar";

// The level model's selection: lists 1, 3 and 4 of the current mission's
// setup in the current level's archive.
ModelSelection missionSelection() {
    // The lists are borrowed from the level archive, so it must stay in place while the model is
    // read. Without a valid level or mission the selection only marks the level model and drops
    // nothing.
    ModelSelection s;
    s.levelModel = 1;
    const int32_t level = gGame ? gGame->levelIndex() : -1;
    const LevelArchive* archive = level >= 0 ? gGame->levelArchives[level] : nullptr;
    const int32_t mission = gGame ? gGame->currentMission : -1;
    if (!archive || mission < 0 || mission >= archive->missionCount) return s;
    auto list = [&](int32_t k, const uint16_t*& ids, int32_t& count) {
        ids = archive->lists[k] ? archive->lists[k][mission] : nullptr;
        count = archive->listCounts[k] && ids ? archive->listCounts[k][mission] : 0;
    };
    int32_t n = 0;
    list(0, s.animationDrops, n);
    s.animationDropCount = static_cast<uint16_t>(n);
    list(2, s.materialDrops, n);
    s.materialDropCount = static_cast<int16_t>(n);
    list(3, s.partGroupDrops, n);
    s.partGroupDropCount = static_cast<int16_t>(n);
    return s;
}

}  // namespace

// Each step runs only while rc is 0, so the first failure decides the code returned. Model and
// mesh slots number one less than the rows, because the last row only marks an end.
int32_t ObjectLibrary::open() {
    clear();
    Archive* archive = Archive::open(kLibraryFile, -1, 0);
    if (!archive) return -1;
    uint8_t head[2] = {};
    const uint32_t rows = archive->read(head, 2) == 0 ? static_cast<uint32_t>(head[0] | head[1] << 8) : 0;
    // The rows must all be there: a short file is no directory.
    const int64_t directoryBytes = 2 + static_cast<int64_t>(LibraryDirectory::kRowBytes) * rows;
    int32_t rc = rows == 0 || !archive->stream || directoryBytes > archive->stream->size ? -1 : 0;
    if (rc == 0 && !(offsets = static_cast<uint32_t*>(allocZeroed(sizeof(uint32_t) * rows)))) rc = -2;
    if (rc == 0 && !(ids = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t) * rows)))) rc = -4;
    if (rc == 0 && !(models = static_cast<Model**>(allocZeroed(sizeof(Model*) * (rows - 1))))) rc = -5;
    if (rc == 0 && !(meshes = static_cast<Mesh**>(allocZeroed(sizeof(Mesh*) * (rows - 1))))) rc = -6;
    for (uint32_t i = 0; rc == 0 && i < rows; i++) {
        uint8_t row[LibraryDirectory::kRowBytes];
        const uint32_t stored = archive->read(row, sizeof row) == 0
                                    ? static_cast<uint32_t>(row[0] | row[1] << 8 | row[2] << 16) |
                                          static_cast<uint32_t>(row[3]) << 24
                                    : 0;
        // Stored offsets count from the end of the directory. With 3 rows it is 2 + 18 = 20 bytes
        // long, so a stored 100 becomes 120.
        if (!LibraryDirectory::absoluteOffset(stored, rows, offsets[i]) || archive->position < 0) rc = -1;
        ids[i] = static_cast<uint16_t>(row[4] | row[5] << 8);
    }
    Archive::close(&archive);
    if (rc != 0) {
        clear();
        return rc;
    }
    // Set only after everything has succeeded. Until then the count is 0, so clear on the failure
    // path frees the arrays without visiting entries.
    entryCount = static_cast<int32_t>(rows) - 1;
    return 0;
}

int32_t ObjectLibrary::entryOf(uint16_t id) const { return ids ? LibraryDirectory::search(ids, entryCount, id) : -1; }

// Does not check the range, so callers must pass a valid entry. unloadAll also comes here for
// entries that were never loaded, whose pointers are null.
void ObjectLibrary::removeEntry(int32_t entry) {
    destroyZeroed(models[entry]);
    models[entry] = nullptr;
    Mesh::destroyArray(meshes[entry]);
    meshes[entry] = nullptr;
}

void ObjectLibrary::dropModel(int32_t entry) {
    if (entry < 0 || entry >= entryCount) return;
    destroyZeroed(models[entry]);
    models[entry] = nullptr;
}

// Opens the archive anew for each load and closes it on every path. The entry's length is the
// distance to the next row's offset, which exists for the last item too because of the end row.
int32_t ObjectLibrary::load(int32_t entry) {
    if (entry < 0 || entry >= entryCount) return -1;
    if (models[entry]) return 0;
    Archive* archive = Archive::open(kLibraryFile, -1, 0);
    if (!archive) return -2;
    const uint32_t start = offsets[entry], end = offsets[entry + 1];
    // An entry shorter than its packed header is damaged.
    if (end < start || end - start < static_cast<uint32_t>(kPackedEntryHeaderSize) || start > 0x7FFFFFFFu ||
        archive->seek(static_cast<int32_t>(start)) != 0 ||
        archive->openEntry(end - start, entry, offsets, 1, entryCount + 1) != 0) {
        archive->setRaw();
        Archive::close(&archive);
        return -3;
    }
    ModelStream stream(*archive);
    // A split entry continues into the following rows' entries.
    if (archive->available >= kSplitBlockSize)
        stream.setLimit(static_cast<int64_t>(entryCount - entry) * kSplitBlockSize);
    Model* model;
    // Meshes can outlive their model through dropModel. They are then used again as they are, and
    // only the model is read.
    const Mesh* kept = meshes[entry];
    if (ids[entry] == 0) {
        model = readModel(stream, missionSelection(), archive->available);
    } else if (kept && Mesh::arrayCount(kept) > 0 && (kept[0].flags & kMeshStatic)) {
        model = readModelUnselected(stream);
    } else {
        model = readModel(stream, ModelSelection{}, archive->available);
    }
    archive->setRaw();
    // The offsets are the library's: no later read continues into them.
    if (SharedRuntime* rt = gGame ? gGame->sharedRuntime : nullptr) {
        rt->blockOffsets = nullptr;
        rt->blockOffsetCount = 0;
    }
    if (!model) {
        Archive::close(&archive);
        return -3;
    }
    models[entry] = model;
    int32_t rc = 0;
    if (!meshes[entry]) {
        meshes[entry] = Mesh::createArray(model->partCount);
        if (!meshes[entry]) rc = -4;
        else if (model->buildMeshes(meshes[entry], ids[entry] == 0 ? 1 : 0) < 0) rc = -5;
        // A broken model is not kept: the next load tries again.
        if (rc != 0) removeEntry(entry);
    }
    Archive::close(&archive);
    return rc;
}

// The code -100 lies outside the codes of load, so a caller can tell an unknown id from a failed
// load.
int32_t ObjectLibrary::loadById(uint16_t id) {
    const int32_t entry = entryOf(id);
    return entry < 0 ? -100 : load(entry);
}

Model* ObjectLibrary::findModel(uint16_t id) const {
    const int32_t entry = entryOf(id);
    return entry < 0 ? nullptr : models[entry];
}

Mesh* ObjectLibrary::findMeshes(uint16_t id) const {
    const int32_t entry = entryOf(id);
    return entry < 0 ? nullptr : meshes[entry];
}

void ObjectLibrary::unloadAll() {
    if (!models) return;
    for (int32_t i = entryCount - 1; i >= 0; i--) removeEntry(i);
    SkeletalPlayer::invalidatePoseCache();
}

// The entries go first, since removing them needs the pointer arrays. Nulling the pointers lets
// the destructor call this again after an explicit clear.
void ObjectLibrary::clear() {
    unloadAll();
    freeBlock(models);
    freeBlock(meshes);
    freeBlock(offsets);
    freeBlock(ids);
    models = nullptr;
    meshes = nullptr;
    offsets = nullptr;
    ids = nullptr;
    entryCount = 0;
}
