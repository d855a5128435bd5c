/*
 * Runs a timed bomb that drops on a fixed spot and hurts the hero and NPCs near it. Placing it
 * finds the ground and starts the fuse, and each update takes one tick off. A growing glow marks
 * the spot first, then the bomb falls, and when the fuse runs out the blast deals its damage once
 * and its animation plays until the record goes inactive. Drawing picks its stage from the same
 * fuse, so it relies on the height that the update has set.
 */
#include "actors/objects/FallingBomb.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Memory.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr SoundId kBlastSound = 29;
// The ground is looked for from 50 m up.
constexpr int32_t kGroundSearchHeight = 3276800;
constexpr int32_t kGroundLift = 10;
constexpr int32_t kFallHeight = 1000;  // per tick of the fall's share of the fuse
// The bomb shows and falls once less than this share of the fuse is left; before that there is
// only the glow.
constexpr int32_t kFallPercent = 70;
// The blast meets what stands up to 270 below and 90 above its spot.
constexpr int32_t kBlastBelowFeet = 90;
constexpr int32_t kBlastAboveFeet = 270;
constexpr int32_t kBlastSpread = 100;
constexpr int16_t kBlastScale = 512;
constexpr int32_t kGlowLargest = 768;
constexpr int32_t kGlowGrowth = 512;

void placeAt(ModelObject& model, int32_t px, int32_t py, int32_t pz) {
    model.transform.m[9] = toSixteenths(px);
    model.transform.m[10] = toSixteenths(py);
    model.transform.m[11] = toSixteenths(pz);
    model.flags |= kSceneDirty;
}

}  // namespace

// Returns 0, -1 when an allocation fails or -2 when a model can't be set. After a failure,
// whatever was already created stays in its field.
int32_t FallingBomb::createModels() {
    bomb = createZeroed<ModelObject>(static_cast<uint16_t>(kFallingBombModel), 0);
    if (!bomb) return -1;
    if (bomb->setModel(kFallingBombModel) != 0) return -2;
    bomb->alpha = 31;
    bomb->playAnimation(0, 1, -1, 0);
    bomb->flags |= kSceneTurnToCamera;
    blast = createZeroed<ModelObject>(static_cast<uint16_t>(kBombBlastModel), 0);
    if (!blast) return -1;
    if (blast->setModel(kBombBlastModel) != 0) return -2;
    blast->scale = kBlastScale;
    blast->flags |= kSceneDirty | kSceneTurnToCamera;
    return 0;
}

int32_t FallingBomb::place(int32_t px, int32_t py, int32_t fuseTicks, int32_t largestDamage, int32_t blastRadius) {
    fuse = fuseTotal = fuseTicks;
    x = px;
    y = py;
    damage = largestDamage;
    radius = blastRadius;
    const int32_t ground = level ? level->groundHeight(worldToFixed(px), worldToFixed(py), kGroundSearchHeight) : kNoGround;
    groundZ = fixedToWorld(ground) + kGroundLift;
    active = 1;
    // The record may have blasted before: its blast plays from the start.
    if (AnimationPlayer* player = blast ? blast->player : nullptr) {
        player->setAnimation(0, kPlayForward, player->rootMotion);
        player->setTime(0);
    }
    return 0;
}

int32_t FallingBomb::fallMark() const { return static_cast<int32_t>(int64_t{fuseTotal} * kFallPercent / 100); }

