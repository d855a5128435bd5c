/*
 * Serialises a character's state in fixed order; an overridden count changes only its own byte,
 * not the bones written.
 */
#include "tools/formats/CharacterRecordWriter.h"

Bytes characterSaveRecord(const CharacterRecord& record) {
    ByteWriter w;
    w.u8(record.weapon);
    w.u8(record.count ? *record.count : static_cast<uint32_t>(record.bones.size()));
    for (int32_t bone : record.bones) w.i32(bone);
    w.u16(record.maxHealth).u16(record.health).i32(record.stateTimer);
    return w.take();
}
