#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Texture.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

// Pool tops to load at: empty pools, and pools with little room left.
struct PoolTops {
    int32_t texels, palettes;
};
constexpr PoolTops kTops[] = {{0, 0}, {kTexelPoolSize - 4096, kPalettePoolSize - 64}, {kTexelPoolSize - 60, 0}};

}  // namespace

int fuzzTexture(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game) return 0;
    const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    bool accepted = false;
    for (const PoolTops& tops : kTops) {
        game->texelPoolTop = tops.texels;
        game->palettePoolTop = tops.palettes;
        Texture* texture = createZeroed<Texture>();
        if (!texture) break;
        // Accepted when it loads into empty pools.
        if (texture->load(data, length) == 0 && tops.texels == 0) accepted = true;
        // A second load over the first gives its blocks back first.
        texture->load(data, length);
        destroyZeroed(texture);
    }
    game->texelPoolTop = 0;
    game->palettePoolTop = 0;
    return accepted ? 1 : 0;
}
