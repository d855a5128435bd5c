#include "core/files/Archive.h"
#include "core/files/FileStream.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

constexpr char kFile[] = "directory.bar";
// Entries looked into for directories of their own, as block 2 of a level file holds one.
constexpr int32_t kNestedLooks = 4;

ArchiveDirectory outer;
ArchiveDirectory inner;

}  // namespace

int fuzzArchiveDirectory(const uint8_t* data, size_t size) {
    if (!fuzz::game() || !fuzz::putFile(kFile, data, size)) return 0;

    Archive* archive = Archive::open(kFile, -1, 0);
    const bool accepted = archive && readArchiveDirectory(&outer, archive) == 0;
    if (accepted) {
        for (int32_t i = 0; i < outer.entryCount; i++) outer.entryLength(i);
        outer.entryLength(-1);
        outer.entryLength(outer.entryCount);
        for (int32_t i = 0; i < outer.entryCount && i < kNestedLooks; i++) {
            if (outer.offsets[i] > 0x7FFFFFFFu || archive->seek(static_cast<int32_t>(outer.offsets[i])) != 0) continue;
            if (readArchiveDirectory(&inner, archive) == 0) inner.entryLength(inner.entryCount - 1);
        }
    }
    Archive::close(&archive);

    // From a file stream, with a base that carries the offsets past 32 bits.
    FileStream* stream = FileStream::create(kFile, -1, 0);
    if (stream && readFileDirectory(&outer, stream, 0xFFFFFF00u) == 0) outer.entryLength(0);
    FileStream::close(&stream);
    // A stream that starts inside the file, as block 4 of a level file is read.
    stream = FileStream::create(kFile, -1, static_cast<int32_t>(size / 2));
    if (stream && readFileDirectory(&outer, stream, static_cast<uint32_t>(size / 2)) == 0) outer.entryLength(0);
    FileStream::close(&stream);
    return accepted ? 1 : 0;
}
