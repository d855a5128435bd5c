/*
 * Runs a trap built from up to three animated models, driven by its state. update() plays the
 * base's opening once and then arms the trap; trigger() starts the mechanism and the effect, runs
 * the item's script and moves on to kTrapSetOff, which nothing here leaves. From then on each
 * update() hurts the characters standing inside the level item's shape. build() leaves the state
 * alone, and in kTrapBuilding update() and draw() do nothing.
 */
#include "actors/objects/ShootableTrap.h"

#include "actors/npc/Npc.h"
#include "core/Memory.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/triggers/TriggerZones.h"

#include <cstdlib>

namespace {

constexpr int32_t kEffectModel = 57;
constexpr int32_t kEffectRaise = 20;
constexpr int16_t kEffectScale = 307;
constexpr int32_t kLoopForwards = 1;
constexpr int32_t kOpenAnimation = 0, kArmedAnimation = 1;
// Characters within 60 units of its height take 2 a tick.
constexpr int32_t kHurtBand = 60;
constexpr int32_t kHurtPerTick = 2;

// A part of the model at a point (world units), marked changed: 0, or the
// two codes of a part that cannot be made or given its model.
int32_t makePart(ModelObject*& part, int32_t model, int32_t px, int32_t py, int32_t pz, int32_t noPart, int32_t noModel) {
    // The part is stored before its model is set, so when that fails the trap still owns it and
    // the destructor frees it.
    part = createZeroed<ModelObject>(static_cast<uint16_t>(model), 0);
    if (!part) return noPart;
    if (part->setModel(model) < 0) return noModel;
    part->transform.m[9] = toSixteenths(px);
    part->transform.m[10] = toSixteenths(py);
    part->transform.m[11] = toSixteenths(pz);
    part->flags |= kSceneDirty;
    return 0;
}

// One tick of a part's animation: 1 when it ended.
int32_t advancePart(ModelObject* part, int32_t stopAtEnd) {
    // A missing part or player counts as not ended, so callers may use the part and its player
    // once this returns nonzero.
    return part && part->player ? part->player->advance(stopAtEnd) : 0;
}

}  // namespace

ShootableTrap::~ShootableTrap() {
    for (ModelObject** part : {&base, &mechanism, &effect}) {
        destroyZeroed(*part);
        *part = nullptr;
    }
}

int32_t ShootableTrap::build() {
    if (baseModel <= 0) return 0;
    if (const int32_t code = makePart(base, baseModel, x, y, z, -1, -2)) return code;
    // A trap without a second model is complete with its base alone; trigger() then has no effect
    // on it.
    if (mechanismModel <= 0) return 0;
    if (const int32_t code = makePart(mechanism, mechanismModel, x, y, z, -3, -4)) return code;
    if (const int32_t code = makePart(effect, kEffectModel, x, y, z + kEffectRaise, -5, -6)) return code;
    effect->scale = kEffectScale;
    effect->flags |= kSceneTurnToCamera;
    return 0;
}

void ShootableTrap::update() {
    switch (state) {
        case kTrapOpening:
            if (advancePart(base, 1)) {
                base->playAnimation(kArmedAnimation, kLoopForwards, -1, 0);
                state = kTrapArmed;
                armed = 1;
            }
            break;
        case kTrapArmed: advancePart(base, 0); break;
        case kTrapSetOff: {
            advancePart(base, 0);
            // The mechanism plays animation 0 through and then loops 1. The id check keeps the
            // loop from being restarted each time it ends.
            if (advancePart(mechanism, 0) && mechanism->player->animationId != kArmedAnimation)
                mechanism->playAnimation(kArmedAnimation, kLoopForwards, -1, 0);
            advancePart(effect, 0);
            if (!level) break;
            const LevelData& data = level->levelData;
            // Without a valid item there is no shape to test, so the trap only animates.
            if (!level->lists[kListNpcs] || !data.items || itemIndex < 0 || itemIndex >= data.itemCount) break;
            const LevelItem& item = data.items[itemIndex];
            // Also the characters that walk in later.
            for (int32_t i = 0; i < level->listCounts[kListNpcs]; i++) {
                Npc* npc = static_cast<Npc*>(level->lists[kListNpcs][i]);
                // The height difference is taken in 64 bits and the limit is exclusive: 59 units
                // off is hurt, 60 is not.
                if (!npc || !npc->isLive() || std::llabs(int64_t{npc->z} - z) >= kHurtBand) continue;
                if (hitTestShape(npc->x, npc->y, item, 0)) npc->takeDamage(kHurtPerTick, kDamageBlast);
            }
            break;
        }
        default: break;
    }
}

void ShootableTrap::trigger() {
    if (!mechanism || !effect || state == kTrapSetOff) return;
    mechanism->playAnimation(kOpenAnimation, kLoopForwards, -1, 0);
    effect->playAnimation(kOpenAnimation, kLoopForwards, -1, 0);
    // Set before the script runs, so a script that triggers this trap again returns at the first
    // check. A script of -1 means none.
    state = kTrapSetOff;
    if (!level || !level->levelData.items || itemIndex < 0 || itemIndex >= level->levelData.itemCount) return;
    const int32_t script = level->levelData.items[itemIndex].script;
    if (script != -1) level->runScript(script, 0, 0);
}

void ShootableTrap::draw(Renderer& renderer) {
    if (state == kTrapOpening || state == kTrapArmed) {
        if (base) base->draw(renderer, kDrawCullBackFaces, 0, 0);
    } else if (state == kTrapSetOff) {
        for (ModelObject* part : {base, mechanism, effect})
            if (part) part->draw(renderer, kDrawCullBackFaces, 0, 0);
    }
}
