// The fuzz targets of the file readers. Each takes any bytes and drives one
// reader over them as the game would; bad input may only give the reader's
// error codes. Each answers 1 when its reader accepted the input (in at
// least one of the ways the target reads it), else 0.
#pragma once

#include <cstddef>
#include <cstdint>

// ".bar" directories, raw and from a file stream, also nested in entries.
int fuzzArchiveDirectory(const uint8_t* data, size_t size);
// One packed entry and the calls after it (see ArchiveScript.h).
int fuzzPackedEntry(const uint8_t* data, size_t size);
// A ".bar" file of split entries read in block mode (see ArchiveScript.h).
int fuzzSplitEntry(const uint8_t* data, size_t size);
// "data.sav", then the record through memory streams and object references.
int fuzzSaveFile(const uint8_t* data, size_t size);
// An unpacked bank entry, and the same bytes as "sprites.bar".
int fuzzSpriteBank(const uint8_t* data, size_t size);
// Unpacked pack content, and the same bytes as a pack file.
int fuzzLanguagePack(const uint8_t* data, size_t size);
// One unpacked texture stream.
int fuzzTexture(const uint8_t* data, size_t size);
// "textureslib.bar": directory, marks, loads and unloads.
int fuzzTextureLibrary(const uint8_t* data, size_t size);
// "level00.bar" through Game::openLevelArchive.
int fuzzLevelArchive(const uint8_t* data, size_t size);
// One model stream of "objectslib.bar", plain and as the level model, then
// its meshes and its player through every operation.
int fuzzModelStream(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

constexpr int kFuzzTargetCount = 10;
extern const FuzzTarget kFuzzTargets[kFuzzTargetCount];
