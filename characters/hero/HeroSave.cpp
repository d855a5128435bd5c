// The hero's part of the checkpoint: HeroCharacterRecord (saveState,
// loadState) and the HeroSaveRecord around it (save, load).
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Prop.h"
#include "actors/objects/Rope.h"
#include "actors/objects/TimedEntity.h"
#include "characters/FlightReach.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/files/MemoryStream.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/GameSpeed.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int32_t kPairedMoveCount = 20;

// The lists a link may name, as masks of list numbers.
constexpr uint32_t listBit(int32_t list) { return 1u << list; }
constexpr uint32_t kAnyList = (1u << kEntityListCount) - 1;

SharedRuntime* runtime() { return gGame ? gGame->sharedRuntime : nullptr; }

void writeVec(MemoryStream& s, const Vec3& v) {
    for (int32_t w : {v.x, v.y, v.z}) s.writeI32(w);
}
void readVec(MemoryStream& s, Vec3& v) {
    for (int32_t* w : {&v.x, &v.y, &v.z}) *w = s.readI32();
}
void writeWords(MemoryStream& s, const int32_t* words, int32_t n) {
    for (int32_t i = 0; i < n; i++) s.writeI32(words[i]);
}
void readWords(MemoryStream& s, int32_t* words, int32_t n) {
    for (int32_t i = 0; i < n; i++) words[i] = s.readI32();
}
void writeU16(MemoryStream& s, int32_t v) { s.writeU16(static_cast<uint32_t>(v)); }

// A link that is a default of the hero's own (flag 0) or an EntityRef (flag 1).
void writeLink(MemoryStream& s, const Entity* link, const Entity* own) {
    if (link == own) {
        s.writeU8(0);
        return;
    }
    s.writeU8(1);
    writeEntityRef(s, link);
}
Entity* readLink(MemoryStream& s, const Level* level, uint32_t lists, Entity* own) {
    if (s.readU8() == 0) return own;
    return readEntityRef(s, level, lists);
}

// The anchor as a TimedEntity holds it, 136 bytes; the references of the
// running game are written as 0.
void writeAnchor(MemoryStream& s, const TimedEntity& a) {
    s.writeI32(0);
    s.writeI32(a.listIndex);
    s.writeI32(a.listSlot);
    s.writeI32(static_cast<int32_t>(a.flags));
    s.writeI32(0);
    for (int32_t w : {a.x, a.y, a.z, a.heading, a.onGround, a.classMask}) s.writeI32(w);
    s.writeI32(0);
    s.writeI32(a.meshCount);
    for (int32_t w : {a.navItem, a.navNextItem, a.navWaypoint, a.itemIndex, a.eventId}) s.writeI32(w);
    s.writeI32(0);
    s.writeU8(a.groundSnap);
    s.writeU8(a.markByte);
    writeU16(s, 0);
    writeVec(s, a.rootTotal);
    writeVec(s, a.rootSample);
    writeU16(s, a.fadeStep);
    writeU16(s, a.fadeLevel);
    writeVec(s, a.point);
    for (int32_t w : {a.groundZ, a.spare, a.timer, a.script}) s.writeI32(w);
}

// The opaque words, the mesh count and the anchor's place in the lists stay
// the anchor's own: a saved mesh count would walk an array it does not have.
void readAnchor(MemoryStream& s, TimedEntity& a) {
    s.skip(12);
    a.flags = static_cast<uint32_t>(s.readI32());
    s.skip(4);
    for (int32_t* w : {&a.x, &a.y, &a.z, &a.heading, &a.onGround, &a.classMask}) *w = s.readI32();
    s.skip(8);
    for (int32_t* w : {&a.navItem, &a.navNextItem, &a.navWaypoint, &a.itemIndex, &a.eventId}) *w = s.readI32();
    s.skip(4);
    a.groundSnap = s.readU8();
    a.markByte = s.readU8();
    s.skip(2);
    readVec(s, a.rootTotal);
    readVec(s, a.rootSample);
    a.fadeStep = s.readI16();
    a.fadeLevel = s.readI16();
    readVec(s, a.point);
    for (int32_t* w : {&a.groundZ, &a.spare, &a.timer, &a.script}) *w = s.readI32();
}

