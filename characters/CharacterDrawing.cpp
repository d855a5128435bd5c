// The character's drawing: the body by its variant with the shadow, the
// overhead icon, the attachments and the held object, the on-screen tests
// and the hit effects taken from the current pose.
#include "characters/Character.h"

#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"

#include <algorithm>

namespace {

constexpr uint32_t kDrawHeroBody = 0x8000000;
// Attachments and held objects are drawn at eight times the body's scale.
constexpr int32_t kAttachmentScale = 2048;
// Held-object classes: hung at the hand, carried as a crate, bombs and
// fireballs in the hand.
constexpr int32_t kHeldAtHand = 0x10;
// Two class bits tested with &, so an object carrying either one counts as a crate.
constexpr int32_t kCarriedCrate = 0x81;
constexpr int32_t kHeldThrowable = 0x2000 | 0x4000;
// The shadow leans away from a camera more than this high above the feet.
constexpr int64_t kShadowLean = 15;
constexpr int32_t kShadowLift = 15;
constexpr int32_t kFixedMarkerIcon = 8;
// Bones whose midpoint a hit effect marks.
constexpr int32_t kHitBoneA = 1;
constexpr int32_t kHitBoneB = 6;

SharedRuntime* sharedRuntime() { return gGame ? gGame->sharedRuntime : nullptr; }

void drawParts(Renderer& renderer, const Entity& object, int32_t count, uint32_t word, int32_t cull) {
    for (int32_t i = 0; i < count; i++)
        if (object.meshes[i]) object.meshes[i]->draw(renderer, word, cull, 0);
}

}  // namespace

// Computes the pose first, so the matrix belongs to the player's current time. Without a player
// neither output is written, and callers rely on the zeros they put there beforehand.
bool Character::boneMatrix(int32_t bone, Matrix& out, Vec3& translation) {
    if (!animation) return false;
    animation->computePose();
    BoneMatrix b{};
    animation->tagLocalMatrix(b, 0, bone, 8);
    // Bone matrices hold 0x4000 as 1.0.
    for (int i = 0; i < 9; i++) out.m[i] = b.m[i] >> 2;
    // The renderer's form keeps translations in sixteenths of a unit: a raw 4096 becomes 256 here,
    // and callers shift the raw value by 8 to get the same 16 whole units.
    for (int j = 0; j < 3; j++) out.m[9 + j] = b.m[9 + j] >> 4;
    translation = Vec3{b.m[9], b.m[10], b.m[11]};
    return true;
}

// Writes a zero vector when there is no player, so a caller that ignores the answer works from the
// character's origin.
bool Character::boneTranslation(int32_t bone, Vec3& out) {
    Matrix unused;
    Vec3 t{};
    const bool found = boneMatrix(bone, unused, t);
    out = Vec3{t.x >> 8, t.y >> 8, t.z >> 8};
    return found;
}

void Character::updateBoneVector() {
    Matrix unused;
    Vec3 held{}, second{};
    boneMatrix(heldBone, unused, held);
    boneMatrix(secondBone, unused, second);
    // The difference is taken before the shift, so the fraction is dropped once rather than once
    // per bone.
    boneVector = Vec3{(second.x - held.x) >> 8, (second.y - held.y) >> 8, (second.z - held.z) >> 8};
}

