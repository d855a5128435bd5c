#include "core/sound/SoundVoice.h"

#include "core/Game.h"
#include "core/files/ByteOrder.h"
#include "core/Memory.h"

#include <climits>
#include <cstring>

namespace {

constexpr size_t kProgramFolderLimit = 253;

void closeFile(SoundVoice* voice) {
    if (voice->file) std::fclose(voice->file);
    voice->file = nullptr;
}

}  // namespace

const char16_t* SoundVoice::buildPath(const char16_t* name) {
    path[0] = 0;
    if (!gGame) return path;
    const char* folder = gGame->programFolder;
    const void* end = std::memchr(folder, 0, sizeof gGame->programFolder);
    size_t folderLength = end ? static_cast<size_t>(static_cast<const char*>(end) - folder) : sizeof gGame->programFolder;
    size_t nameLength = 0;
    while (name[nameLength]) nameLength++;
    // A path cut short would name some other file: build it whole or not at all.
    if (folderLength > kProgramFolderLimit || folderLength + nameLength > static_cast<size_t>(kSoundPathLength))
        return path;
    size_t n = 0;
    for (size_t i = 0; i < folderLength; i++) path[n++] = static_cast<char16_t>(static_cast<uint8_t>(folder[i]));
    for (size_t i = 0; i < nameLength; i++) path[n++] = name[i];
    path[n] = 0;
    return path;
}

int32_t SoundVoice::openWav(const char16_t* filePath) {
    // The path's characters are the folder's bytes widened; narrowing gives
    // the bytes back.
    char narrow[kSoundPathLength + 1];
    size_t n = 0;
    while (n < static_cast<size_t>(kSoundPathLength) && filePath[n]) {
        narrow[n] = static_cast<char>(filePath[n] & 0xFF);
        n++;
    }
    narrow[n] = 0;
    if (n == 0 || filePath[n]) return 0;

    file = std::fopen(narrow, "rb");
    if (!file) return 0;
    uint8_t head[kWavHeaderSize];
    long fileLength = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) fileLength = std::ftell(file);
    // A file shorter than its header has no samples to play, and one past
    // 2 GiB does not fit the length.
    if (fileLength < kWavHeaderSize || fileLength - kWavHeaderSize > INT32_MAX - 0xFFFF ||
        std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, file) != sizeof head) {
        closeFile(this);
        return 0;
    }
    uint32_t afterHeader = static_cast<uint32_t>(fileLength - kWavHeaderSize);
    // High half from the file's size, low half from the header's data size.
    length = static_cast<int32_t>((afterHeader & 0xFFFF0000u) | (loadU32(head + 40) & 0xFFFFu));

    format.formatTag = loadU16(head + 20);
    format.channels = loadU16(head + 22);
    format.samplesPerSec = loadU32(head + 24);
    format.avgBytesPerSec = loadU32(head + 28);
    format.blockAlign = loadU16(head + 32);
    format.bitsPerSample = loadU16(head + 34);
    format.extraSize = 0;
    return 1;
}

int32_t SoundVoice::start(SoundId soundId) {
    const char16_t* name = soundFileName(soundId);
    // No name: the path would be the folder itself.
    if (!name[0]) return 0;
    buildPath(name);
    if (!openWav(path)) return 0;

    platform::Event* event = soundDoneEvent();
    platform::WaveOut* opened = nullptr;
    uint32_t devices = platform::waveOutDeviceCount();
    for (uint32_t i = 0; i < devices; i++) {
        if (platform::waveOutOpen(&opened, i, format, event) == platform::WaveOk && opened) break;
        opened = nullptr;
    }
    if (!opened) {
        closeFile(this);
        return 0;
    }
    {
        SoundVoiceLock lock;
        device = opened;
        header.data = nullptr;
        header.length = 0;
        header.flags.store(0);
    }

    // Plain allocation: the worker never shows the out-of-memory screen.
    uint8_t* data = static_cast<uint8_t*>(allocPlain(static_cast<size_t>(length)));
    if (!data) {
        closeFile(this);
        return 0;
    }
    header.data = data;
    header.length = static_cast<uint32_t>(length);

    // A file shorter than the length leaves the rest silent (zero).
    std::fread(data, 1, static_cast<size_t>(length), file);
    closeFile(this);

    // Preparing may convert the whole sound: done unlocked, so the game
    // thread's stops and pauses never wait for it.
    if (platform::waveOutPrepare(device, &header) != platform::WaveOk) return 0;
    SoundVoiceLock lock;
    if (stopped) return 0;
    if (platform::waveOutWrite(device, &header) != platform::WaveOk) return 0;
    // A pause that came while the file or the device was opened found no
    // device to pause: the sound waits for the resume like the others.
    if (paused) platform::waveOutPause(device);
    return 1;
}
