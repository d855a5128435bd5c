#include "frontend/menus/StartupScreen.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/files/SaveBuffer.h"
#include "core/files/SaveFile.h"
#include "frontend/menus/BootScreen.h"
#include "frontend/menus/SaveScreen.h"
#include "level/Level.h"

void StartupScreen::update() {
    if (state == ReadSave) {
        SaveBuffer* buffer = game->saveBuffer;
        if (readSaveFile(buffer->record) != -102) {
            game->level->readSavedProgress();
            state = StartBoot;
            return;
        }
        // A missing or damaged file is replaced by a fresh one with an
        // empty level block.
        buffer->emptyBlock();
        state = StartBoot;
        game->screenStack.push(game, createZeroed<SaveScreen>(game));
        return;
    }
    if (state == StartBoot) game->screenStack.push(game, createZeroed<BootScreen>(game));
}
