/*
 * Reads a file of the program folder through a heap buffer. fill loads the next chunk only once
 * the buffer is drained, and read copies from it until the request is met or no more data comes.
 * The system's file position therefore runs ahead of the reader by the buffered count, which
 * seekTo, skipForward and tell each allow for.
 */
#include "core/files/FileStream.h"

#include "core/Game.h"
#include "core/Memory.h"

#include <cstring>

namespace {

LastFileRecord gLastFile;

// Called before the size and start checks, so a file that opens but is then refused still counts
// as opened.
void noteFile(const char* name, bool opened) {
    size_t n = name ? strnlen(name, sizeof gLastFile.name - 1) : 0;
    if (n) std::memcpy(gLastFile.name, name, n);
    gLastFile.name[n] = 0;
    gLastFile.opened = opened ? 1 : 0;
}

}  // namespace

const LastFileRecord& lastFileRecord() { return gLastFile; }

bool buildProgramPath(char* out, int32_t size, const char* name) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!name || !gGame) return false;
    size_t folder = strnlen(gGame->programFolder, sizeof gGame->programFolder);
    size_t length = std::strlen(name);
    // The extra byte is the terminator: a 10-character folder and a 5-character name need 16
    // bytes.
    if (folder + length + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(out, gGame->programFolder, folder);
    std::memcpy(out + folder, name, length + 1);
    return true;
}

FileStream* FileStream::create(const char* name, int32_t length, int32_t start) {
    FileStream* stream = createZeroed<FileStream>();
    if (!stream) return nullptr;
    if (!open(stream, name, length, start)) {
        freeBlock(stream);
        return nullptr;
    }
    return stream;
}

FileStream* FileStream::open(FileStream* stream, const char* name, int32_t, int32_t start) {
    if (!stream || !gGame) return nullptr;
    std::FILE* file = nullptr;
    if (buildProgramPath(gGame->pathBuffer, sizeof gGame->pathBuffer, name)) file = std::fopen(gGame->pathBuffer, "rb");
    noteFile(name, file != nullptr);
    if (!file) return nullptr;
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    // Files are addressed with 32-bit offsets.
    if (end < 0 || end > 0x7FFFFFFF) {
        std::fclose(file);
        return nullptr;
    }
    if (start < 0) start = 0;
    if (start >= end || std::fseek(file, start, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    stream->size = static_cast<int32_t>(end);
    stream->bufferSize = kFileStreamBufferSize;
    stream->buffer = static_cast<uint8_t*>(allocZeroed(kFileStreamBufferSize));
    stream->bufferPos = 0;
    stream->buffered = 0;
    if (!stream->buffer) {
        std::fclose(file);
        return nullptr;
    }
    // Stored last, so create can free just the struct after a failure: the file is already closed
    // by then and no buffer is held.
    stream->file = file;
    return stream;
}

void FileStream::destroy(FileStream* stream) {
    if (!stream) return;
    if (stream->file) std::fclose(stream->file);
    freeBlock(stream->buffer);
    freeBlock(stream);
}

void FileStream::close(FileStream** handle) {
    if (!handle || !*handle) return;
    destroy(*handle);
    *handle = nullptr;
}

int32_t FileStream::fill() {
    if (buffered > 0) return buffered;
    bufferPos = 0;
    buffered = 0;
    if (!file) return 0;
    long here = std::ftell(file);
    if (here < 0 || here >= size) return 0;
    long want = size - here;
    if (want > bufferSize) want = bufferSize;
    buffered = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(want), file));
    return buffered;
}

int32_t FileStream::read(void* destination, int32_t n) {
    if (n <= 0 || !destination) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    int32_t delivered = 0;
    while (n > 0) {
        // A request larger than the buffer takes several rounds: 20000 bytes from a fresh stream
        // on a long file come as 16384, then 3616.
        if (buffered == 0 && fill() == 0) break;
        int32_t take = n < buffered ? n : buffered;
        std::memcpy(out + delivered, buffer + bufferPos, static_cast<size_t>(take));
        bufferPos += take;
        buffered -= take;
        delivered += take;
        n -= take;
    }
    return delivered;
}

bool FileStream::seekTo(int32_t offset) {
    bufferPos = 0;
    buffered = 0;
    if (!file || offset < 0) return false;
    return std::fseek(file, offset, SEEK_SET) == 0;
}

bool FileStream::skipForward(int32_t n) {
    if (n <= 0) return n == 0;
    int32_t take = n < buffered ? n : buffered;
    bufferPos += take;
    buffered -= take;
    n -= take;
    if (n == 0) return true;
    // The file already stands past the buffered bytes, so only the rest is sought: with 100
    // buffered, a skip of 250 seeks 150 on.
    return file && std::fseek(file, n, SEEK_CUR) == 0;
}

int32_t FileStream::tell() const {
    if (!file) return 0;
    long here = std::ftell(file);
    // After one full fill from offset 0 the file stands at 16384; once 100 bytes are read, 16284
    // remain buffered and the result is 100.
    return here < 0 ? 0 : static_cast<int32_t>(here - buffered);
}
