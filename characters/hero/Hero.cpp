/*
 * Gives the hero his body: spawning with rope, sword trail and attachment slots, the boxes that
 * decide where he fits, and the choice and speed of his animations. Collision works in 16.16
 * metres around physPosition, while x, y, z and drawing use world units, so values cross over
 * through worldToFixed and fixedToWorld. State and current animation feed back into collision,
 * since crouching and wall side steps change the box canStandAt tests. The sword has two records:
 * weaponDrawn steers animations and fight mode, the attachment slots hold what is shown, and
 * changing one does not change the other.
 */
#include "characters/hero/Hero.h"

#include "actors/objects/Prop.h"
#include "actors/objects/Rope.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/Renderer.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

namespace {

// The step used when there is no shared runtime, and the only one at which speedFactor counts.
constexpr int32_t kNormalTimeStep = 1706;
constexpr int32_t kSwordSlots = 4;
// The sword trail: ten segments of texture 45 that last one tick and fade from 31 to 511.
constexpr int32_t kTrailSegments = 10;
constexpr int32_t kTrailTexture = 45;
constexpr int32_t kTrailDuration = 1;
constexpr int32_t kTrailFadeStart = 31;
constexpr int32_t kTrailFadeEnd = 511;
// Body box, 16.16 metres around the feet.
constexpr int32_t kBodyHalfWidth = 0x4000;
// The box starts 0.48 m above the feet, so geometry lower than that does not block him.
constexpr int32_t kBodyBottom = 31457;
constexpr int32_t kCrouchTop = 73400;
// Moves the cut side 0.09 m past the body's centre line, which leaves a box 0.16 m wide instead of
// 0.5 m.
constexpr int32_t kWallCut = 5899;
// Steeper than 15 degrees: the normal's z below cos 15.
constexpr int32_t kSteepNormalZ = 63301;
// sin 5 degrees: a smaller normal component counts as flat.
constexpr int32_t kFlatNormal = 5711;

const Progress* progress() { return gGame ? gGame->progress : nullptr; }
SharedRuntime* runtime() { return gGame ? gGame->sharedRuntime : nullptr; }

// The weapon upgrade indexes the sword slots.
int32_t weaponUpgrade() {
    const Progress* p = progress();
    // The clamp keeps the upgrade within the four sword slots, as callers add it to kSwordSlot
    // unchecked.
    return p ? std::clamp<int32_t>(p->weaponUpgrade, 0, 3) : 0;
}

// The level's collision world, when a level with one is loaded.
CollisionWorld* levelCollision() { return gGame && gGame->level ? gGame->level->collision : nullptr; }

}  // namespace

// Either bit of the mask is enough. The carrying code relies on this test before it casts an
// entity to Prop; null gives false.
bool isCrate(const Entity* e) { return e && (e->classMask & 0x81) != 0; }

// Sine and cosine carry 12 fraction bits, hence the 64-bit products and the shift. Both results
// are worked out before x is overwritten, because y needs the old x. A quarter turn takes (10, 0)
// to (0, 10).
void turnByHeading(int32_t& x, int32_t& y, int32_t heading) {
    const int64_t c = cosFixed(heading), s = sinFixed(heading);
    const int64_t tx = c * x - s * y, ty = s * x + c * y;
    x = static_cast<int32_t>(tx >> 12);
    y = static_cast<int32_t>(ty >> 12);
}

// Works in world units from x, y, z, not from physPosition. Only the horizontal part turns with
// facing; the height is added as it is.
Vec3 Hero::heldPoint(const Vec3& local) const {
    int32_t lx = local.x, ly = local.y;
    turnByHeading(lx, ly, facing);
    return Vec3{x + lx, y + ly, z + local.z};
}

int32_t healthPerLevel(int32_t difficulty) {
    static const int32_t kPerLevel[3] = {60, 40, 20};
    return kPerLevel[std::clamp(difficulty, 0, 2)];
}

