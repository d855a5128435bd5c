#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Texture.h"
#include "graphics/TextureLibrary.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <vector>

namespace {

constexpr char kFile[] = "textureslib.bar";
// Directory rows whose ids are marked, at most.
constexpr uint32_t kMarkedRows = 64;

// The ids of the directory rows, as the file gives them.
std::vector<uint16_t> rowIds(const uint8_t* data, size_t size) {
    std::vector<uint16_t> ids;
    if (size < 2) return ids;
    const uint32_t rows = static_cast<uint32_t>(data[0] | data[1] << 8);
    for (uint32_t i = 0; i < rows && i < kMarkedRows; i++) {
        const size_t at = 2 + 6 * static_cast<size_t>(i) + 4;
        if (at + 2 > size) break;
        ids.push_back(static_cast<uint16_t>(data[at] | data[at + 1] << 8));
    }
    return ids;
}

}  // namespace

int fuzzTextureLibrary(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !fuzz::putFile(kFile, data, size)) return 0;
    // The texel and palette pools are the level's too.
    fuzz::forgetSampleLevel();
    game->texelPoolTop = 0;
    game->palettePoolTop = 0;

    TextureLibrary* library = createZeroed<TextureLibrary>();
    if (!library) return 0;
    const bool accepted = library->open() == 0;
    if (accepted) {
        const std::vector<uint16_t> ids = rowIds(data, size);
        // Everything needed; then the low group dropped, one texture in
        // three moved to the mission list, and the pass made again.
        for (uint16_t id : ids) library->mark(id, kTextureNeeded);
        library->mark(65535, kTextureNeeded);
        library->loadMarked();
        for (uint16_t id : ids) library->find(id);
        library->unload(kTextureGroupLow);
        for (size_t i = 0; i < ids.size(); i++) {
            library->mark(ids[i], kTextureNeeded);
            if (i % 3 == 2) library->mark(ids[i], kTextureOnMissionList);
        }
        library->loadMarked();
        library->unload(kTextureGroupMiddle | kTextureGroupHigh);
        library->loadMarked();
        library->unload(kTextureGroupAll);
    }
    destroyZeroed(library);
    game->texelPoolTop = 0;
    game->palettePoolTop = 0;
    return accepted ? 1 : 0;
}
