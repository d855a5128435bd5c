/*
 * Keeps the state common to placed objects, turns it and moves it through a stream. The dirty flag
 * links these jobs: the rotations set it, reset() clears it, and the stored flag word tells a
 * reader whether 4 bytes or the full 66 are there.
 */
#include "graphics/scene/SceneObject.h"

#include "core/files/BoundedReader.h"
#include "core/files/BoundedWriter.h"
#include "core/files/MemoryStream.h"

SceneObject::SceneObject(uint16_t id, int32_t group)
    : idWord((static_cast<uint32_t>(group) & 0xFFF) << 16 | id) {}

int32_t SceneObject::save(MemoryStream& stream) {
    // The sizes add up to 66: flags 4, scale 2, twelve matrix words 48, id 4 and four counters of
    // 2. A new field must change the constant, this order and applyRecord() together.
    uint8_t record[kSceneObjectRecordSize];
    BoundedWriter w(record, sizeof record);
    w.u32(flags);
    w.i16(scale);
    for (int32_t v : transform.m) w.i32(v);
    w.u32(idWord);
    w.i16(countdown);
    w.i16(playTicks);
    w.i16(startDelay);
    w.i16(heading);
    return stream.write(record, (flags & kSceneDirty) ? kSceneObjectRecordSize : kSceneObjectFlagsSize);
}

int32_t SceneObject::readRecord(MemoryStream& stream, uint8_t (&record)[kSceneObjectRecordSize]) {
    if (stream.read(record, kSceneObjectFlagsSize) != 0) return -1;
    BoundedReader r(record, kSceneObjectFlagsSize);
    if (!(r.u32() & kSceneDirty)) return 0;
    return stream.read(record + kSceneObjectFlagsSize, kSceneObjectRecordSize - kSceneObjectFlagsSize);
}

void SceneObject::applyRecord(const uint8_t (&record)[kSceneObjectRecordSize]) {
    BoundedReader r(record, sizeof record);
    flags = r.u32();
    // Bytes past the flags were not read for a clean record, so the object keeps its present
    // values for them.
    if (!(flags & kSceneDirty)) return;
    scale = r.i16();
    for (int32_t& v : transform.m) v = static_cast<int32_t>(r.u32());
    idWord = r.u32();
    countdown = r.i16();
    playTicks = r.i16();
    startDelay = r.i16();
    heading = r.i16();
}

int32_t SceneObject::load(MemoryStream& stream) {
    uint8_t record[kSceneObjectRecordSize];
    if (readRecord(stream, record) != 0) return -1;
    applyRecord(record);
    return 0;
}

void SceneObject::reset() { flags &= ~kSceneDirty; }

int32_t SceneObject::setModel(int32_t) {
    reset();
    return 0;
}

void SceneObject::rotateX(int32_t angle) {
    flags |= kSceneDirty;
    rotateMatrixX(transform, angle);
}

void SceneObject::rotateY(int32_t angle) {
    flags |= kSceneDirty;
    rotateMatrixY(transform, angle);
}

void SceneObject::rotateZ(int32_t angle) {
    flags |= kSceneDirty;
    rotateMatrixZ(transform, angle);
}

void SceneObject::rotateBy(const Vec3& axis, int32_t angle) {
    Matrix rotation;
    matrixFromAxisAngle(rotation, axis, angle);
    flags |= kSceneDirty;
    multiplyMatrix(transform, rotation);
}