Hero::Hero() { variant = 0; }

Hero::~Hero() {
    destroyZeroed(grapplingRope);
    destroyZeroed(swordTrail);
}

// Setting the state he is already in still overwrites previousState and repeats the sound and the
// effect.
void Hero::setState(int32_t newState) {
    previousState = state;
    state = newState;
    if (newState == HeroJump) requestSound(11);
    if (newState == HeroHardLanding) requestSound(13);
    if ((newState == HeroJump || newState == HeroHardLanding) && level)
        level->spawnEffect(fixedToWorld(physPosition.x), fixedToWorld(physPosition.y), fixedToWorld(physPosition.z));
}

int32_t Hero::spawn() {
    physPosition = kHeroSpawnPoint;
    x = 0;
    y = 0;
    z = 100;
    heading = 1024;
    onGround = 0;
    std::fill(lightColour, lightColour + 3, 255);
    facing = targetHeading = 1024;
    safePosition = physPosition;
    safeHeading = 1024;
    rootMotionUsed = 0;
    variant = 0;
    jumpChain = 0;
    jumpBoostCountdown = 0;

    setHealth(maxHealth());
    if (gGame) {
        gGame->hud.hudDamageFlash = 0;
        gGame->hud.hudHealFlash = 0;
    }

    // Rope and trail are made only if he has none, so a later spawn keeps the ones he owns until
    // the destructor.
    if (!grapplingRope) {
        grapplingRope = createZeroed<Rope>();
        if (!grapplingRope) return -1;
        // The rope holds a pointer to the anchor, not a copy, so the anchor must stay in place
        // while the rope uses it.
        grapplingRope->anchorObject = &grappleAnchor;
        if (grapplingRope->allocSegments() < 0) return -1;
    }
    if (createAttachmentSlots(kHeroAttachmentSlots) != 0) return -1;
    if (!swordTrail) {
        swordTrail = createZeroed<TrailEffect>(static_cast<int16_t>(0));
        if (!swordTrail) return -1;
        // A trail without its mesh counts as not made.
        if (!swordTrail->setup(kTrailSegments, kTrailTexture, kTrailDuration, kTrailFadeStart, kTrailFadeEnd))
            return -1;
    }
    attackMode = 1;
    spareWord = -1;
    std::fill(itemCounts, itemCounts + kHeroItemCount, 0);
    cameraHeadingOffset = 0;
    return 0;
}

AnimationPlayer* Hero::setAnimation(int32_t animationId, int32_t playFlags) {
    int32_t id = animationId;
    if (weaponDrawn) {
        // With the sword out, the plain ids give way to their armed versions, so callers can ask
        // for the same id either way.
        if (id == 1 || id == 444) id = 105;
        else if (id == 3) id = 107;
        else if (id == 5) id = 224;
    }
    // Compared after the swap: asking for 1 while 105 plays is no change, and animationEnded
    // survives the repeated request.
    if (id != currentAnimationId()) {
        animationEnded = 0;
        // Animation 394 starts frozen: advanceAnimation does nothing until animationFrozen is
        // cleared.
        if (id == 394) animationFrozen = 1;
    }
    return Entity::setAnimation(id, playFlags);
}

// Slow and fast motion act twice on his animation; his speed factor scales it at normal speed.
int32_t Hero::advanceAnimation(int32_t stopAtEnd, int32_t rootMotionByte) {
    if (animationFrozen) return 0;
    SharedRuntime* rt = runtime();
    const int32_t t = rt ? rt->timeStep : kNormalTimeStep;
    int32_t step = t;
    // The step is scaled by its own ratio to normal: 853 is half of 1706, the ratio is 128 of 256,
    // and the step becomes 426, about a quarter.
    if (t != kNormalTimeStep) step = static_cast<int32_t>((static_cast<int64_t>(t) * (t * 256 / kNormalTimeStep)) >> 8);
    else if (speedFactor != 256) step = static_cast<int32_t>((static_cast<int64_t>(t) * speedFactor) >> 8);
    if (rt) rt->animationStep = step;
    const int32_t ended = animation ? Entity::advanceAnimation(stopAtEnd, rootMotionByte) : 0;
    // The scaled step is for his animation alone; the shared value goes back to the plain time
    // step for whatever reads it next.
    if (rt) rt->animationStep = t;
    return ended;
}

