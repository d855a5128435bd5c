// Unpacking speed of ".bar" entries, in unpacked bytes per second.
#include "core/files/Archive.h"
#include "core/files/FileStream.h"
#include "core/Game.h"
#include "core/Shell.h"
#include "platform/Headless.h"
#include "tools/formats/BarWriter.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// One game over a folder with the two archives, for all benchmarks.
struct BenchGame {
    TempDir folder;
    int64_t bankBytes = 0;

    // Both archives are written before the shell starts on the folder. A failed start aborts, as
    // neither benchmark could run without a game.
    BenchGame() {
        platform::headless::reset();
        resetShellState();
        writeFileBytes(folder.file("full.bar"), packEntry(patternBytes(kUnpackBufferSize, 3)));
        std::vector<Bytes> banks;
        // The entries grow from 2000 to 8402 bytes, 348,467 unpacked in all. That sum goes into
        // bankBytes for the rate.
        for (int i = 0; i < 67; i++) {
            Bytes data = patternBytes(2000 + 97 * i, static_cast<uint32_t>(i + 1));
            bankBytes += static_cast<int64_t>(data.size());
            banks.push_back(packEntry(data));
        }
        writeFileBytes(folder.file("banks.bar"), barFile(banks));
        if (!startShell(folder.path().c_str())) std::abort();
    }
    ~BenchGame() {
        destroyGame();
        if (gWindow) shutdownShell();
        resetShellState();
    }
};

// Built on the first call, shared by both benchmarks and torn down at program exit.
BenchGame& benchGame() {
    static BenchGame game;
    return game;
}

void BM_UnpackFullEntry(benchmark::State& state) {
    benchGame();
    for (auto _ : state) {
        Archive* archive = Archive::open("full.bar", -1, 0);
        // The file is one packed entry with no directory, so the entry's length is that of the
        // whole stream.
        archive->openEntry(archive->stream->size, 0, nullptr, 1);
        benchmark::DoNotOptimize(archive->available);
        Archive::close(&archive);
    }
    state.SetBytesProcessed(state.iterations() * kUnpackBufferSize);
}
BENCHMARK(BM_UnpackFullEntry)->Unit(benchmark::kMillisecond);

// The sprite-bank pattern: the directory, then every entry in turn
// without seeking.
void BM_ReadArchiveOf67Entries(benchmark::State& state) {
    BenchGame& game = benchGame();
    ArchiveDirectory directory;
    uint8_t first[16];
    for (auto _ : state) {
        Archive* archive = Archive::open("banks.bar", -1, 0);
        readArchiveDirectory(&directory, archive);
        for (int i = 0; i < directory.entryCount; i++) {
            archive->openEntry(directory.entryLength(i), 0, nullptr, 1);
            // Reads only the first 16 bytes of each entry, into a buffer that is overwritten every
            // time.
            archive->read(first, sizeof first);
            archive->setRaw();
        }
        benchmark::DoNotOptimize(first[0]);
        Archive::close(&archive);
    }
    // Counts the full unpacked size of the 67 entries, not the 16 bytes copied out of each.
    state.SetBytesProcessed(state.iterations() * game.bankBytes);
}
BENCHMARK(BM_ReadArchiveOf67Entries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
