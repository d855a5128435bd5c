// The level's shared marker models: the icons over the objectives' targets
// (which the characters show over their heads too), the arrow toward an
// objective off the screen, the weapon effect, and the hit sparks with
// their two groups of slots.
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "frontend/Progress.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/Model.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <cstdlib>

namespace {

constexpr uint16_t kArrowModel = 65;
constexpr int32_t kArrowScale = 220;
constexpr uint16_t kHitModelA = 55;
constexpr int32_t kHitScaleA = 320;
constexpr uint16_t kHitModelB = 170;
constexpr uint16_t kWeaponEffectModel = 54;
constexpr uint32_t kDrawWord = kDrawCullBackFaces;
// The arrow shows for a target tracked this long, 400 units out from the
// camera, and bobs up to 8 units along itself.
constexpr int32_t kArrowAfterFrames = 30;
constexpr int32_t kArrowDistance = 400;
constexpr int32_t kArrowAhead = -4000;
constexpr int32_t kArrowObjectScale = 64;

struct IconModel {
    uint16_t model;
    bool turns;     // faces the camera
    int16_t scale;  // 0: the object's own
};
// Entry 0 names no model.
constexpr IconModel kIconModels[kOverheadIconCount] = {
    {0, false, 0},   {68, false, 0}, {67, false, 0},  {87, true, 51},  {88, true, 51},
    {89, true, 51},  {90, false, 256}, {91, true, 51}, {149, true, 76}, {163, true, 51},
};

// A model of the level's library made and stored: 0, -1 no memory, -2 no
// such model (the object stays stored for the level's clear).
int32_t makeModel(ModelObject*& slot, uint16_t model) {
    slot = createZeroed<ModelObject>(model, 0);
    if (!slot) return -1;
    if (slot->setModel(model) != 0) return -2;
    return 0;
}

// What every marker model gets once made.
void settle(ModelObject& m) {
    m.flags |= kSceneDirty;
    m.transform.m[9] = m.transform.m[10] = m.transform.m[11] = 0;
    m.reset();
}

// World units become the matrix's translation in sixteenths: x 100 is stored as 1600.
void moveTo(ModelObject& m, const Vec3& point) {
    m.transform.m[9] = point.x * 16;
    m.transform.m[10] = point.y * 16;
    m.transform.m[11] = point.z * 16;
    m.flags |= kSceneDirty;
}

}  // namespace

int32_t Level::createObjectiveArrow() {
    destroyZeroed(objectiveArrow);
    objectiveArrow = nullptr;
    if (const int32_t r = makeModel(objectiveArrow, kArrowModel); r < 0) return r;
    scaleMatrixUniform(objectiveArrow->transform, kArrowScale);
    settle(*objectiveArrow);
    return 0;
}

int32_t Level::createOverheadIcons() {
    // One icon present stands for the whole set, so a repeated call makes no second models.
    for (int32_t i = 1; i < kOverheadIconCount; i++)
        if (overheadIcons[i]) return 0;
    overheadIcons[0] = nullptr;
    for (int32_t i = 1; i < kOverheadIconCount; i++) {
        const IconModel& icon = kIconModels[i];
        if (const int32_t r = makeModel(overheadIcons[i], icon.model); r < 0) return r;
        ModelObject& m = *overheadIcons[i];
        if (icon.turns) m.flags |= kSceneFaceCamera;
        if (icon.scale) m.scale = icon.scale;
        settle(m);
    }
    return 0;
}

int32_t Level::createEffectModels() {
    if (!hitEffectModelB) {
        if (const int32_t r = makeModel(hitEffectModelB, kHitModelB); r < 0) return r;
        settle(*hitEffectModelB);
    }
    if (!hitEffectModelA) {
        if (const int32_t r = makeModel(hitEffectModelA, kHitModelA); r < 0) return r;
        scaleMatrixUniform(hitEffectModelA->transform, kHitScaleA);
        settle(*hitEffectModelA);
    }
    if (!weaponEffectModel) {
        if (const int32_t r = makeModel(weaponEffectModel, kWeaponEffectModel); r < 0) return r;
        if (weaponEffectModel->player) weaponEffectModel->player->setAnimation(0, kPlayForward | kPlayLoop, 0);
        settle(*weaponEffectModel);
    }
    return 0;
}