void Character::render(Renderer& renderer) {
    if (!(flags & kEntityVisible)) return;
    // The icon and the shadow carry their own world positions, so they are drawn before the body's
    // placement goes on the matrix stack.
    placeOverheadIcon(renderer);
    placeEffect(renderer);
    drawShadow(renderer);

    pushPlacement(renderer);
    uint32_t word = kDrawCullBackFaces | kDrawTint;
    if (listIndex == kListHero) word |= kDrawHeroBody;
    if (fadeLevel != kFadeOpaque) {
        // The top bits of fadeLevel become a transparency from 0 to 31: a level of 4096 gives 31 -
        // 16 = 15. This draw uses the level as it stood before the step below.
        word |= static_cast<uint32_t>(31 - ((fadeLevel >> 8) & 31)) << kDrawTransparencyShift;
        // A fade-in advances once per call that gets this far, so it waits while the character is
        // not visible. The sum is formed in 32 bits and capped before it goes back into 16.
        if (fadeStep > 0) {
            const int32_t raised = fadeLevel + fadeStep;
            fadeLevel = static_cast<int16_t>(std::min<int32_t>(raised, kFadeOpaque));
            if (raised >= kFadeOpaque) fadeStep = 0;
        }
    }
    const CharacterVariant* row = characterVariant(variant);
    if (row && meshCount > 0 && meshes[0]) meshes[0]->materialFilter = static_cast<uint8_t>(row->materialFilter);

    // A size factor of 32 scales the body by 32 / 256, an eighth. Attachments are drawn inside
    // this matrix at 2048 / 256, so on a normal-sized body the two cancel and they keep their own
    // size.
    scaleMatrixUniform(renderer.pushMatrix(), sizeFactor);
    // The drawn range never passes the parts this body has.
    const int32_t end = std::min<int32_t>(endDrawnPart, meshCount);
    for (int32_t i = firstDrawnPart; i < end; i++) {
        MeshInstance* part = meshes[i];
        if (!part) continue;
        if (level) {
            part->tintRed = level->lightColour[0];
            part->tintGreen = level->lightColour[1];
            part->tintBlue = level->lightColour[2];
        }
        part->sphereScale = static_cast<int16_t>(sizeFactor);
        part->draw(renderer, word, 0, 0);
    }
    // A set secondBone asks for one measurement and is cleared once served. It comes before the
    // held object because drawCarriedCrate uses the resulting boneVector.
    if (secondBone != kNoSecondBone) {
        updateBoneVector();
        secondBone = kNoSecondBone;
    }
    // Attachments pass false for the hand, so they leave handPosition to the held object.
    for (int32_t s = 0; attachments && s < attachmentCount; s++) drawAtBone(renderer, attachments[s], attachmentBones[s], false);
    if (heldObject) {
        const int32_t kind = heldObject->classMask;
        // The first matching class decides how the object is drawn; one that matches none of the
        // three stays undrawn.
        if (kind & kHeldAtHand) drawAtBone(renderer, heldObject, heldBone, true);
        else if (kind & kCarriedCrate) drawCarriedCrate(renderer);
        else if (kind & kHeldThrowable) drawAtBone(renderer, heldObject, heldBone, true);
    }
    renderer.popMatrix();
    renderer.popMatrix();
}

void Character::drawShadow(Renderer& renderer) {
    ModelObject* shadow = level ? level->shadowModel : nullptr;
    if (!shadow) return;
    const Camera* camera = renderer.camera ? renderer.camera : level->camera;
    // With no camera the eye falls on the character itself, which makes the height difference 0
    // and leaves the shadow without any shift.
    const Vec3 eye = camera ? camera->position() : Vec3{x, y, z};
    const int64_t d = static_cast<int64_t>(eye.z) - z;
    int64_t ox = 0, oy = 0;
    // The shadow is lifted by 15, so it is shifted to the point at that height on the line from
    // the feet to the eye. An eye 300 above and 200 along x shifts it by 200 * 15 / 300 = 10. The
    // height test also keeps the divisor above zero.
    if (d > kShadowLean) {
        ox = (static_cast<int64_t>(eye.x) - x) * kShadowLean / d;
        oy = (static_cast<int64_t>(eye.y) - y) * kShadowLean / d;
    }
    // The anchor stays put while the character is in the air, so the shadow remains where the
    // ground was last touched.
    if (onGround) shadowAnchor = Vec3{x, y, z};
    shadow->scale = 256;
    shadow->flags |= kSceneDirty;
    shadow->transform.m[9] = toSixteenths(static_cast<int32_t>(shadowAnchor.x + ox));
    shadow->transform.m[10] = toSixteenths(static_cast<int32_t>(shadowAnchor.y + oy));
    shadow->transform.m[11] = toSixteenths(shadowAnchor.z + kShadowLift);
    // Once the feet are below the anchor, the shadow would hang above the character, so it is not
    // drawn.
    if (shadowAnchor.z > z) return;
    shadow->draw(renderer, kDrawCullBackFaces, 0, 0);
    shadow->reset();
}

