// The level's drawing pass and the services it offers the other drawers.
// The scenery goes first through the renderer's own translucent queue, so
// that everything after it lands over it; the level's queue of translucent
// objects comes last in 3D, and the 2D notices after what they cover.
#include "actors/npc/Npc.h"
#include "actors/objects/FallingBomb.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/TreasureChest.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "graphics/Renderer.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/ParticleEmitter.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/meshes/CountedArray.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

namespace {

// Characters and scenery farther than this from the hero along x are left out.
constexpr int32_t kNpcRange = 1600;
constexpr int32_t kPropRange = 2000;
constexpr uint32_t kDrawWord = kDrawCullBackFaces;
// The level prop that never shows.
constexpr uint32_t kHiddenPropId = 28;
// The checkpoint models advance in this order.
constexpr int32_t kCheckpointAdvanceOrder[kCheckpointModelCount] = {0, 1, 3, 4, 2, 5};

// Without a hero the range tests centre on x 0.
int32_t heroX(const Hero* hero) { return hero ? hero->x : 0; }

// Entities whose placed item is switched off stay in their list undrawn.
bool itemDisabled(const LevelData& data, const Entity& e) {
    // An entity without a valid placed item counts as enabled, so it is still drawn.
    if (!data.items || e.itemIndex < 0 || e.itemIndex >= data.itemCount) return false;
    return (data.items[e.itemIndex].flags & kItemDisabled) != 0;
}

}  // namespace

void Level::draw() {
    if (game && game->sharedRuntime) {
        // The cache's key is set to no model and animation -1, so this frame does not start from
        // what the last one left there.
        PoseCache& cache = game->sharedRuntime->poseCache;
        cache.model = nullptr;
        cache.animation = -1;
        cache.time = 0;
        cache.blend = 0;
    }
    if (renderer) renderer->stepColourFade();
    // The clear comes before the renderer check, so the frame is blanked even when nothing can be
    // drawn on it.
    if (frameSurface) {
        frameSurface->colour = 0;
        frameSurface->pixelColour = 0x8000;
        frameSurface->fillRect(0, 0, gLogicalWidth, gLogicalHeight);
    }
    if (!renderer) {
        if (game) game->animateHud();
        return;
    }
    Renderer& r = *renderer;
    r.beginFrame();
    // Emptied before anything is drawn, because the drawing below may add to it and
    // flushTransparent closes both paths.
    transparentQueue.count = 0;

    // While the hero dies only he and the overlays over him are drawn.
    if (hero && isDyingOrAfter(hero->state)) {
        hero->render(r);
        if (weather) weather->draw(r);
        drawLowHealthOverlay();
        drawFlashOverlay();
        flushTransparent();
        drawSavedMessage();
        // Leaving here skips the particle updates, the checkpoint models' advance and the HUD
        // animation, so this pass does not move them while he dies.
        return;
    }

    projectObjectives();
    updateAimState();
    r.queueTranslucent = 1;
    drawLevelProps();
    // The flag covers the scenery alone. It is cleared before the flush, so the entities drawn
    // next do not go into a queue that has already been emptied.
    r.queueTranslucent = 0;
    r.flushQueue();
    drawEntityLists();

    if (cutscenePlayer.running) {
        // The clamp keeps the loop inside the actor slots whatever the count says.
        const int32_t n = std::clamp(cutscenePlayer.actorCount, 0, kCutsceneActorSlots);
        for (int32_t i = 0; i < n; i++) {
            Entity* actor = cutscenePlayer.actors[i].entity;
            if (!actor || !actor->isLive()) continue;
            // Actors skip the range test of drawNearNpcs, which otherwise sets this flag, so it is
            // set by hand. The list index is checked first because the cast is valid only for
            // entities of that list.
            if (actor->listIndex == kListNpcs) static_cast<Npc*>(actor)->nearHero = 1;
            actor->render(r);
        }
    } else {
        // Outside cutscenes the hero is drawn here; during one he is drawn only if he fills an
        // actor slot.
        drawNearNpcs();
        if (hero) hero->render(r);
    }

    for (EntityListKind k : {kListTimedEntities, kListRopes}) {
        for (int32_t i = 0; lists[k] && i < listCounts[k]; i++)
            if (Entity* e = lists[k][i]; e && !itemDisabled(levelData, *e)) e->render(r);
    }
    // Pendulums go by isLive, unlike the two lists above, which go by the flag of the placed item.
    for (int32_t i = 0; lists[kListPendulums] && i < listCounts[kListPendulums]; i++)
        if (Entity* e = lists[kListPendulums][i]; e && e->isLive()) e->render(r);

    // The particles advance once per drawn frame, here.
    for (ParticleEmitter*& emitter : activeEffects) {
        if (!emitter) continue;
        // The mesh is built before the step, so a new emitter shows its starting state once before
        // it moves.
        emitter->buildMesh(r);
        // A nonzero result ends the emitter. The loop variable is a reference, so setting it to
        // null empties the slot in activeEffects; the emitter itself is not freed here.
        if (emitter->update() != 0) {
            emitter->enabled = 0;
            emitter = nullptr;
        }
    }

    placeObjectiveMarkers();
    drawHitEffects();
    if (footprints) footprints->draw(r);
    if (weather) weather->draw(r);
    drawLowHealthOverlay();
    drawFlashOverlay();
    drawSavedMessage();
    drawActionPrompt();
    for (int32_t i : kCheckpointAdvanceOrder)
        if (checkpointModels[i] && checkpointModels[i]->player) checkpointModels[i]->player->advance(1);
    drawTutorialHint();
    flushTransparent();
    if (game) game->animateHud();
}

