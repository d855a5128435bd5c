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

// A level data file, then the lookups that read it by index: the script
// choice, the waypoint countdowns and the characters' routes.
int fuzzLevelData(const uint8_t* data, size_t size);
// A collision block, then every query of the level over its world.
int fuzzCollisionBlock(const uint8_t* data, size_t size);
// An unpacked mission block as load step 3 reads it, inside a level archive
// beside the sample data set, then the rest of the load and two frames.
int fuzzMissionBlock(const uint8_t* data, size_t size);
// "objectslib.bar": directory, loads by entry and by id, drops and unloads.
int fuzzObjectLibrary(const uint8_t* data, size_t size);
// The hero's saved record read into the sample level's hero, written again
// and played for two frames.
int fuzzHeroRecord(const uint8_t* data, size_t size);
// The level's block of the save record (with the saved progress) restored
// over the sample level, written again and played for two frames.
int fuzzLevelSave(const uint8_t* data, size_t size);
// "data.sav" and the buttons of the frames after it: the saved game
// continued through the game's own load, checked to leave nothing outside
// the level, and played.
int fuzzSavedGame(const uint8_t* data, size_t size);
// The progress record, read both ways, then the front end's questions.
int fuzzProgressRecord(const uint8_t* data, size_t size);
// The camera controller's and the camera's records read over the sample
// level's, then frames in each camera mode.
int fuzzCameraRecords(const uint8_t* data, size_t size);
// A level data file whose cutscenes the cutscene player plays over the
// sample level.
int fuzzCutscene(const uint8_t* data, size_t size);

// The unpacked content of "data.bar": each puzzle map loaded by the
// uncover game, then ticks of play and the next map.
int fuzzUncoverMaps(const uint8_t* data, size_t size);
// The unpacked content of "interrogation_configs.bar": entries read and
// played by the interrogation, the tutorial's among them.
int fuzzInterrogationConfigs(const uint8_t* data, size_t size);

// A sound file of the program folder started on a voice as the sound
// worker starts one: its header read, its device opened and its samples
// played.
int fuzzSoundFile(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

constexpr int kFuzzTargetCount = 23;
extern const FuzzTarget kFuzzTargets[kFuzzTargetCount];