// Relies on the body's placement and size being on the matrix stack already, as render leaves
// them. An empty slot, a hidden bone or a missing player draws nothing.
void Character::drawAtBone(Renderer& renderer, Entity* object, int32_t bone, bool hand) {
    if (!object || bone == kHiddenBone) return;
    Matrix local;
    Vec3 t{};
    if (!boneMatrix(bone, local, t)) return;
    if (hand) handPosition = Vec3{t.x >> 8, t.y >> 8, t.z >> 8};
    SharedRuntime* rt = sharedRuntime();
    // Rebuilds as a world matrix the same chain the stack gives the drawn object, so a change to
    // the scaling has to be made in both places. A held object is drawn after the attachments, so
    // its matrix is the one that remains.
    if (rt && rt->recordHandMatrix) {
        Matrix& world = buildWorldMatrix(rt->handMatrix);
        scaleMatrixUniform(world, sizeFactor);
        scaleMatrixUniform(world, kAttachmentScale);
        multiplyMatrix(world, local);
    }
    Matrix& m = renderer.pushMatrix();
    scaleMatrixUniform(m, kAttachmentScale);
    multiplyMatrix(m, local);
    drawParts(renderer, *object, object->meshCount, kDrawCullBackFaces, 1);
    renderer.popMatrix();
}

// Only the bone's position is used, so the crate does not turn with the hand.
void Character::drawCarriedCrate(Renderer& renderer) {
    Matrix unused;
    Vec3 t{};
    if (!boneMatrix(heldBone, unused, t)) return;
    handPosition = Vec3{t.x >> 8, t.y >> 8, t.z >> 8};
    Matrix& m = renderer.pushMatrix();
    scaleMatrixUniform(m, kAttachmentScale);
    // Hand plus boneVector is where the second bone lay relative to the hand when last measured: a
    // hand at 10, 0, 40 with a vector of 0, 6, 2 puts the crate at 10, 6, 42. The vector stays
    // fixed between measurements while the hand follows the pose.
    translateMatrix(m, boneVector.x + handPosition.x, boneVector.y + handPosition.y, boneVector.z + handPosition.z);
    // A carrier of crate class (the hero always) shows only the crate's first part.
    const int32_t count = classMask & kCarriedCrate ? std::min(heldObject->meshCount, 1) : heldObject->meshCount;
    drawParts(renderer, *heldObject, count, kDrawCullBackFaces, 1);
    renderer.popMatrix();
}

void Character::debugDraw(Renderer& renderer) {
    pushPlacement(renderer);
    scaleMatrixUniform(renderer.pushMatrix(), sizeFactor);
    if (animation) {
        int32_t min[3], max[3];
        animation->currentBox(0, min, max);
        debugDrawBox(renderer, min[0], min[1], min[2], max[0], max[1], max[2]);
    }
    renderer.popMatrix();
    renderer.popMatrix();
}

bool Character::isOnScreen(Renderer& renderer) {
    // Without a player there is no box to test, so the character counts as seen.
    if (!animation) return true;
    pushPlacement(renderer);
    // The box is in model units and needs the same placement and size as the body in render. Both
    // matrices are popped before the result is returned.
    scaleMatrixUniform(renderer.pushMatrix(), sizeFactor);
    int32_t min[3], max[3];
    animation->currentBox(0, min, max);
    const bool seen = isBoxOnScreen(renderer, min, max);
    renderer.popMatrix();
    renderer.popMatrix();
    return seen;
}

bool Character::isBoxOnScreen(Renderer& renderer, const int32_t min[3], const int32_t max[3]) {
    for (int32_t i = 0; i < 8; i++) {
        int32_t sx, sy;
        // The three bits of i pick the corner: 5 takes max x, min y and max z. One corner in view
        // is enough.
        if (projectInView(renderer, i & 1 ? max[0] : min[0], i & 2 ? max[1] : min[1], i & 4 ? max[2] : min[2], sx, sy))
            return true;
    }
    return false;
}

