/*
 * Turns an NpcRecord into one untagged byte stream, so the layout depends on values written
 * earlier in it. The flags word decides whether anything follows, and the state byte, the
 * controller kind and a target list of -1 decide which later blocks are present. Values are not
 * checked against one another, which lets a caller compose inconsistent records.
 */
#include "tools/formats/NpcRecordWriter.h"

namespace {

constexpr uint32_t kLive = 0x80000000u;
constexpr uint8_t kKnockedDown = 20;
constexpr uint8_t kThrow = 37;
constexpr uint8_t kArcherShot = 56;
constexpr uint8_t kClimbBox = 34;
constexpr uint8_t kPatrol = 1;

template <size_t N>
void words(ByteWriter& w, const std::array<int32_t, N>& values) {
    for (int32_t v : values) w.i32(v);
}

}  // namespace

Bytes npcSaveRecord(const NpcRecord& r) {
    ByteWriter w;
    w.u32(r.flags);
    if (!(r.flags & kLive)) return w.take();
    w.i32(r.type).i32(r.variant);
    w.append(characterSaveRecord(r.character));
    w.u8(r.prefersRunning).i32(r.healthEventPercent).i32(r.eventScript).i32(r.noticeScript);
    w.u8(r.hearingRule).u8(r.awareness).u8(r.alwaysAlarmed).u8(r.noisy).u8(r.calm);
    w.u16(r.unseenTicks).u16(r.suspicion).i32(r.areaItemId);
    words(w, r.position);
    words(w, r.velocity);
    words(w, r.acceleration);
    w.i32(r.heading).u8(r.state);
    // The state has to be written before this block, since only its value tells a reader that
    // these five bytes follow.
    if (r.state == kKnockedDown) w.i32(r.knockSpeed).u8(r.knockSlide);
    words(w, r.navigation);
    w.i16(r.fadeStep).i16(r.fadeLevel).i32(r.behaviourMode).u8(r.markByte);
    for (int16_t v : r.animationState) w.i16(v);
    w.u8(r.animationRootMotion);
    w.u8(r.controllerKind);
    if (r.controllerKind == kPatrol) w.i32(r.patrolWatchTimer).u8(r.patrolMode).u8(r.patrolStepDown).u8(r.patrolJump);
    if (r.state == kThrow || r.state == kArcherShot) {
        w.u8(r.shotReleased);
        words(w, r.aimPoint);
        w.i32(r.aimTarget.list);
        // With a list of -1 the shot block takes 17 bytes instead of 21.
        if (r.aimTarget.list != -1) w.i32(r.aimTarget.slot);
    }
    // An override changes only this byte, not the ids below: a count of 5 over two ids makes a
    // reader take moveTarget bytes for ids.
    w.u8(r.queueCount ? *r.queueCount : static_cast<uint32_t>(r.queue.size()));
    for (uint16_t id : r.queue) w.u16(id);
    words(w, r.moveTarget);
    w.i32(r.sizeFactor).i32(r.scriptIndex);
    if (r.state == kClimbBox) words(w, r.ledgeBox);
    return w.take();
}
