#include "level/Level.h"

#include "core/Memory.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/WeatherField.h"

Level::Level() {}
Level::~Level() {
    freeMissionTables();
    destroyZeroed(weather);
    for (BillboardSet*& set : screenQuads) {
        destroyZeroed(set);
        set = nullptr;
    }
}

void Level::freeMissionTables() {
    freeBlock(missionWords);
    freeBlock(missionBankFlags);
    freeBlock(missionProgressFlags);
    missionWords = nullptr;
    missionBankFlags = nullptr;
    missionProgressFlags = nullptr;
    missionTableCount = 0;
}

// The level runtime fills these in; an empty level does nothing.
void Level::clear(bool) {}
int32_t Level::update() { return 0; }
void Level::draw() {}
void Level::saveProgressOnly() {}
void Level::drawMessageBox() {}
void Level::resetCollisionStatistics() {}
