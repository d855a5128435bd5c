// The game object the fuzz targets run in: started once per process through
// the headless platform, over a program folder of its own, and level 1 of
// the sample data set loaded in it for the targets that read over a level.
#pragma once

#include "core/screens/ButtonMask.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct Game;
struct Level;

namespace fuzz {

// The started game, or null when it cannot start.
Game* game();
// Writes the bytes as the program folder's file `name`: false when it fails.
// The game reads its files from that folder from here on.
bool putFile(const char* name, const uint8_t* data, size_t size);
// The same into the folder that holds the sample data set, from which the
// game then reads its files (the sample's own files stay as they are).
bool putSampleFile(const char* name, const uint8_t* data, size_t size);
// The set's own level archives in its folder again where a target wrote
// its own over one, and the game's copy of them dropped: false when they
// cannot be written.
bool restoreSampleLevels();
// These sprite banks loaded (from the sample data set when they are not);
// the game reads its files from its own folder afterwards. False when they
// cannot be loaded.
bool loadSampleBanks(std::initializer_list<int32_t> banks);
// The game's level reads its models and textures from the sample data
// set's libraries (their directories read once); the game reads its files
// from the set's folder from here on. False when they cannot be opened.
bool openSampleLibraries();
// The sample data set's level 1, mission 0, loaded step by step as the
// loading screen loads it, over the set's libraries; the game reads its
// files from the set's folder from here on. Loaded once, and again after
// forgetSampleLevel; null when it cannot be loaded. `fresh`, when given,
// tells whether this call loaded it.
Level* sampleLevel(bool* fresh = nullptr);
// A level's mission of the sample data set loaded as the loading screen
// loads it, every step in turn, over the set's libraries; the game reads
// its files from the set's folder from here on and the sample level is
// forgotten. `beforeState`, when given, sees the level once it is built
// and before its state starts (where a saved game is read back). False
// when a step fails.
bool loadMission(int32_t number, int32_t mission, void (*beforeState)(Level&) = nullptr);
// The game's level no longer holds the sample level as it was loaded: a
// target cleared it, loaded another level or took its shared pools.
void forgetSampleLevel();
// Frames of play of the game's level as the gameplay screen runs them:
// the level's update, its draw and the heads-up display.
void playFrames(int32_t frames);
// One such frame with these buttons held: the pressed and released ones
// are those that changed since the frame before, as the window's key
// events make them.
void playFrameHolding(ButtonMask held);
// Shuts the game down and removes its folder (the replay's end).
void stopGame();

}  // namespace fuzz
