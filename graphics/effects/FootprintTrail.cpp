/*
 * Watches the height of the hero's two feet and leaves a fading textured quad where one turns from
 * sinking to rising. update takes both foot points from the pose and passes them to trackFeet,
 * which calls dropPrint at the turn; draw then renders the prints through one shared quad. A
 * print's life counts draws, not updates. Nothing is tracked while budget is 0, and reset sets it
 * to 0, so the budget has to be given after a reset.
 */
#include "graphics/effects/FootprintTrail.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "graphics/effects/EffectDrawing.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"

#include <algorithm>
#include <iterator>

namespace {

// The print's corners (model units) and the triangles over them.
constexpr int32_t kQuadCorners[4][2] = {{-10, -15}, {10, -15}, {10, 15}, {-10, 15}};
// Both triangles share the diagonal between corners 1 and 3.
constexpr uint16_t kQuadIndices[2][3] = {{0, 3, 1}, {1, 3, 2}};

// The feet: oriented tags of the hero's part 0.
constexpr int32_t kFootATag = 10;
constexpr int32_t kFootBTag = 9;
constexpr int32_t kRunAnimationWithPrints = 352;

// The walking and running animations, whose feet leave prints.
bool leavesPrints(int32_t animation) {
    return (animation >= 2 && animation <= 6) || animation == kRunAnimationWithPrints;
}

}  // namespace

FootprintTrail::FootprintTrail() {
    adjustLiveVertices(4);
    reset();
    // Read once, so the level must already hold its hero when the trail is made.
    level = gGame ? gGame->level : nullptr;
    hero = level ? level->hero : nullptr;
}

void FootprintTrail::buildQuad() {
    for (int i = 0; i < 4; i++) {
        quadVertices[i] = Vertex{};
        quadVertices[i].modelX = kQuadCorners[i][0];
        quadVertices[i].modelY = kQuadCorners[i][1];
    }
    for (int t = 0; t < 2; t++) {
        Triangle& tri = quadTriangles[t];
        tri.mode = (tri.mode & 0xFFFF) | 0x7B840000u;
        for (int k = 0; k < 3; k++) {
            tri.vertexIndices[k] = kQuadIndices[t][k];
            tri.corners[k].r = tri.corners[k].g = tri.corners[k].b = 255;
        }
    }
}

void FootprintTrail::reset() {
    for (FootPrint& p : prints) p = FootPrint{};
    budget = 0;
    heightOffset = 0;
    footAState = footBState = kFootLifted;
    buildQuad();
}

void FootprintTrail::releaseCounters() {
    adjustLiveVertices(-4);
    adjustLiveTriangles(-2);
}

Vec3 FootprintTrail::footPoint(AnimationPlayer& player, int32_t tag) const {
    BoneMatrix m{};
    player.tagLocalMatrix(m, 0, tag, 8);
    // Turned by the hero's heading; products of 64 bits, as a tag far out
    // passes 32.
    const int64_t c = cosFixed(hero->heading), s = sinFixed(hero->heading);
    // The shifts by 4 and 16 match the 8 of z when a full cosine is 4096: 25600 gives 1600, then
    // 1600 * 4096 >> 16 = 100, and 25600 >> 8 is 100 too.
    const int64_t tx = m.m[9] >> 4, ty = m.m[10] >> 4;
    return Vec3{static_cast<int32_t>(hero->x + ((c * tx - s * ty) >> 16)),
                static_cast<int32_t>(hero->y + ((s * tx + c * ty) >> 16)),
                static_cast<int16_t>(static_cast<int64_t>(hero->z) + (m.m[11] >> 8))};
}

void FootprintTrail::update() {
    if (budget == 0) return;
    AnimationPlayer* player = hero ? hero->animation : nullptr;
    if (!player || !leavesPrints(player->animationId)) {
        // Forgets a foot on its way down, so a step cut short by another animation leaves no
        // print.
        footAState = footBState = kFootLifted;
        return;
    }
    player->computePose();
    trackFeet(footPoint(*player, kFootATag), footPoint(*player, kFootBTag));
}

// Heights of 12, 8, 5 and 7 set the foot going down at 8 and drop a print at 7, placed at the
// point of height 5. Equal heights change nothing.
void FootprintTrail::trackFeet(const Vec3& footA, const Vec3& footB) {
    struct Foot {
        uint8_t& state;
        Vec3& last;
        const Vec3& now;
        uint8_t flag;
    };
    Foot feet[2] = {{footAState, lastFootA, footA, 1}, {footBState, lastFootB, footB, 0}};
    for (Foot& f : feet) {
        if (f.state == kFootLifted) {
            if (f.now.z < f.last.z) f.state = kFootGoingDown;
        } else if (f.state == kFootGoingDown && f.now.z > f.last.z) {
            f.state = kFootLifted;
            dropPrint(f.last, f.flag);
        }
    }
    // Stored after the loop, because f.last refers to these fields and must still hold the
    // previous points there.
    lastFootA = footA;
    lastFootB = footB;
}

// Takes the first free record. With none free the print is lost, but a positive budget is still
// spent.
void FootprintTrail::dropPrint(const Vec3& p, uint8_t foot) {
    if (budget > 0) budget--;
    for (FootPrint& print : prints) {
        if (print.life != 0) continue;
        print.x = static_cast<int16_t>(p.x);
        print.y = static_cast<int16_t>(p.y);
        print.z = static_cast<int16_t>(p.z + heightOffset);
        // Life is the budget left after this print, at most 30: a budget of 12 gives 11, while 40
        // or a negative one gives 30.
        print.life = static_cast<int16_t>(budget >= 0 && budget <= kFootPrintLife ? budget : kFootPrintLife);
        print.foot = foot;
        print.heading = static_cast<int16_t>(hero ? hero->heading : 0);
        print.textureId = textureId;
        return;
    }
}

void FootprintTrail::draw(Renderer& renderer) {
    TextureLibrary* library = level ? &level->textureLibrary : nullptr;
    for (FootPrint& print : prints) {
        if (print.life == 0) continue;
        Texture** slot = library ? library->find(print.textureId) : nullptr;
        // A print whose texture is missing fades unseen.
        if (bindSlotTexture(renderer, slot, quadTriangles[0].mode)) {
            // Life doubles as alpha, so a print gets fainter with each draw.
            renderer.polygonAlpha = std::min<int32_t>(print.life, 31);
            Matrix& m = renderer.pushMatrix();
            translateMatrix(m, print.x, print.y, print.z);
            rotateMatrixZ(m, print.heading);
            renderer.transformVertices(quadVertices, static_cast<int32_t>(std::size(quadVertices)));
            for (int t = 0; t < 2; t++) {
                // The texture coordinates are rewritten for each print, as prints of both feet use
                // these same two triangles.
                Triangle& tri = quadTriangles[t];
                for (int k = 0; k < 3; k++) {
                    const int32_t* corner = kQuadCorners[tri.vertexIndices[k]];
                    const bool right = corner[0] > 0;
                    // Foot A is the mirror image of foot B.
                    tri.corners[k].u = static_cast<uint16_t>(right != (print.foot == 1) ? 1023 : 0);
                    tri.corners[k].v = static_cast<uint16_t>(corner[1] > 0 ? 1023 : 0);
                }
                drawIndexedTriangle(renderer, tri, quadVertices);
            }
            renderer.popMatrix();
        }
        print.life--;
    }
    // Keeps the last print's alpha from carrying over to whatever is drawn next.
    renderer.polygonAlpha = 31;
}
