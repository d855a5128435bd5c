/*
 * Turns bytes into a short list of archive calls and back, and plays such a list on an open
 * archive. Parsing yields the calls, two flags and a view of the remaining bytes as the file;
 * encoding writes the same layout. The runner uses only the calls, so the flags and file are left
 * to whoever opens the archive.
 */
#include "tests/fuzz/ArchiveScript.h"

#include "core/files/Archive.h"

#include <algorithm>

namespace {

// Room for reads that cross more than one block of a split entry.
constexpr int32_t kReadRoom = 3 * kSplitBlockSize + 16;
uint8_t readRoom[kReadRoom];
ArchiveDirectory scriptDirectory;

}  // namespace

ArchiveScript parseArchiveScript(const uint8_t* data, size_t size) {
    ArchiveScript script;
    if (!data || size == 0) return script;
    // The mask caps this at 15, the size of the calls array, so the loop below can't overrun it.
    const int32_t wanted = data[0] & 15;
    script.lengthUnknown = (data[0] & 0x80) != 0;
    script.laterFirstEntry = (data[0] & 0x40) != 0;
    size_t at = 1;
    for (int32_t i = 0; i < wanted && at + 5 <= size; i++, at += 5) {
        ArchiveCall& call = script.calls[script.count++];
        // The remainder makes every byte a valid kind: 7 becomes 1, a skip.
        call.kind = static_cast<uint8_t>(data[at] % ArchiveCallKind::KindCount);
        call.argument = static_cast<int32_t>(static_cast<uint32_t>(data[at + 1]) | static_cast<uint32_t>(data[at + 2]) << 8 |
                                             static_cast<uint32_t>(data[at + 3]) << 16 |
                                             static_cast<uint32_t>(data[at + 4]) << 24);
    }
    // With 3 calls wanted and 12 bytes, the loop stops at offset 11 with 2 calls, so file stays
    // null.
    if (script.count == wanted) {
        // Points into the caller's buffer, which must outlive the script.
        script.file = data + at;
        script.fileSize = size - at;
    }
    return script;
}

std::vector<uint8_t> encodeArchiveScript(const std::vector<ArchiveCall>& calls, bool lengthUnknown,
                                         const std::vector<uint8_t>& file, bool laterFirstEntry) {
    std::vector<uint8_t> out;
    // Calls past the fifteenth are dropped, since a larger count would spill out of the low four
    // bits.
    const size_t n = std::min<size_t>(calls.size(), kMaxArchiveCalls);
    out.push_back(static_cast<uint8_t>(n | (lengthUnknown ? 0x80 : 0) | (laterFirstEntry ? 0x40 : 0)));
    for (size_t i = 0; i < n; i++) {
        out.push_back(calls[i].kind);
        const uint32_t v = static_cast<uint32_t>(calls[i].argument);
        for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

void runArchiveCalls(Archive* archive, const ArchiveScript& script) {
    if (!archive) return;
    for (int32_t i = 0; i < script.count; i++) {
        const ArchiveCall& call = script.calls[i];
        switch (call.kind) {
            case ArchiveCallKind::Read: {
                int32_t n = call.argument;
                // Keeps positive counts within readRoom: kReadRoom stays as it is, kReadRoom + 1
                // becomes 0.
                if (n > 0) n %= kReadRoom + 1;
                archive->read(readRoom, n);
                break;
            }
            case ArchiveCallKind::Skip: archive->skip(call.argument); break;
            case ArchiveCallKind::Seek: archive->seek(call.argument); break;
            case ArchiveCallKind::Directory: readArchiveDirectory(&scriptDirectory, archive); break;
            case ArchiveCallKind::NextEntry:
                archive->openEntry(static_cast<uint32_t>(call.argument), 0, nullptr, 0);
                break;
            case ArchiveCallKind::Raw: archive->setRaw(); break;
            default: break;
        }
    }
}