void Hero::switchAnimationKeepTime(int32_t animationId, int32_t playFlags) {
    // Read before the switch, which may change the time. It is carried over only if it lies before
    // the new animation's last frame.
    const int32_t t = animation ? animation->time : 0;
    setAnimation(animationId, playFlags);
    if (animation && t < animation->lastFrameTime()) animation->time = t;
}

int32_t Hero::groundHeightAt(int32_t px, int32_t py, int32_t pz) {
    // Cleared first so that a miss, or a level without collision, leaves no stale ground behind.
    // The old x, y and z stay, as the hint below is built from them.
    groundRecord.kind = kHitNone;
    groundRecord.triangle = nullptr;
    groundRecord.box = nullptr;
    CollisionWorld* world = levelCollision();
    if (!world) return kNoGround;
    // The hint keeps only the last point: no triangle to start from.
    const CollisionHit hint{groundRecord.x, groundRecord.y, groundRecord.z, kHitNone, nullptr, nullptr};
    world->groundHeight(groundRecord, px, py, pz, &hint);
    return groundRecord.kind != kHitNone ? groundRecord.z : kNoGround;
}

void Hero::collisionBox(AxisBox& out, int32_t px, int32_t py, int32_t pz) const {
    const int32_t top = state == HeroCrouch || state == HeroCrouchMove ? kCrouchTop : kHeroHeight;
    out = AxisBox{px - kBodyHalfWidth, px + kBodyHalfWidth, py - kBodyHalfWidth, py + kBodyHalfWidth,
                  pz + kBodyBottom,    pz + top};
    const int32_t a = currentAnimationId();
    const bool leftStep = a >= 251 && a <= 253, rightStep = a >= 254 && a <= 256;
    if (!leftStep && !rightStep) return;
    // The side steps along a wall cut the box on the wall's side.
    const int32_t q = quadrantIndex(facing);
    // The right step cuts the side opposite to the left step's. With quadrant 3, a left step cuts
    // maxY and a right step, (3 + 2) & 3 = 1, cuts minY.
    const int32_t side = leftStep ? q : (q + 2) & 3;
    switch (side) {
        case 0: out.minX = px + kWallCut; break;
        case 1: out.minY = py + kWallCut; break;
        case 2: out.maxX = px - kWallCut; break;
        default: out.maxY = py - kWallCut; break;
    }
}

void Hero::carriedObjectBox(AxisBox& out, int32_t px, int32_t py, int32_t pz) const {
    // Without a crate the box shrinks to the given point.
    out = AxisBox{px, px, py, py, pz, pz};
    if (!isCrate(carriedObject)) return;
    const Prop* prop = static_cast<const Prop*>(carriedObject);
    const Vec3 held = heldOffset();
    const int32_t hx = held.x, hy = held.y;
    // The extents start at 0, so the box takes in the hero's own axis as well: a crate reaching
    // from 0.5 to 1 m along +x gives 0 to 1 m.
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int32_t i = 0; i < 4; i++) {
        // Bit 0 of i picks the x side and bit 1 the y side, which visits the four corners. Each is
        // turned by facing, so the upright box around them grows on diagonal headings.
        int32_t cx = worldToFixed(hx + prop->localBox[i & 1 ? 1 : 0]);
        int32_t cy = worldToFixed(hy + prop->localBox[i & 2 ? 3 : 2]);
        turnByHeading(cx, cy, facing);
        minX = std::min(minX, cx);
        maxX = std::max(maxX, cx);
        minY = std::min(minY, cy);
        maxY = std::max(maxY, cy);
    }
    const int32_t hz = worldToFixed(held.z);
    // The height is fixed at 0.2 to 0.94 m above the held point, whatever the crate's own box
    // says.
    out = AxisBox{px + minX, px + maxX, py + minY, py + maxY, pz + hz + 13107, pz + hz + 61603};
}