// The targets share one arrow object and one object per icon number, so each must be placed and
// drawn before the next target moves it. The icon goes to the target's own point; the arrow is
// added only for a target off the screen long enough, when the progress record allows it and a
// camera exists.
void Level::placeObjectiveMarkers() {
    if (cutscenePlayer.running || !renderer) return;
    Renderer& r = *renderer;
    const int32_t targets = objectiveTargetCount < kObjectiveMarkerLimit ? objectiveTargetCount : kObjectiveMarkerLimit;
    const Progress* progress = game ? game->progress : nullptr;
    for (int32_t i = 0; i < targets; i++) {
        const Vec3& point = objectiveTargetPoints[i];
        // The icon number comes from a script: one outside the table shows none.
        const int32_t icon = objectiveTargetFlags[i] & 0x7FFF;
        // Masked to 15 bits, the number cannot be negative, so an upper bound is enough; icon 0
        // passes it but has an empty slot and draws nothing.
        if (icon < kOverheadIconCount && overheadIcons[icon]) {
            moveTo(*overheadIcons[icon], point);
            overheadIcons[icon]->draw(r, kDrawWord, 0, 0);
        }
        if (!(objectiveTargetFlags[i] & kObjectiveOffScreen) || objectiveTargetAge[i] < kArrowAfterFrames) continue;
        if (!progress || !progress->objectiveArrowFlag || !objectiveArrow || !camera) continue;
        ModelObject& arrow = *objectiveArrow;
        arrow.alpha = 31;

        // Along the ground toward the target, tilting up only toward one well above.
        const Vec3 from = hero ? Vec3{hero->x, hero->y, hero->z} : Vec3{0, 0, 0};
        // A target at the hero's own x and y could otherwise leave a direction of zero length to
        // normalise.
        int32_t dy = wrapSub(point.y, from.y);
        if (dy == 0) dy = 1;
        Vec3 d{wrapSub(point.x, from.x), dy, dy};
        // The rise is measured from 150 above the hero, so only a target more than 750 above the
        // hero's z takes part: with the hero at 100, a target at 900 gives 650 and counts, one at
        // 850 gives 600 and does not.
        const int32_t rise = wrapSub(point.z, wrapAdd(from.z, 150));
        if (rise > 600) d.z = rise;
        normalizeDirection(d);
        matrixFromDirection(arrow.transform, d);

        // A point ahead of the camera, turned toward the target's place on the screen.
        const Matrix& view = camera->view;
        // Entries 2, 5 and 8 of the view matrix, with 4096 for one, are the camera's axis in world
        // space; scaled by -4000 they give a vector of about that length for the turns below.
        Vec3 v{(view.m[2] * kArrowAhead) >> 12, (view.m[5] * kArrowAhead) >> 12, (view.m[8] * kArrowAhead) >> 12};
        const int32_t distance = r.projectionDistance;
        const int32_t sx = objectiveTargetScreen[i][0] - gLogicalWidth / 2;
        // The angle is taken from the size of the offset and gets its sign back after: an offset
        // as large as the projection distance gives 512, an eighth of the 4096-step circle.
        int32_t a = atan2Fixed(distance, std::abs(sx));
        if (sx < 0) a = -a;
        int32_t pair[2] = {v.x, v.y};
        rotateVector2D(pair, -a);
        v.x = pair[0];
        v.y = pair[1];
        const int32_t sy = objectiveTargetScreen[i][1] - gLogicalHeight / 2;
        if (sy != 0) {
            int32_t b = atan2Fixed(distance, std::abs(sy));
            if (sy < 0) b = -b;
            rotateVectorX(v, -b);
        }
        normalizeDirection(v);
        const Vec3 eye = camera->position();
        // The translation is in sixteenths: a component of 4096 gives (4096 * 400) >> 8 = 6400,
        // which is 400 units. Clearing the low four bits keeps the offset on whole units, so 1000
        // gives 1562, then 1552, or 97 units.
        arrow.transform.m[9] = (((v.x * kArrowDistance) >> 8) & ~15) + eye.x * 16;
        arrow.transform.m[10] = (((v.y * kArrowDistance) >> 8) & ~15) + eye.y * 16;
        arrow.transform.m[11] = (((v.z * kArrowDistance) >> 8) & ~15) + eye.z * 16;
        // Half the phase indexes the sine, so one bob takes 8192 phase steps. The result, -8 to 8,
        // is multiplied by the direction row of the matrix set above; 4096 * 8 >> 8 is 128, or 8
        // units.
        const int32_t s = (sinFixed((objectiveArrowPhase >> 1) & 0xFFF) * 8) >> 12;
        arrow.transform.m[9] += (arrow.transform.m[6] * s) >> 8;
        arrow.transform.m[10] += (arrow.transform.m[7] * s) >> 8;
        arrow.transform.m[11] += (arrow.transform.m[8] * s) >> 8;
        arrow.scale = kArrowObjectScale;
        arrow.flags |= kSceneDirty;
        arrow.draw(r, kDrawWord, 0, 0);
    }
    // Advanced once per call after the drawing, so targets sharing an icon show the same frame.
    for (int32_t i = 3; i <= 8; i++)
        if (overheadIcons[i] && overheadIcons[i]->player) overheadIcons[i]->player->advance(0);
}