// The ranges a saved number is held to when read: what the game's own code
// makes of each, so that what later frames add, count down or multiply
// stays in 32 bits.
// A bone of the model lies within its 16-bit extent, in model units; the
// vector between two bones within twice that.
constexpr int32_t kBoneReach = 32767;
// The hook's anchor on a character is 80 units above its feet.
constexpr int64_t kAnchorRise = 80 * 65536 / 100;

int32_t reducedHeading(int32_t h) { return h & 4095; }

// A speed or an acceleration read back, held to the fastest he can go.
void readSpeeds(MemoryStream& s, int32_t* words) {
    for (int32_t i = 0; i < 3; i++) words[i] = std::clamp(s.readI32(), -kFastestSpeed, kFastestSpeed);
}

void clampVec(Vec3& v, int32_t reach) {
    for (int32_t* w : {&v.x, &v.y, &v.z}) *w = std::clamp(*w, -reach, reach);
}

// The hook's own anchor: where the line was last fixed (a point of the
// level, or a character 80 units above its feet, wherever it went), or the
// origin where it is made. Anywhere else it comes back to him (`at`, world
// units).
void holdAnchor(const Hero& h, TimedEntity& a, const Vec3& at) {
    a.heading = reducedHeading(a.heading);
    const LevelBounds own = h.reach(int64_t{kHeroHeight} + kAnchorRise);
    const LevelBounds character = npcReach(h.level ? h.level->collision : nullptr);
    const LevelBounds onCharacter = character.widened(0, character.minZ, 0, kAnchorRise)
                                        .openAcross(character.openFromZ, character.openToZ + kAnchorRise);
    const auto kept = [&](const Vec3& world, const Vec3& point) {
        const auto in = [&](const LevelBounds& b) {
            return (world == Vec3{} || b.holdsWorld(world)) && (point == Vec3{} || b.holds(point.x, point.y, point.z));
        };
        return in(own) || in(onCharacter);
    };
    if (kept(Vec3{a.x, a.y, a.z}, a.point)) return;
    a.x = at.x;
    a.y = at.y;
    a.z = at.z;
    a.point = worldToFixed(at);
}

}  // namespace

int32_t Hero::healthShare(int32_t value) const {
    // A maximum of 0 saves no fraction. A share past 32 bits, a health far
    // above a lowered maximum, saves as the largest rather than wrapping to
    // a negative one, which would read back as death.
    const int32_t maximum = maxHealth();
    const int64_t fraction = maximum > 0 ? (int64_t{value} << 16) / maximum : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(fraction, 0, INT32_MAX));
}

void Hero::saveState(MemoryStream& stream) {
    const int32_t n = attachmentBones ? attachmentCount : 0;
    stream.writeU8(weapon);
    stream.writeU8(static_cast<uint32_t>(n));
    writeWords(stream, attachmentBones, n);
    stream.writeI32(healthShare(health));
    stream.writeI32(stateTimer);
    writeEntityRef(stream, heldObject);
    stream.writeI32(heldBone);
    writeVec(stream, boneVector);
    writeVec(stream, handPosition);
    stream.writeU8(secondBone);
    const SharedRuntime* rt = runtime();
    stream.writeU8(rt ? rt->recordHandMatrix : 0);
    stream.writeU8(animationFrozen);
    const Matrix hand = rt ? rt->handMatrix : Matrix{};
    writeWords(stream, hand.m, 12);
}