int32_t Hero::canStandAt(int32_t px, int32_t py, int32_t pz) const {
    CollisionWorld* world = levelCollision();
    // With no collision world nothing can block him, so any point will do.
    if (!world) return 1;
    AxisBox box;
    collisionBox(box, px, py, pz);
    if (world->collideBox(box)) return 0;
    if (isCrate(carriedObject)) {
        carriedObjectBox(box, px, py, pz);
        if (world->collideBox(box)) return 0;
    }
    return 1;
}

void Hero::render(Renderer& renderer) {
    int32_t kept[3] = {255, 255, 255};
    if (level) {
        // Character::render draws him under his own light, lent to the level. It is put back
        // before the early return and before the trail and rope are drawn.
        std::copy(level->lightColour, level->lightColour + 3, kept);
        std::copy(lightColour, lightColour + 3, level->lightColour);
    }
    Character::render(renderer);
    if (level) std::copy(kept, kept + 3, level->lightColour);
    if (isDyingOrAfter(state)) return;
    if (swordTrail) swordTrail->drawTrail(renderer);
    if (grapplingRope && (ropeActive || ropeCountdown)) grapplingRope->render(renderer);
}

void Hero::debugDraw(Renderer& renderer) {
    Character::debugDraw(renderer);
    AxisBox box;
    // The same box canStandAt tests, so crouching and the wall cuts show here too.
    collisionBox(box, physPosition.x, physPosition.y, physPosition.z);
    const int32_t lo[3] = {fixedToWorld(box.minX), fixedToWorld(box.minY), fixedToWorld(box.minZ)};
    const int32_t hi[3] = {fixedToWorld(box.maxX), fixedToWorld(box.maxY), fixedToWorld(box.maxZ)};
    // x faces red, y faces green, z faces blue.
    static const int32_t kColours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    drawSolidBox(renderer, lo, hi, kColours, false);
    // A line from the feet 48 units up.
    debugDrawBox(renderer, x, y, z, x, y, z + 48);
}

// Looks at the current upgrade's slot only. If the upgrade changes while a sword is out, this
// turns false until drawWeapon shows the new one.
bool Hero::isWeaponDrawn() const {
    const int32_t slot = kSwordSlot + weaponUpgrade();
    return attachmentBones && slot < attachmentCount && attachmentBones[slot] != kHiddenBone;
}

void Hero::drawWeapon() {
    if (!attachmentBones) return;
    const int32_t drawn = kSwordSlot + weaponUpgrade();
    for (int32_t slot = kSwordSlot; slot < kSwordSlot + kSwordSlots && slot < attachmentCount; slot++)
        attachmentBones[slot] = slot == drawn ? 1 : kHiddenBone;
}

void Hero::sheatheWeapon() {
    if (!attachmentBones) return;
    // Hides all the sword slots, not just the current upgrade's, so a sword shown before an
    // upgrade goes too.
    for (int32_t slot = kSwordSlot; slot < kSwordSlot + kSwordSlots && slot < attachmentCount; slot++)
        attachmentBones[slot] = kHiddenBone;
}

int32_t Hero::maxHealth() const {
    const Progress* p = progress();
    return p ? healthPerLevel(p->difficulty) * p->healthLevel : 0;
}

void Hero::setMaxHealth(int32_t value) {
    Progress* p = gGame ? gGame->progress : nullptr;
    // Only whole health levels are stored, so the value rounds down: 150 at 40 per level gives
    // level 3, and maxHealth then returns 120.
    if (p) p->healthLevel = value / healthPerLevel(p->difficulty);
}

