// The fixture of the sample data set's checks.
#pragma once

#include "core/Game.h"
#include "core/text/LanguagePack.h"
#include "tests/support/MissionBlock.h"
#include "tests/tools/SamplePlayFixture.h"
#include "tools/formats/Bytes.h"

#include <string>

// The shell started over a folder holding the set, with the helpers that
// play its missions.
class SampleDataTest : public SamplePlayFixture {
protected:
    // Level 1 mission 0 is current and its archive open.
    void openLevelOne() {
        gGame->currentLevel = 1;
        gGame->currentMission = 0;
        ASSERT_EQ(gGame->openLevelArchive(1), 0);
    }
    // The unpacked block of mission 0.
    Bytes missionBlock() { return unpackedMissionBlock(*gGame, 1, 0); }
    // The text of `id` in language pack `language`, every section loaded.
    std::string textOf(int32_t language, int32_t id) {
        LanguagePack* pack = gGame->languagePack;
        pack->language = language;
        for (int32_t& flag : pack->sectionFlags) flag = 1;
        if (pack->load() != 0) return "(no pack)";
        return getText(id);
    }
};
