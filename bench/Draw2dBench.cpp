// 2D drawing costs: full-size module blits and the layout of a long text.
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "platform/Headless.h"
#include "tools/formats/SpriteBankWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A started headless game (the blits need its shared state and frame).
struct Session {
    // The platform is reset before the shell starts on it, and the destructor takes the game down
    // before the shell. Resetting the shell state at both ends lets each benchmark start alike in
    // one process.
    Session() {
        platform::headless::reset();
        resetShellState();
        startShell(nullptr);
    }
    ~Session() {
        destroyGame();
        if (gWindow) shutdownShell();
        resetShellState();
    }
};

// The caller owns the bank and must release it with destroyZeroed. The encoded bytes last only
// until the return.
SpriteBank* loadBank(const SpriteBankContents& spec) {
    SpriteBank* bank = createZeroed<SpriteBank>();
    std::vector<uint8_t> bytes = writeSpriteBank(spec);
    bank->loadFromMemory(bytes.data(), bytes.size());
    return bank;
}

// 255 x 255 with every eighth texel transparent.
SpriteBank* bigModuleBank() {
    SpriteBankContents spec;
    SpriteBankContents::Module m;
    m.width = m.height = 255;
    // Opaque texels take 1 to 251, so 0 appears only where i is a multiple of 8: i = 8 gives 0, i
    // = 9 gives 10. As 255 is not a multiple of 8, the gaps move one column right on each row,
    // making diagonals.
    for (int i = 0; i < 255 * 255; i++) m.pixels.push_back(static_cast<uint8_t>(i % 8 ? i % 251 + 1 : 0));
    spec.modules.push_back(m);
    spec.palettes.push_back(identityPalette());
    return loadBank(spec);
}

void blitModule(benchmark::State& state, uint32_t flags) {
    Session session;
    SpriteBank* bank = bigModuleBank();
    for (auto _ : state) {
        bank->drawModule(0, 60, 0, kNoSizeLimit, kNoSizeLimit, flags);
        benchmark::DoNotOptimize(gGame->frameSurface.pixels[100]);
    }
    state.SetItemsProcessed(state.iterations() * 255 * 255);
    // The bank goes while the game still exists, because the session's destructor runs only after
    // this line.
    destroyZeroed(bank);
}

void BM_KeyedBlit255(benchmark::State& state) { blitModule(state, 0); }
void BM_TranslucentBlit255(benchmark::State& state) { blitModule(state, DrawFlag::translucency(12)); }

void BM_WrapAndDrawLongText(benchmark::State& state) {
    Session session;
    SpriteBank* font = loadBank(fontSpec(160, {4, 6, 7, 5}, 9));
    font->charSpacing = 1;
    font->lineSpacing = 3;
    // Whole sentences of 51 bytes are added until 900 is reached, which gives 18 copies and 918
    // bytes, all before the timed loop.
    std::string text;
    while (text.size() < 900) text += "The guards \x01\x01watch\x01\xFF the gate at night, ^5 and \xE9t\xE9 ";
    for (auto _ : state) {
        font->wrapAndDrawText(text.c_str(), 10, 5, 380, 0);
        benchmark::DoNotOptimize(gGame->frameSurface.pixels[100]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    destroyZeroed(font);
}

BENCHMARK(BM_KeyedBlit255);
BENCHMARK(BM_TranslucentBlit255);
BENCHMARK(BM_WrapAndDrawLongText);

}  // namespace

BENCHMARK_MAIN();