void Hero::enterFightStance() {
    if (!weaponDrawn) {
        setState(HeroStand);
        return;
    }
    drawWeapon();
    if (level) {
        level->aimFlag = 0;
        level->aimView = 0;
    }
    if (gGame) gGame->hud.hudRedraw = 1;
    weapon = 2;
    setState(HeroFightStand);
}

void Hero::playStandAnimation(int32_t id) {
    const CollisionTriangle* ground = standingGround.kind == kHitTriangle ? standingGround.triangle : nullptr;
    // On a steep slope the requested id is ignored and one of the two slope animations plays
    // instead.
    if (onGroundByte && ground && ground->normal.z < kSteepNormalZ) {
        const int32_t d = eightDirectionIndex(targetHeading);
        if (isFacingDownhill(kEightDirectionX[d], kEightDirectionY[d])) {
            setAnimation(147, kPlayLoopForward);
        } else {
            // Asked for only when silent, so repeated calls do not stack the sound.
            if (!isSoundPlaying(10)) requestSound(10);
            setAnimation(145, kPlayLoopForward);
        }
        return;
    }
    if ((modeFlags & kHeroBlending) && (id == 1 || id == 4)) {
        setAnimation(220, kPlayLoopForward);
        return;
    }
    // Below a fifth of full health the stand becomes 444: with a maximum of 120, 23 health
    // switches and 24 does not. setAnimation still turns 444 into 105 when the sword is out.
    if (id == 1 && health < maxHealth() * 20 / 100) id = 444;
    setAnimation(id, kPlayLoopForward);
}

bool Hero::isFacingDownhill(int32_t dx, int32_t dy) const {
    const CollisionTriangle* ground = standingGround.kind == kHitTriangle ? standingGround.triangle : nullptr;
    int32_t nx = ground ? ground->normal.x : 0, ny = ground ? ground->normal.y : 0;
    if (nx > -kFlatNormal && nx < kFlatNormal) nx = 0;
    if (ny > -kFlatNormal && ny < kFlatNormal) ny = 0;
    // Each axis is judged alone, and one where the direction shares the normal's sign makes it
    // false. With a normal of (20000, 3000), y counts as flat, so dx 1 gives false and dx 0 or -1
    // true. Without a ground triangle it is true.
    return static_cast<int64_t>(nx) * dx <= 0 && static_cast<int64_t>(ny) * dy <= 0;
}

bool Hero::isInFightMode() const {
    // The range runs from HeroFightStand to just before HeroPickUp. Outside it, only standing,
    // walking and running count, and only with weaponDrawn set; crouching does not.
    if (state >= 39 && state <= 80) return true;
    return weaponDrawn && (state == 0 || state == 3 || state == 4);
}

void Hero::selectWeapon(int32_t item, int32_t keep) {
    // The choice is stored even without a game; the rest ends any aiming, which belonged to the
    // previous item.
    weapon = static_cast<uint8_t>(keep ? item : kNoItem);
    if (!gGame) return;
    if (gGame->level) {
        gGame->level->aimFlag = 0;
        gGame->level->aimView = 0;
    }
    gGame->hud.hudRedraw = 1;
}

int32_t Hero::isObstacleAhead() const {
    const int32_t sector = eightDirectionIndex(facing);
    if (sector != 7 && sector != 0 && sector != 1) return 0;
    CollisionWorld* world = levelCollision();
    if (!world) return 0;
    const Vec3& p = physPosition;
    // The box reaches 10 m toward -y and does not turn with him, which is why only the three
    // sectors around that direction get this far.
    const AxisBox box{p.x - 0x4000, p.x + 0x4000, p.y - 0xA0000, p.y + 0x4000, p.z + kBodyBottom, p.z + kHeroHeight};
    return world->collideBox(box) ? 1 : 0;
}
