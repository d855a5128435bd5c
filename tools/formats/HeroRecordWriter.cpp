/*
 * Writes a hero's saved state as one run of bytes with no tags or padding between fields.
 * heroSaveRecord passes once over a HeroRecord, and small helpers write the repeated shapes.
 * References, links, the bone list and the standing node vary in length, so a field's offset
 * depends on what precedes it, and the order of the writes is the format. heroAnchorBlock
 * separately builds 136 bytes that fit the record's anchor field.
 */
#include "tools/formats/HeroRecordWriter.h"

namespace {

template <size_t N>
void words(ByteWriter& w, const std::array<int32_t, N>& values) {
    for (int32_t v : values) w.i32(v);
}

// Takes 4 bytes for none and 8 otherwise; with list -1 the slot is dropped, whatever it holds.
void ref(ByteWriter& w, const HeroRecord::Ref& r) {
    w.i32(r.list);
    if (r.list != -1) w.i32(r.slot);
}

void link(ByteWriter& w, const HeroRecord::Link& l) {
    w.u8(l.flag);
    if (l.flag) ref(w, l.ref);
}

}  // namespace

Bytes heroSaveRecord(const HeroRecord& r) {
    ByteWriter w;
    w.u8(r.weapon);
    // A set boneCount changes this byte alone: the loop below still writes r.bones in full.
    w.u8(r.boneCount ? *r.boneCount : static_cast<uint32_t>(r.bones.size()));
    for (int32_t bone : r.bones) w.i32(bone);
    w.i32(r.healthFraction).i32(r.stateTimer);
    ref(w, r.heldObject);
    w.i32(r.heldBone);
    words(w, r.boneVector);
    words(w, r.handPosition);
    w.u8(r.secondBone).u8(r.recordHandMatrix).u8(r.animationFrozen);
    words(w, r.handMatrix);

    w.u8(r.standingNode ? 1 : 0);
    // Flag 0 leaves out both the bounds and nodeLastPosition, which shortens the record by 36
    // bytes.
    if (r.standingNode) {
        words(w, *r.standingNode);
        words(w, r.nodeLastPosition);
    }
    for (int32_t id : r.sequence) w.i32(id);
    w.i32(r.sequencePos).i32(r.pairedMove).u8(r.pairFollowUp);
    w.i32(r.wallHeading).i32(r.wallRunTop).i32(r.fallStartZ);
    w.i32(r.contextCountdown).i32(r.weaponDrawSync).i32(r.counterFrames).i32(r.carryStartFrame);
    w.i32(r.cameraHeadingOffset);
    w.u8(r.knifeThrowStyle).u8(r.knifeThrowRequest).u8(r.padOpposite);
    w.i32(r.ropeCountdown).i32(r.ropeActive).i32(r.bumpCooldown).i32(r.firstJumpBoostCountdown);
    w.u8(r.onGroundByte).u8(r.knockBackPending).u8(r.weaponDrawn);
    words(w, r.physPosition);
    words(w, r.position);
    words(w, r.velocity);
    words(w, r.acceleration);
    w.u8(r.previousState).u8(r.state);
    w.i32(r.facing).i32(r.heading).i32(r.targetHeading).i32(r.modeFlags);
    w.u8(r.areaFlag);
    words(w, r.itemCounts);
    w.i32(r.speedFactor).u8(r.trapAreaSlowed).i32(r.maxJumpChain);
    for (int16_t v : r.animationState) w.i16(v);
    w.u8(r.animationRootMotion);
    w.i32(r.variant);
    for (uint8_t b : r.anchor) w.u8(b);
    link(w, r.ropeAnchor);
    link(w, r.ownRopeAnchor);
    link(w, r.heldRope);
    ref(w, r.grappleTarget);
    ref(w, r.throwTarget);
    ref(w, r.carriedObject);
    ref(w, r.attacker);
    w.i32(r.turnCounter).i32(r.turnTimer).i32(r.ropeSwing).i32(r.spareWord);
    w.u8(r.padAgainstFacing).u8(r.stepDownRetries);
    words(w, r.safePosition);
    w.i32(r.safeHeading).i32(r.standJumpSpeed).i32(r.jumpChain).i32(r.jumpBoostCountdown);
    w.i32(r.runFrames).i32(r.walkFrames);
    return w.take();
}

std::array<uint8_t, 136> heroAnchorBlock(int32_t x, int32_t y, int32_t z, int32_t timer, int32_t script,
                                         uint32_t opaque, int32_t meshCount) {
    ByteWriter w;
    w.u32(opaque).i32(4).i32(0).u32(0x81000000u).u32(opaque);
    w.i32(x).i32(y).i32(z).i32(0).i32(0).i32(0);
    w.u32(opaque).i32(meshCount);
    w.i32(0).i32(0).i32(0).i32(-1).i32(-1);
    w.u32(opaque).u8(1).u8(0).u16(0);
    for (int i = 0; i < 6; i++) w.i32(0);
    w.i16(128).i16(7936);
    // Hundredths to 16.16: 150 gives 150 * 65536 / 100 = 98304, or 1.5. The product is formed
    // first in int32_t, so a coordinate must lie in -32768..32767.
    w.i32(x * 65536 / 100).i32(y * 65536 / 100).i32(z * 65536 / 100);
    w.i32(z + 8).i32(0).i32(timer).i32(script);
    std::array<uint8_t, 136> block{};
    const Bytes& b = w.bytes();
    // The writes above add up to exactly 136 bytes. If a field is added or removed, the double
    // bound keeps the copy inside both buffers.
    for (size_t i = 0; i < block.size() && i < b.size(); i++) block[i] = b[i];
    return block;
}
