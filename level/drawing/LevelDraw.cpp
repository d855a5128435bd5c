// The level's drawing pass and the services it offers the other drawers.
#include "characters/Entity.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/effects/BillboardSet.h"
#include "graphics/meshes/Mesh.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

void Level::drawScreenQuad(Texture** slot, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags,
                           int32_t alpha, uint32_t, int32_t uStart, int32_t, int32_t uEnd, int32_t, int32_t) {
    Renderer* renderer = gGame ? gGame->renderer : nullptr;
    if (screenQuadIndex < 0 || screenQuadIndex >= kScreenQuadCount) screenQuadIndex = 0;
    BillboardSet*& entry = screenQuads[screenQuadIndex];
    screenQuadIndex = screenQuadIndex + 1 == kScreenQuadCount ? 0 : screenQuadIndex + 1;
    if (!renderer) return;
    // Without memory the quad is left out and the slot tried again next time.
    if (!entry) entry = createZeroed<BillboardSet>();
    if (!entry) return;
    BillboardSet& set = *entry;
    renderer->projectionMode = 1;
    const bool translucent = (flags & 0x800000u) || alpha < 31;
    const bool mirrorU = flags & 1, mirrorV = flags & 2;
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
    anchor.modelZ = -y;
    Triangle& t = set.mesh->subMeshes[0][0];
    t.vertexIndices[0] = 0;
    t.vertexIndices[1] = static_cast<uint16_t>(set.mesh->vertexCount - 1);
    t.vertexIndices[2] = 0;
    // Rows that put (x, y) at the screen position of the quad's top-left corner.
    renderer->pushMatrix() = Matrix{{4096, 0, 0, 0, 0, -4096, 0, 4096, 0, 0, 0, 0}};
    set.drawDefault(*renderer, 0x40000000u);
    renderer->popMatrix();
    renderer->projectionMode = 0;
}

Entity* Level::segmentHitsCharacter(const Vec3& p0, const Vec3& p1, int32_t list, Vec3& clip, bool wide) {
    if (list < 0 || list >= kEntityListCount || !lists[list]) return nullptr;
    const int32_t e = wide ? 0x5999 : 0x4000;
    Entity* hit = nullptr;
    for (int32_t i = 0; i < listCounts[list]; i++) {
        Entity* entity = lists[list][i];
        if (!entity || !(entity->flags & kEntityLive)) continue;
        const Vec3 at = worldToFixed(Vec3{entity->x, entity->y, entity->z});
        CollisionBox body{};
        body.minX = at.x - e;
        body.maxX = at.x + e;
        body.minY = at.y - e;
        body.maxY = at.y + e;
        body.minZ = at.z;
        body.maxZ = at.z + 0x1CCCC;
        if (clipSegmentToBox(p0, p1, body, clip)) hit = entity;
    }
    return hit;
}