ModelObject* Character::iconObject() const {
    if (!level || overheadIcon <= 0 || overheadIcon >= kOverheadIconCount) return nullptr;
    return level->overheadIcons[overheadIcon];
}

void Character::tickOverheadIcon() {
    // An icon whose countdown is already 0 does not expire here; it stays until something else
    // changes it.
    if (overheadIcon == 0 || iconCountdown == 0 || overheadIcon == kFixedMarkerIcon) return;
    iconCountdown = static_cast<int16_t>(iconCountdown - 1);
    if (iconCountdown == 0) {
        overheadIcon = 0;
        return;
    }
    // Without the level's icon the countdown alone runs.
    ModelObject* icon = iconObject();
    AnimationPlayer* player = icon ? icon->animationPlayer() : nullptr;
    if (!player) return;
    const int32_t last = player->lastFrameTime() / 1024;
    // The icon's animation plays forward, holds, then runs back before it vanishes. With a last
    // frame of 10, the frame climbs to 9 while the countdown is above 10, then drops by one a tick
    // and is back at 0 when the countdown reaches 2.
    if (iconCountdown > last) {
        if (iconFrame < last - 1) iconFrame = static_cast<int16_t>(iconFrame + 1);
    } else if (iconFrame > 0) {
        iconFrame = static_cast<int16_t>(iconFrame - 1);
    }
}

// The icon object belongs to the level and is looked up by icon number, so its position and
// animation time are set afresh before each draw.
void Character::placeOverheadIcon(Renderer& renderer) {
    ModelObject* icon = iconObject();
    if (!icon) return;
    icon->transform.m[9] = toSixteenths(x);
    icon->transform.m[10] = toSixteenths(y);
    // The height follows the body: size 32 puts the icon 180 + 10 = 190 above the feet, size 16
    // puts it at 100.
    icon->transform.m[11] = toSixteenths(static_cast<int32_t>(z + static_cast<int64_t>(sizeFactor) * 180 / 32 + 10));
    icon->flags |= kSceneDirty;
    if (overheadIcon != kFixedMarkerIcon) {
        icon->scale = 256;
        if (AnimationPlayer* player = icon->animationPlayer()) player->time = iconFrame * 1024;
    }
    icon->draw(renderer, kDrawCullBackFaces, 0, 0);
}

void Character::spawnHitEffect(Vec3* points, uint8_t* frames) {
    int32_t slot = 0;
    while (slot < kHitEffectSlots && frames[slot] != 0) slot++;
    if (slot == kHitEffectSlots) return;
    Vec3 a{}, b{};
    boneTranslation(kHitBoneA, a);
    boneTranslation(kHitBoneB, b);
    const int64_t c = cosFixed(heading), s = sinFixed(heading);
    auto turnedX = [&](const Vec3& v) { return (c * v.x - s * v.y + 2048) >> 12; };
    auto turnedY = [&](const Vec3& v) { return (s * v.x + c * v.y + 2048) >> 12; };
    // Doubling the position before the halving yields the position plus the mean of both offsets:
    // offsets 10 and 20 at x = 100 give 230 >> 1 = 115.
    points[slot].x = static_cast<int32_t>((turnedX(a) + turnedX(b) + 2 * static_cast<int64_t>(x)) >> 1);
    points[slot].y = static_cast<int32_t>((turnedY(a) + turnedY(b) + 2 * static_cast<int64_t>(y)) >> 1);
    points[slot].z = static_cast<int32_t>((static_cast<int64_t>(a.z) + b.z + 2 * static_cast<int64_t>(z)) >> 1);
    // A frame of 1 claims the slot, so the next search passes over it.
    frames[slot] = 1;
}

void Character::spawnHitEffectA() {
    if (level) spawnHitEffect(level->hitEffectPointsA, level->hitEffectFramesA);
}

void Character::spawnHitEffectB() {
    if (level) spawnHitEffect(level->hitEffectPointsB, level->hitEffectFramesB);
}