// Returns -1 for a target out of reach, so 0 still counts as a hit. With damage 50 and radius 200,
// a target 150 away takes 50 * (200 - 150 + 100) / 200 = 37.
int32_t FallingBomb::blastAmount(int32_t px, int32_t py, int32_t pz) const {
    if (!(pz - kBlastBelowFeet < groundZ && groundZ < pz + kBlastAboveFeet)) return -1;
    const int64_t dx = int64_t{px} - x, dy = int64_t{py} - y;
    // Bounding both offsets by the radius first keeps the squares within 64 bits.
    if (std::llabs(dx) > radius || std::llabs(dy) > radius) return -1;
    const int64_t squared = squaredDistance(dx, dy);
    // A radius of 0 always leaves here, before the division below.
    if (squared >= int64_t{radius} * radius) return -1;
    // Within 100 of the centre it is the whole damage.
    const int64_t d = isqrt64(squared);
    const int64_t amount = int64_t{damage} * (radius - d + kBlastSpread) / radius;
    return static_cast<int32_t>(std::min<int64_t>(amount, damage));
}

void FallingBomb::explode() {
    requestSound(kBlastSound);
    // Set before the level check, since the blast is drawn at this height even without a level.
    height = groundZ;
    if (!level) return;
    if (Hero* hero = level->hero) {
        const int32_t amount = blastAmount(hero->x, hero->y, hero->z);
        // The hero's damage is passed negated, the NPCs' as a positive amount.
        if (amount >= 0) hero->takeDamage(-amount, kDamageBlast);
    }
    Entity** npcs = level->lists[kListNpcs];
    for (int32_t i = 0; npcs && i < level->listCounts[kListNpcs]; i++) {
        Npc* npc = static_cast<Npc*>(npcs[i]);
        if (!npc || !npc->isLive()) continue;
        const int32_t amount = blastAmount(npc->x, npc->y, npc->z);
        if (amount >= 0) npc->takeDamage(amount, kDamageLongRange);
    }
}

void FallingBomb::update() {
    const int64_t before = fuse;
    // The fuse goes on counting below 0 while the blast plays, which keeps the explosion to one
    // tick; the clamp stops it from wrapping.
    fuse = static_cast<int32_t>(std::max<int64_t>(before - 1, INT32_MIN));
    const int32_t mark = fallMark();
    if (fuse > 0) {
        // With a fuse of 100 the mark is 70: at 69 left the bomb is 69 * 1000 / 30 = 2300 above
        // the ground spot, at 1 left it is 33. A positive fuse below the mark means a total of at
        // least 3, so the divisor is never 0.
        if (fuse < mark) height = groundZ + static_cast<int32_t>(int64_t{fuse} * kFallHeight / (fuseTotal - mark));
        return;
    }
    // A fuse placed at 0 or below never passes 0: it blasts at its first tick.
    if (fuse == 0 || (fuseTotal <= 0 && before == fuseTotal)) explode();
    AnimationPlayer* player = blast ? blast->player : nullptr;
    // Without a blast animation the record goes inactive on the blast's own tick.
    if (!player || player->advance(1) != 0) active = 0;
}

int32_t FallingBomb::draw(Renderer& renderer) {
    if (fuse <= 0) {
        if (blast) {
            placeAt(*blast, x, y, height);
            blast->draw(renderer, kDrawCullBackFaces, 0, 0);
        }
        return 0;
    }
    // The same strict test as in the update, so the bomb isn't drawn on the tick that equals the
    // mark, when no height has been set yet.
    if (fuse < fallMark() && bomb) {
        placeAt(*bomb, x, y, height);
        // The bomb's animation moves on per draw, the blast's per update.
        if (bomb->player) bomb->player->advance(1);
        bomb->draw(renderer, kDrawCullBackFaces, 0, 0);
    }
    drawGlow(renderer);
    return 0;
}

void FallingBomb::drawGlow(Renderer& renderer) {
    ModelObject* glow = level ? level->shadowModel : nullptr;
    if (!glow || fuseTotal <= 0) return;
    // Grows from 256 at a full fuse through 512 at half towards 768 at the end. The model belongs
    // to the level, so scale and place are set anew before each draw.
    glow->scale = static_cast<int16_t>(kGlowLargest - int64_t{fuse} * kGlowGrowth / fuseTotal);
    placeAt(*glow, x, y, groundZ);
    glow->draw(renderer, kDrawCullBackFaces, 0, 0);
}