// Gathers the live characters near the hero, sorts them by animation and renders them in that
// order. nearHero is refreshed for the live ones out of range as well, so it has to be written
// before any are left out.
void Level::drawNearNpcs() {
    visibleNpcCount = 0;
    const int32_t n = lists[kListNpcs] ? listCounts[kListNpcs] : 0;
    // Room for every character of the list, kept across frames and levels.
    if (countedSize(visibleNpcs) < n) {
        // Nothing is copied over to the larger array, since the list is built anew on every call.
        freeVisibleNpcs();
        visibleNpcs = allocCounted<Npc*>(n);
    }
    // 64-bit, so adding or taking off the range cannot overflow near the ends of the 32-bit
    // coordinates.
    const int64_t x0 = heroX(hero);
    for (int32_t i = 0; i < n; i++) {
        Npc* npc = static_cast<Npc*>(lists[kListNpcs][i]);
        if (!npc || !npc->isLive()) continue;
        // Both ends belong to the range: with the hero at 5000, x from 3400 to 6600 is near.
        const bool near = npc->x >= x0 - kNpcRange && npc->x <= x0 + kNpcRange;
        npc->nearHero = near ? 1 : 0;
        // If the allocation failed the flags are still set, but nobody is gathered or drawn.
        if (near && visibleNpcs) visibleNpcs[visibleNpcCount++] = npc;
    }
    if (visibleNpcCount <= 0 || !renderer) return;
    sortEntitiesByAnimation(visibleNpcs, 0, visibleNpcCount - 1);
    for (int32_t i = 0; i < visibleNpcCount; i++) visibleNpcs[i]->render(*renderer);
}

void Level::freeVisibleNpcs() {
    freeCounted(visibleNpcs);
    visibleNpcs = nullptr;
    // Cleared along with the pointer, so no count is left over for an array that is gone.
    visibleNpcCount = 0;
}

void Level::drawEntityLists() {
    if (!renderer) return;
    Renderer& r = *renderer;
    // The object the hero carries is left out of the prop list's drawing. With none carried this
    // is null and excludes nothing.
    const Entity* carried = hero ? hero->carriedObject : nullptr;
    for (int32_t i = 0; lists[kListProps] && i < listCounts[kListProps]; i++)
        if (Entity* e = lists[kListProps][i]; e && e->isLive() && e != carried) e->render(r);
    if (propPool)
        for (Prop& prop : propPool->props)
            if (prop.isLive()) prop.render(r);
    for (TrailEffect* trail : trails)
        if (trail) trail->drawTrail(r);
    for (FallingBomb* bomb : fallingBombs)
        if (bomb && bomb->active) bomb->draw(r);
    for (int32_t i = 0; shootableTraps && i < shootableTrapCount; i++)
        if (shootableTraps[i]) shootableTraps[i]->draw(r);
    // The smaller of the stored count and the array's own size bounds the loop, so the two may
    // differ.
    const int32_t chests = std::min(treasureChestCount, countedSize(treasureChests));
    for (int32_t i = 0; i < chests; i++) {
        TreasureChest& chest = treasureChests[i];
        if (chest.chest) chest.chest->draw(r, kDrawWord, 0, 0);
        // The chest model is drawn in any state, its marker only while the chest is idle or the
        // hero is near.
        if (chest.state != kChestIdle && chest.state != kChestHeroNear) continue;
        if (chest.marker) chest.marker->draw(r, kDrawWord, 0, 0);
        // The prompt alternates its icon every four ticks.
        if (chest.state == kChestHeroNear) requestActionPrompt(chest.nearTicks & 0x4 ? 24 : 23);
    }
    for (int32_t i = 0; lists[kListStaticObstacles] && i < listCounts[kListStaticObstacles]; i++)
        if (Entity* e = lists[kListStaticObstacles][i]) e->render(r);
}

