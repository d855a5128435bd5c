#include "level/Level.h"

#include "core/Memory.h"

Level::Level() {}
Level::~Level() { freeMissionTables(); }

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

int32_t Level::update() {
    frameCounter++;
    if (heroGauge < heroGaugeLimit) heroGauge++;
    return 0;
}

void Level::draw() {}
void Level::saveProgressOnly() {}
void Level::drawMessageBox() {}
void Level::resetCollisionStatistics() {}
