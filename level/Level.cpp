#include "level/Level.h"

Level::Level() {}
Level::~Level() {}

// The level runtime fills these in; an empty level does nothing.
void Level::clear(bool) {}
int32_t Level::update() { return 0; }
void Level::draw() {}
void Level::saveProgressOnly() {}
void Level::drawMessageBox() {}
void Level::resetCollisionStatistics() {}
