#include "characters/hero/Hero.h"

#include "core/files/MemoryStream.h"

#include <initializer_list>

void Hero::saveState(MemoryStream&) {}
void Hero::loadState(MemoryStream&) {}

// For now where he stands and how he moves, his states, headings, health and items.
int32_t Hero::save(MemoryStream& stream) {
    for (int32_t v : {physPosition.x, physPosition.y, physPosition.z, x, y, z}) stream.writeI32(v);
    for (int32_t v : velocity) stream.writeI32(v);
    for (int32_t v : acceleration) stream.writeI32(v);
    stream.writeU8(static_cast<uint32_t>(previousState));
    stream.writeU8(static_cast<uint32_t>(state));
    for (int32_t v : {facing, heading, targetHeading}) stream.writeI32(v);
    stream.writeI32(static_cast<int32_t>(modeFlags));
    for (int32_t v : itemCounts) stream.writeI32(v);
    stream.writeI32(health);
    stream.writeU8(weapon);
    return 1;
}

int32_t Hero::load(MemoryStream& stream) {
    for (int32_t* v : {&physPosition.x, &physPosition.y, &physPosition.z, &x, &y, &z}) *v = stream.readI32();
    for (int32_t& v : velocity) v = stream.readI32();
    for (int32_t& v : acceleration) v = stream.readI32();
    previousState = stream.readU8();
    state = stream.readU8();
    for (int32_t* v : {&facing, &heading, &targetHeading}) *v = stream.readI32();
    modeFlags = static_cast<uint32_t>(stream.readI32());
    for (int32_t& v : itemCounts) v = stream.readI32();
    health = stream.readI32();
    const uint8_t item = stream.readU8();
    weapon = item <= kNoItem ? item : kNoItem;
    return 1;
}