void Hero::loadState(MemoryStream& stream) {
    const uint8_t item = stream.readU8();
    weapon = item <= kNoItem ? item : kNoItem;
    // A record of another attachment count fills the slots there are; a
    // bone the model lacks hides its attachment.
    const int32_t n = stream.readU8();
    const int32_t slots = attachmentBones ? std::min<int32_t>(attachmentCount, kHeroAttachmentSlots) : 0;
    for (int32_t i = 0; i < n; i++) {
        const int32_t bone = stream.readI32();
        if (i < slots) attachmentBones[i] = bone == kHiddenBone || boneInModel(bone) ? bone : kHiddenBone;
    }
    // The health comes back as the share of the maximum it was saved as, to
    // the nearest point (the saved share truncates): read at the maximum it
    // was written at, it is the very health. A share above the whole, saved
    // while a harder difficulty or a lower health level left him above a
    // lowered maximum, comes back at the maximum, as a fresh start would.
    const int64_t fraction = std::max(stream.readI32(), 0);
    const int64_t restored = (fraction * maxHealth() + 0x8000) >> 16;
    setHealth(static_cast<int32_t>(std::min<int64_t>(restored, INT32_MAX)));
    // His state timer's longest wait is the game over's; a state that leaves
    // when it runs out may leave it below 0, and the next that counts it
    // down without setting it lower still.
    stateTimer = std::clamp(stream.readI32(), -kLongestFrameCount, kGameOverWait);
    heldObject = readEntityRef(stream, level, listBit(kListProps));
    heldBone = stream.readI32();
    readVec(stream, boneVector);
    readVec(stream, handPosition);
    clampVec(boneVector, 2 * kBoneReach);
    clampVec(handPosition, kBoneReach);
    secondBone = stream.readU8();
    const uint8_t record = stream.readU8();
    animationFrozen = stream.readU8();
    Matrix hand{};
    readWords(stream, hand.m, 12);
    if (SharedRuntime* rt = runtime()) {
        rt->recordHandMatrix = record;
        rt->handMatrix = hand;
    }
}

namespace {

// Where he stands or hangs, past the geometry: every platform's box along
// its paths, every prop's box stacked on the highest top, and under each
// rope and hook anchor as far as its swing carries his hands (his feet a
// height lower), with the segment count of the longest rope he can hang on.
struct Footing {
    LevelBounds bounds;
    int32_t longestRope = 0;
};

template <class T, class F>
void eachOf(const Level& level, int32_t list, F&& f) {
    for (int32_t i = 0; level.lists[list] && i < level.listCounts[list]; i++)
        if (const T* e = static_cast<const T*>(level.lists[list][i])) f(*e);
}

Footing footingOf(const Level* level) {
    Footing f{levelBounds(level ? level->collision : nullptr)};
    if (!level) return f;
    LevelBounds& b = f.bounds;
    eachOf<MovingPlatform>(*level, kListPlatforms, [&](const MovingPlatform& p) {
        const LevelBounds r = p.boxReach();
        b = takenIn(b, r.minX, r.maxX, r.minY, r.maxY, r.minZ, r.maxZ);
    });
    // A prop comes to rest on the ground, which may be another prop's box.
    int64_t stacked = 0;
    eachOf<Prop>(*level, kListProps, [&](const Prop& p) {
        if (p.classMask & kPropBoxKinds)
            stacked += std::max<int64_t>(0, (int64_t{p.localBox[5]} - p.localBox[4]) * 65536 / 100);
    });
    if (b.bounded) b.maxZ += stacked;
    const auto hangUnder = [&](const Vec3& anchor, int32_t segments) {
        // The hands hang at most two segments short of the end.
        const int64_t swing = int64_t{std::max(segments - 2, 0)} * kRopeLaidSegment;
        b = takenIn(b, anchor.x - swing, anchor.x + swing, anchor.y - swing, anchor.y + swing,
                    anchor.z - swing - kHeroHeight, anchor.z + swing - kHeroHeight);
        f.longestRope = std::max(f.longestRope, segments);
    };
    eachOf<Rope>(*level, kListRopes, [&](const Rope& r) { hangUnder(r.anchor, r.segmentCount); });
    eachOf<TimedEntity>(*level, kListTimedEntities, [&](const TimedEntity& a) { hangUnder(a.point, kHookRopeSegments); });
    return f;
}

}  // namespace