void Level::drawLevelProps() {
    if (!renderer || !levelProps) return;
    Renderer& r = *renderer;
    const int32_t x0 = heroX(hero);
    for (int32_t i = 0; i < levelPropCount; i++) {
        ModelObject* prop = levelProps[i];
        if (!prop || (prop->idWord & 0xFFFF) == kHiddenPropId) continue;
        if (cutscenePlayer.running) {
            // In a cutscene the hero's position does not decide what shows, so props are drawn
            // without a range.
            prop->draw(r, kDrawWord, 0, 0);
            continue;
        }
        // The scenery runs along x: only x decides, by the prop's own extents.
        const int32_t px = prop->transform.m[9] / 16;
        // With the hero at 5000, a prop at 7100 reaching 200 to the left starts at 6900, inside
        // the limit of 7000, and is drawn.
        if (x0 - kPropRange > px + prop->fadeUpperX || x0 + kPropRange < px + prop->fadeLowerX) continue;
        // The range is passed relative to the prop: hero 5000 and prop 4000 give -1000 to 3000.
        prop->draw(r, kDrawWord, x0 - px - kPropRange, x0 - px + kPropRange);
    }
}

// Draws one textured rectangle in screen coordinates, using the next billboard set of a ring.
// Successive calls get different sets until the ring wraps around, so a quad does not overwrite
// the one before it.
void Level::drawScreenQuad(Texture** slot, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags,
                           int32_t alpha, uint32_t, int32_t uStart, int32_t, int32_t uEnd, int32_t, int32_t) {
    Renderer* renderer = game ? game->renderer : nullptr;
    if (screenQuadIndex < 0 || screenQuadIndex >= kScreenQuadCount) screenQuadIndex = 0;
    BillboardSet*& entry = screenQuads[screenQuadIndex];
    // Moves on before any early return, so a call that draws nothing still uses up its turn.
    screenQuadIndex = screenQuadIndex + 1 == kScreenQuadCount ? 0 : screenQuadIndex + 1;
    if (!renderer) return;
    // Without memory the quad is left out and the slot tried again next time.
    if (!entry) entry = createZeroed<BillboardSet>();
    if (!entry) return;
    BillboardSet& set = *entry;
    // Has to go back to 0 on every way out from here, or later 3D drawing would run in this mode.
    renderer->projectionMode = 1;
    const bool translucent = (flags & 0x800000u) || alpha < 31;
    const bool mirrorU = flags & 1, mirrorV = flags & 2;
    // Mirroring swaps the two ends. Only u takes its range from the caller; v runs over the full 0
    // to 1023.
    const uint16_t u0 = static_cast<uint16_t>(mirrorU ? uEnd : uStart), u1 = static_cast<uint16_t>(mirrorU ? uStart : uEnd);
    const uint16_t v0 = mirrorV ? 0 : 1023, v1 = mirrorV ? 1023 : 0;
    if (set.setupSingle(translucent ? 1 : 0, width, height, slot, u0, v0, u1, v1) != 0) {
        renderer->projectionMode = 0;
        return;
    }
    const uint8_t clamped = static_cast<uint8_t>(std::clamp(alpha, 0, 31));
    for (int32_t i = 0; i < set.quadCount; i++) set.alphas[i] = clamped;
    Vertex& anchor = set.mesh->vertexArray()[0];
    anchor.modelX = x;
    anchor.modelY = 0;
    // The minus sign cancels against the -4096 in the matrix below, so y comes out as the caller
    // gave it.
    anchor.modelZ = -y;
    Triangle& t = set.mesh->subMeshes[0][0];
    // Vertex 0 appears twice, so this triangle has no area; it names just the first and last
    // vertex of the mesh.
    t.vertexIndices[0] = 0;
    t.vertexIndices[1] = static_cast<uint16_t>(set.mesh->vertexCount - 1);
    t.vertexIndices[2] = 0;
    // Rows that put (x, y) at the screen position of the quad's top-left corner.
    renderer->pushMatrix() = Matrix{{4096, 0, 0, 0, 0, -4096, 0, 4096, 0, 0, 0, 0}};
    set.drawDefault(*renderer, 0x40000000u);
    renderer->popMatrix();
    renderer->projectionMode = 0;
}
