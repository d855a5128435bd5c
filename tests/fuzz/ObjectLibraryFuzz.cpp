#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/library/ObjectLibrary.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <algorithm>

namespace {

constexpr char kFile[] = "objectslib.bar";
// Entries loaded, at most: enough for every path.
constexpr int32_t kEntriesTried = 48;
constexpr int32_t kEntriesReloaded = 4;

}  // namespace

int fuzzObjectLibrary(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !fuzz::putFile(kFile, data, size)) return 0;
    // A library of its own: the level's may hold the sample level's models.
    ObjectLibrary* library = createZeroed<ObjectLibrary>();
    if (!library) return 0;
    const bool accepted = library->open() == 0;
    if (accepted) {
        const int32_t entries = std::min(library->entries(), kEntriesTried);
        // Every entry loaded, found by id and loaded again by id; then a few
        // models dropped and loaded again over the meshes they kept.
        for (int32_t e = -1; e <= entries; e++) {
            library->load(e);
            const uint16_t id = library->idOf(e);
            library->findModel(id);
            library->findMeshes(id);
            library->loadById(id);
        }
        for (int32_t e = 0; e < std::min(entries, kEntriesReloaded); e++) {
            library->dropModel(e);
            library->load(e);
        }
        library->loadById(65535);
        library->unloadAll();
        library->load(entries - 1);
    }
    destroyZeroed(library);
    return accepted ? 1 : 0;
}
