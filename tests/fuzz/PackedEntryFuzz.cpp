/*
 * Splits the input into an archive file and a script of calls, then opens that file twice: once
 * for its LZMA header, once for the entry and the script. The calls run even if the entry is
 * refused; the result tells only whether it opened.
 */
#include "core/files/Archive.h"
#include "core/files/FileStream.h"
#include "tests/fuzz/ArchiveScript.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

constexpr char kFile[] = "entry.bar";

}  // namespace

int fuzzPackedEntry(const uint8_t* data, size_t size) {
    const ArchiveScript script = parseArchiveScript(data, size);
    if (!script.file || !fuzz::game() || !fuzz::putFile(kFile, script.file, script.fileSize)) return 0;

    // The header alone.
    Archive* archive = Archive::open(kFile, -1, 0);
    if (archive) archive->readLzmaHeader();
    Archive::close(&archive);

    // The whole entry, then the scripted calls.
    archive = Archive::open(kFile, -1, 0);
    if (!archive) return 0;
    // A script can withhold the length, and openEntry then gets 0 instead of the stream's size.
    const uint32_t length = script.lengthUnknown ? 0 : static_cast<uint32_t>(archive->stream->size);
    const bool accepted = archive->openEntry(length, 0, nullptr, 1) == 0;
    runArchiveCalls(archive, script);
    archive->setRaw();
    Archive::close(&archive);
    return accepted ? 1 : 0;
}