LevelBounds Hero::reach(int64_t room) const {
    // His speeds are products of his speed factor, his launches grow with
    // his chain limit. A trap area lowers the factor also while he flies
    // over it, so the reach takes at least the factor outside them.
    const int64_t factor = std::max<int64_t>(std::llabs(int64_t{speedFactor}), kNormalSpeedFactor);
    const int32_t chain = std::max(maxJumpChain, kStartJumpChain);
    const Footing footing = footingOf(level);
    // A jump off a rope adds the swing's push at its fastest, up and along
    // his heading, from the hands as far down the longest rope as he hangs.
    const int64_t swingPush =
        footing.longestRope > 2 ? 4096 * ropeSwingPush(footing.longestRope - 2, kRopeMostSwing) : 0;
    FlightLimits f;
    // His fastest launch, and what a held key adds to it at once.
    f.rise = std::max<int64_t>({cm(kFastJumpLaunchCm + kChainLaunchStepCm * chain), cm(kWallJumpLaunchCm),
                                cm(kRopeJumpLaunchCm) + swingPush}) +
             kJumpHold;
    // A held key takes off his gravity while he rises (his update puts the
    // normal speed back before a jump moves him); the kill move's slow
    // motion halves the pull of a fall. Its stills, at a step of 0, hold
    // him where he is.
    const int32_t slowStep = static_cast<int32_t>(int64_t{kSlowMotionPercent} * 65536 / 100);
    f.pull = std::min<int64_t>(-int64_t{kHeroGravity} - 2 * kJumpHold, mulFixed(-kHeroGravity, slowStep));
    // The cap of his speed in the air, and over it a shove's push in the
    // frame that adds it. A take-off's push passes the cap for its first
    // frame only, which the ticks the least pull counts more than cover;
    // the swing's push on a jump off a rope may pass it by more.
    f.drift = factor * kWidestSpeedCap + kShovePush;
    if (swingPush > 0) f.leap = cm(kRopeJumpForwardCm) + swingPush;
    f.room = room;
    // As deep as his climbs put him under a top.
    f.below = kDropBesideBeam;
    return flightReach(footing.bounds, f);
}

int32_t heldCameraHeadingOffset(int32_t offset) { return offset == 4096 ? offset : offset & 4095; }

int32_t Hero::save(MemoryStream& stream) {
    saveState(stream);
    stream.writeU8(standingNode ? 1 : 0);
    if (standingNode) {
        const CollisionBox& b = *standingNode;
        for (int32_t w : {b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ}) stream.writeI32(w);
        writeVec(stream, nodeLastPosition);
    }
    writeWords(stream, sequence, 4);
    stream.writeI32(sequencePos);
    stream.writeI32(pairedMove);
    stream.writeU8(pairFollowUp);
    for (int32_t w : {wallHeading, wallRunTop, fallStartZ}) stream.writeI32(w);
    for (int32_t w : {contextCountdown, weaponDrawSync, counterFrames, carryStartFrame, cameraHeadingOffset})
        stream.writeI32(w);
    for (uint8_t b : {knifeThrowStyle, knifeThrowRequest, padOpposite}) stream.writeU8(b);
    for (int32_t w : {ropeCountdown, ropeActive, bumpCooldown, jumpBoostCountdown}) stream.writeI32(w);
    for (uint8_t b : {onGroundByte, knockBackPending, weaponDrawn}) stream.writeU8(b);
    writeVec(stream, physPosition);
    for (int32_t w : {x, y, z}) stream.writeI32(w);
    writeWords(stream, velocity, 3);
    writeWords(stream, acceleration, 3);
    stream.writeU8(static_cast<uint32_t>(previousState));
    stream.writeU8(static_cast<uint32_t>(state));
    for (int32_t w : {facing, heading, targetHeading, static_cast<int32_t>(modeFlags)}) stream.writeI32(w);
    stream.writeU8(areaFlag);
    writeWords(stream, itemCounts, kHeroItemCount);
    stream.writeI32(speedFactor);
    stream.writeU8(trapAreaSlowed);
    stream.writeI32(maxJumpChain);
    if (animation) {
        animation->writeState(stream);
    } else {
        const uint8_t none[kAnimationStateRecordSize] = {};
        stream.write(none, kAnimationStateRecordSize);
    }
    stream.writeI32(variant);
    writeAnchor(stream, grappleAnchor);
    writeLink(stream, ropeAnchor, &grappleAnchor);
    writeLink(stream, grapplingRope ? grapplingRope->anchorObject : &grappleAnchor, &grappleAnchor);
    writeLink(stream, heldRope, grapplingRope);
    writeEntityRef(stream, grappleTarget);
    writeEntityRef(stream, throwTarget);
    writeEntityRef(stream, carriedObject);
    writeEntityRef(stream, attacker);
    for (int32_t w : {turnCounter, turnTimer, ropeSwing, spareWord}) stream.writeI32(w);
    stream.writeU8(padAgainstFacing);
    stream.writeU8(stepDownRetries);
    writeVec(stream, safePosition);
    for (int32_t w : {safeHeading, standJumpSpeed, jumpChain, jumpBoostCountdown}) stream.writeI32(w);
    stream.writeI32(runFrames);
    stream.writeI32(walkFrames);
    return 1;
}

