// Level 1 mission 0's two mini-games, met before the doors of level 2: a
// townsman ahead left of the start, in view from there, whom the hero
// searches (the search's first game is its tutorial) and, 5.5 m west of
// him, a man alone in a quiet corner whom he questions (the first
// questioning of level 1 is its tutorial), far enough from the townsman's
// wanderings that he stays alone. The man stands firm watching the
// terrace, his back to the way from the start: walked up to, he neither
// steps aside nor is pushed away, and the hero stops behind him facing
// him. Both stand clear of the way
// north to the steps, of the chest, whose own prompt takes 8 within 4 m of
// it, and of the rope and the lift.
// A notice round each says how to start his game; a won game says so.
#pragma once

#include "tools/formats/LevelDataWriter.h"
#include "tools/sampledata/SampleIds.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The searched townsman: a civilian of the first look. The start's script
// makes him one to search.
constexpr int16_t kSearchedTownsmanX = 1550, kSearchedTownsmanY = 1900;
constexpr int16_t kSearchedTownsmanType = 2, kSearchedTownsmanVariant = 2;
// The man to question: a second civilian, whose item is also the hiding
// zone he stands in (nobody else comes within 3 m of him there).
constexpr int16_t kQuestionedManX = 1000, kQuestionedManY = 1800;
constexpr int16_t kQuestionedManType = 3, kQuestionedManVariant = 19;
constexpr int16_t kQuietCornerRadius = 200;
// He faces north, in degrees.
constexpr int16_t kQuestionedManFacing = 180;
// The notices' zones, round each of them.
constexpr int16_t kTutorialNoticeRadius = 250;

// Their texts, in level 1 mission 0's section.
constexpr int32_t kSearchNoticeText = kMissionText + 20;
constexpr int32_t kSearchWonText = kMissionText + 21;
constexpr int32_t kQuestionNoticeText = kMissionText + 22;
constexpr int32_t kQuestionWonText = kMissionText + 23;

// Adds both men, their notices and scripts to level 1 mission 0's data.
void addMiniGameTutorials(LevelDataFile& data);
std::vector<std::pair<int32_t, std::string>> sampleTutorialTexts();
