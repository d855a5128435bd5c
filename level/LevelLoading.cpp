#include "level/Level.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/LevelArchive.h"
#include "frontend/Progress.h"
#include "level/camera/CameraController.h"

// The blocks' contents come with the level runtime; for now a step only
// checks that the archive is open and holds the mission.
int32_t Level::loadStep(int32_t mission, int32_t) {
    const int32_t index = game ? game->levelIndex() : -1;
    const LevelArchive* archive = index >= 0 ? game->levelArchives[index] : nullptr;
    if (!archive) return -1;
    if (mission < 0 || mission >= archive->missionCount) return -100;
    return 0;
}

int32_t Level::loadStage(int32_t stage) {
    switch (stage) {
        case 0:
            cutscenePlayer.running = 0;
            cutscenePlayer.level = this;
            return 0;
        case 1: {
            const int32_t code = createHero();
            if (code < 0) return code;
            cameraController = createZeroed<CameraController>(this);
            if (!cameraController) return -1;
            cameraController->reset();
            return 0;
        }
        case 4: {
            // The start-up scripts run whenever no level state came back,
            // also after a record of progress only or one that did not fit.
            bool restored = false;
            if (game && game->progress && game->progress->hasSavedGame()) readSave(&restored);
            if (!restored) runStartupScripts();
            if (game && game->progress) game->progress->beginLevel();
            return 0;
        }
        default: return 0;
    }
}

// The scripts of the trigger zones flagged to run at the level's start
// (bit 1 set, bit 0 clear), in item order.
void Level::runStartupScripts() {
    for (int32_t i = 0; levelData.items && i < levelData.itemCount; i++) {
        const LevelItem& item = levelData.items[i];
        if (item.type == 4 && (item.flags & 2) && !(item.flags & kItemDisabled)) runScript(item.script, i, 0);
    }
}

// The scripts and cutscenes come with the level runtime.
int32_t Level::markSpeakerBanks() { return 0; }