void Hero::findSavedStandingNode() {
    standingNode = nullptr;
    if (!savedNodeHeld) return;
    // The box is found again by its bounds, wherever it stands in the list;
    // its corner is where it stands now, so that the first frame moves him
    // only by what the box moves from here on.
    if (level && level->collision) standingNode = level->collision->findBoxByBounds(savedNodeBounds);
    if (standingNode) nodeLastPosition = Vec3{standingNode->minX, standingNode->minY, standingNode->minZ};
}

int32_t Hero::load(MemoryStream& stream) {
    loadState(stream);
    savedNodeHeld = stream.readU8() != 0 ? 1 : 0;
    if (savedNodeHeld) {
        AxisBox& bounds = savedNodeBounds;
        for (int32_t* w : {&bounds.minX, &bounds.maxX, &bounds.minY, &bounds.maxY, &bounds.minZ, &bounds.maxZ})
            *w = stream.readI32();
        readVec(stream, nodeLastPosition);
    }
    findSavedStandingNode();
    readWords(stream, sequence, 4);
    sequencePos = std::clamp(stream.readI32(), 0, 3);
    pairedMove = stream.readI32();
    if (pairedMove < 0 || pairedMove >= kPairedMoveCount) pairedMove = 0;
    pairFollowUp = stream.readU8();
    for (int32_t* w : {&wallHeading, &wallRunTop, &fallStartZ}) *w = stream.readI32();
    wallHeading = reducedHeading(wallHeading);
    for (int32_t* w : {&contextCountdown, &weaponDrawSync, &counterFrames, &carryStartFrame, &cameraHeadingOffset})
        *w = stream.readI32();
    contextCountdown = std::clamp(contextCountdown, 0, kPushCountdown);
    counterFrames = std::clamp(counterFrames, 0, kLongestFrameCount);
    cameraHeadingOffset = heldCameraHeadingOffset(cameraHeadingOffset);
    for (uint8_t* b : {&knifeThrowStyle, &knifeThrowRequest, &padOpposite}) *b = stream.readU8();
    for (int32_t* w : {&ropeCountdown, &ropeActive, &bumpCooldown, &jumpBoostCountdown}) *w = stream.readI32();
    ropeCountdown = std::clamp(ropeCountdown, 0, kHookLineFrames);
    bumpCooldown = std::clamp(bumpCooldown, 0, kBumpedCooldown);
    for (uint8_t* b : {&onGroundByte, &knockBackPending, &weaponDrawn}) *b = stream.readU8();
    readVec(stream, physPosition);
    for (int32_t* w : {&x, &y, &z}) *w = stream.readI32();
    // Numbers are held to what the game itself makes of them: speeds to
    // the widest cap, headings to a turn, the speed factor to what a
    // script can set.
    readSpeeds(stream, velocity);
    readSpeeds(stream, acceleration);
    previousState = stream.readU8();
    state = stream.readU8();
    for (int32_t* w : {&facing, &heading, &targetHeading}) *w = reducedHeading(stream.readI32());
    modeFlags = static_cast<uint32_t>(stream.readI32());
    areaFlag = stream.readU8();
    readWords(stream, itemCounts, kHeroItemCount);
    speedFactor = std::clamp(stream.readI32(), kLowestSpeedFactor, kHighestSpeedFactor);
    trapAreaSlowed = stream.readU8();
    // What a script can set, a 16-bit argument.
    maxJumpChain = std::clamp<int32_t>(stream.readI32(), INT16_MIN, INT16_MAX);
    if (animation) animation->readState(stream);
    else stream.skip(kAnimationStateRecordSize);

    // A look outside the table is refused: he keeps his own.
    const int32_t savedVariant = stream.readI32();
    if (const CharacterVariant* row = characterVariant(savedVariant)) {
        variant = savedVariant;
        // His own look draws his body alone, part 0.
        const int32_t end = variant == 0 ? 1 : row->firstPart + row->partCount;
        endDrawnPart = static_cast<uint8_t>(std::clamp(end, 0, std::min(meshCount, 255)));
        firstDrawnPart = static_cast<uint8_t>(std::clamp(row->firstPart, 0, int32_t{endDrawnPart}));
        applyVariantTexture();
    }

    readAnchor(stream, grappleAnchor);
    holdAnchor(*this, grappleAnchor, Vec3{x, y, z});
    ropeAnchor = readLink(stream, level, kAnyList, &grappleAnchor);
    Entity* ownAnchor = readLink(stream, level, kAnyList, &grappleAnchor);
    if (grapplingRope) grapplingRope->anchorObject = ownAnchor;
    heldRope = static_cast<Rope*>(readLink(stream, level, listBit(kListRopes), grapplingRope));
    grappleTarget = readEntityRef(stream, level, kAnyList);
    throwTarget = static_cast<Character*>(readEntityRef(stream, level, listBit(kListNpcs)));
    // The loot action carries a static obstacle.
    carriedObject = readEntityRef(stream, level, listBit(kListProps) | listBit(kListStaticObstacles));
    attacker = readEntityRef(stream, level, listBit(kListNpcs) | listBit(kListPendulums));
    for (int32_t* w : {&turnCounter, &turnTimer, &ropeSwing, &spareWord}) *w = stream.readI32();
    turnTimer = std::clamp(turnTimer, -1, kClimbCatchUpFrames);
    padAgainstFacing = stream.readU8();
    stepDownRetries = stream.readU8();
    // The last point where he stood free: in the level, or his spawn point
    // until his first free frame; anywhere else, where he is.
    readVec(stream, safePosition);
    const LevelBounds bounds = reach(kHeroHeight);
    if (safePosition != kHeroSpawnPoint && !bounds.holds(safePosition.x, safePosition.y, safePosition.z))
        safePosition = physPosition;
    // jumpBoostCountdown is stored twice; this second one stays.
    for (int32_t* w : {&safeHeading, &standJumpSpeed, &jumpChain, &jumpBoostCountdown}) *w = stream.readI32();
    safeHeading = reducedHeading(safeHeading);
    standJumpSpeed = std::clamp(standJumpSpeed, -kFastestSpeed, kFastestSpeed);
    // A chain counts past the most a script allows by one before it ends.
    jumpChain = std::clamp<int32_t>(jumpChain, -1, INT16_MAX + 1);
    jumpBoostCountdown = std::clamp(jumpBoostCountdown, 0, kJumpBoostFrames);
    runFrames = std::clamp(stream.readI32(), 0, kLongestFrameCount);
    walkFrames = std::clamp(stream.readI32(), 0, kLongestFrameCount);
    // A hero outside the level would fall for ever: the record is refused.
    const bool inside = bounds.holds(physPosition.x, physPosition.y, physPosition.z) && bounds.holdsWorld(Vec3{x, y, z});
    return stream.failed() || !inside ? 0 : 1;
}