// A slot byte is 0 when free and otherwise the frame to show plus one. With five frames a slot
// runs from 1 to 4, showing frames 0 to 3, and 5 frees it. A model without a player or frames
// gives a last frame of 0, so its slots are freed on the next update.
void Level::updateHitEffects() {
    if (weaponEffectModel && weaponEffectModel->player) weaponEffectModel->player->advance(0);
    struct Group {
        ModelObject* model;
        uint8_t* frames;
    };
    for (const Group& g : {Group{hitEffectModelB, hitEffectFramesB}, Group{hitEffectModelA, hitEffectFramesA}}) {
        if (!g.model) continue;
        AnimationPlayer* player = g.model->player;
        const Model* model = player ? player->model() : nullptr;
        const int32_t n = model ? model->frameCount(player->animationId) : 0;
        const int32_t last = n > 0 ? n - 1 : 0;
        for (int32_t i = 0; i < kHitEffectSlots; i++) {
            const int32_t b = g.frames[i];
            if (b == 0) continue;
            // A spark shows its model's frames 0 to n - 2, one per update.
            if (b - 1 >= last) {
                g.frames[i] = 0;
                continue;
            }
            if (player) player->setTimeWrapped((b - 1) * 1024);
            g.frames[i] = static_cast<uint8_t>(b + 1);
        }
    }
}

// One model per group is moved to each busy slot's point and drawn again, group B before A.
void Level::drawHitEffects() {
    if (!renderer) return;
    struct Group {
        ModelObject* model;
        const Vec3* points;
        const uint8_t* frames;
    };
    for (const Group& g : {Group{hitEffectModelB, hitEffectPointsB, hitEffectFramesB},
                           Group{hitEffectModelA, hitEffectPointsA, hitEffectFramesA}}) {
        if (!g.model) continue;
        for (int32_t i = 0; i < kHitEffectSlots; i++) {
            if (g.frames[i] == 0) continue;
            moveTo(*g.model, g.points[i]);
            g.model->scale = 192;
            g.model->draw(*renderer, kDrawWord, 0, 0);
        }
    }
}
